#pragma once

#include <QString>
#include <map>

namespace kyo::app {

// What the main window's commands depend on.
struct ProjectState {
    bool projectOpen = false;  // P
    QString projectName;
    int userLevel = 0;         // L (counts only while a project is open)
    int seriesInUse = 0;       // N: account series with accounts
    bool periodClosed = false; // C: h_Clos
    int currencyCount = 0;     // K
    int printQueueCount = 0;   // records in KyoVpr.dbf (counts only while a project is open)
};

// When a command is enabled. Items without a rule of their own stay enabled.
enum class MenuRule {
    Always,
    ProjectOpen,              // P
    NoProject,                // not P
    ProjectUsable,            // U = P and N > 0
    UsableAndLevelAbove3,     // U and L > 3
    LevelAbove2,              // L > 2
    LevelAbove3,              // L > 3
    LevelAtLeast2NotClosed,   // L >= 2 and not C
    LevelAtLeast5NotClosed,   // L >= 5 and not C
    PrintQueueNotEmpty,       // the print queue holds a voucher
    SeveralSeries,            // N > 1
    PeriodClosed,             // C
    PeriodOpen,               // not C
    SeveralCurrencies,        // K > 1
};

bool isEnabled(MenuRule rule, const ProjectState& state);

// UpdateMenus without the window: every command of the command table with
// its enabled flag, and the status text. Every rule is applied afresh; no
// item is hidden.
struct MenuState {
    std::map<QString, bool> enabled; // by command name, e.g. "MnPrjClo"
    QString statusText;              // the project name, or the translation of "No Project"

    bool isEnabled(const QString& name) const;
};

MenuState UpdateMenus(const ProjectState& state);

// The caption of a series item of Setup > Accounts: "&" + series + " " + name.
QString seriesItemCaption(int series, const QString& seriesName);

} // namespace kyo::app
