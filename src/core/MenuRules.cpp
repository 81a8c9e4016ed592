#include "core/MenuRules.h"

#include "core/CommandTable.h"
#include "core/Translation.h"

namespace kyo::app {

bool isEnabled(MenuRule rule, const ProjectState& state)
{
    const bool p = state.projectOpen;
    // The level and the print queue count only while a project is open.
    const int l = p ? state.userLevel : 0;
    const int queue = p ? state.printQueueCount : 0;
    const int n = state.seriesInUse;
    const bool c = state.periodClosed;
    const bool u = p && n > 0;
    switch (rule) {
    case MenuRule::Always:
        return true;
    case MenuRule::ProjectOpen:
        return p;
    case MenuRule::NoProject:
        return !p;
    case MenuRule::ProjectUsable:
        return u;
    case MenuRule::UsableAndLevelAbove3:
        return u && l > 3;
    case MenuRule::LevelAbove2:
        return l > 2;
    case MenuRule::LevelAbove3:
        return l > 3;
    case MenuRule::LevelAtLeast2NotClosed:
        return l >= 2 && !c;
    case MenuRule::LevelAtLeast5NotClosed:
        return l >= 5 && !c;
    case MenuRule::PrintQueueNotEmpty:
        return queue > 0;
    case MenuRule::SeveralSeries:
        return n > 1;
    case MenuRule::PeriodClosed:
        return c;
    case MenuRule::PeriodOpen:
        return !c;
    case MenuRule::SeveralCurrencies:
        return state.currencyCount > 1;
    }
    return true;
}

bool MenuState::isEnabled(const QString& name) const
{
    const auto it = enabled.find(name);
    return it == enabled.end() || it->second;
}

MenuState UpdateMenus(const ProjectState& state)
{
    MenuState menus;
    for (const Command& command : commandTable())
        menus.enabled[QString::fromLatin1(command.name)] = isEnabled(command.rule, state);
    menus.statusText = state.projectOpen ? state.projectName : kyo::tr("No Project");
    return menus;
}

QString seriesItemCaption(int series, const QString& seriesName)
{
    return QLatin1Char('&') + QString::number(series) + QLatin1Char(' ') + seriesName;
}

} // namespace kyo::app
