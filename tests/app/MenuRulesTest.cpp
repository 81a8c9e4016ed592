#include "core/CommandTable.h"
#include "core/MenuRules.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kyo::app;

namespace {

// An item can be chosen when it and every menu above it are enabled.
bool usable(const MenuState& menus, const QString& name)
{
    for (const Command* c = findCommand(name); c; c = findCommand(QString::fromLatin1(c->parent)))
        if (!menus.isEnabled(QString::fromLatin1(c->name)))
            return false;
    return true;
}

QSet<QString> usableItems(const ProjectState& state)
{
    const MenuState menus = UpdateMenus(state);
    QSet<QString> out;
    for (const Command& c : commandTable())
        if (!c.isMenu && usable(menus, QString::fromLatin1(c.name)))
            out << QString::fromLatin1(c.name);
    return out;
}

ProjectState project(int level, int series = 5, bool closed = false, int currencies = 3, int queue = 0)
{
    return ProjectState{true, "Sample", level, series, closed, currencies, queue};
}

} // namespace

TEST(UpdateMenus, WithoutAProjectOnlyProjectPrinterAndHelpItemsAreUsable)
{
    const QSet<QString> expected{"MnPrjNew", "MnPrjOpn", "MnPrjDel", "MnPrjRes", "MnPrjXit", "MnSetPrn", "MnHlpNdx",
        "MnHlpCal", "MnHlpWeb", "MnHlpAbt"};
    EXPECT_EQ(usableItems(ProjectState{}), expected);
    // what the last project left behind counts for nothing once it is closed
    ProjectState stale{false, "", 5, 5, true, 4, 7};
    EXPECT_EQ(usableItems(stale), expected);
    EXPECT_EQ(UpdateMenus(stale).statusText, "No Project");
}

TEST(UpdateMenus, StatusShowsTheOpenProject) { EXPECT_EQ(UpdateMenus(project(5)).statusText, "Sample"); }

struct RuleCase {
    const char* description;
    ProjectState state;
    std::vector<std::pair<const char*, bool>> expected; // item, enabled
};

class EnablingRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EnablingRules, Apply)
{
    const RuleCase& c = GetParam();
    const MenuState menus = UpdateMenus(c.state);
    for (const auto& [name, enabled] : c.expected)
        EXPECT_EQ(menus.isEnabled(QString::fromLatin1(name)), enabled) << c.description << ": " << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EnablingRules,
    ::testing::Values(
        RuleCase{"only series 0 in use", project(5, 1),
            {{"MnRptTab", false}, {"MnRptBEx1", false}, {"MnRptBEx2", false}, {"MnRptBStd", true},
                {"MnSetAcc0", true}, {"MnSetAcc1", true}, {"MnSetAcc4", true}, {"Mn0Vou", true}, {"Mn0Rpt", true}}},
        RuleCase{"two series", project(5, 2),
            {{"MnRptTab", true}, {"MnRptBEx1", true}, {"MnRptBEx2", true}}},
        RuleCase{"no series in use yet", project(5, 0),
            {{"Mn0Vou", false}, {"Mn0Rpt", false}, {"Mn0Per", false}, {"MnSetAcc", true}, {"MnSetAcc0", true},
                {"MnSetAcc1", false}, {"MnSetAcc4", false}}},
        RuleCase{"level 5 with an open period", project(5),
            {{"MnVouNew", true}, {"MnPerImp", true}, {"MnPerClo", true}, {"MnPerOpn", false}, {"MnPrjBak", true},
                {"MnPrjClo", true}, {"MnPrjRes", false}, {"MnSetPrf", true}, {"MnSetCur", true}}},
        RuleCase{"level 4 cannot import", project(4),
            {{"MnPerImp", false}, {"Mn0Per", true}, {"MnPerExp", true}, {"MnPrjBak", true}, {"MnSetAcc", true}}},
        RuleCase{"level 3", project(3),
            {{"Mn0Per", false}, {"MnPrjBak", false}, {"MnSetAcc", false}, {"MnSetPrf", false}, {"MnSetCur", true},
                {"MnVouNew", true}}},
        RuleCase{"level 1 views and reports but enters nothing", project(1),
            {{"MnVouNew", false}, {"Mn0Vou", true}, {"MnVouVwC", true}, {"MnVouVwA", true}, {"Mn0Rpt", true},
                {"MnRptVou", true}, {"MnSetCur", false}, {"MnSetUsr", true}, {"MnSetPyr", true},
                {"MnSetDes", true}}},
        RuleCase{"closed period", project(5, 5, true),
            {{"MnVouNew", false}, {"MnPerImp", false}, {"MnPerClo", false}, {"MnPerOpn", true}}},
        RuleCase{"one currency has no rates", project(5, 5, false, 1), {{"MnPerRat", false}}},
        RuleCase{"several currencies", project(5, 5, false, 2), {{"MnPerRat", true}}},
        RuleCase{"queued vouchers", project(2, 5, false, 1, 3), {{"MnVouVpr", true}}},
        RuleCase{"empty queue", project(5, 5, false, 1, 0), {{"MnVouVpr", false}}}));

TEST(CommandTable, NamesAreUniqueAndEveryItemHangsInAMenuBeforeIt)
{
    QSet<QString> seen;
    QSet<QString> menus;
    for (const Command& c : commandTable()) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_FALSE(seen.contains(name)) << c.name;
        seen << name;
        if (*c.parent)
            EXPECT_TRUE(menus.contains(QString::fromLatin1(c.parent))) << c.name;
        else
            EXPECT_TRUE(c.isMenu) << c.name;
        if (c.isMenu)
            menus << name;
        EXPECT_EQ(findCommand(name), &c);
    }
    EXPECT_EQ(findCommand("MnNothing"), nullptr);
}

TEST(CommandTable, AccessKeysAreUniqueWithinEachMenu)
{
    std::map<QString, QSet<QChar>> keysByMenu;
    for (const Command& c : commandTable()) {
        const QString caption = QString::fromUtf8(c.caption);
        ASSERT_EQ(caption.count('&'), 1) << c.name;
        const QChar key = caption.at(caption.indexOf('&') + 1).toUpper();
        auto& keys = keysByMenu[QString::fromLatin1(c.parent)];
        EXPECT_FALSE(keys.contains(key)) << c.name << " repeats the access key " << key.toLatin1();
        keys << key;
    }
}

TEST(MenuCaptions, SeriesItemsCarryTheSeriesName)
{
    EXPECT_EQ(seriesItemCaption(0, "Main"), "&0 Main");
    EXPECT_EQ(seriesItemCaption(3, ""), "&3 ");
}

