// The composition root: GuiShell makes every subsystem with the services it
// needs at construction, and each install function fills its hooks then; no
// hook is left for later, and the subsystems answer through the services
// they were given.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "engine/Table.h"
#include "store/ProjectSession.h"
#include "store/StoreModule.h"
#include "tools/sample/SampleProject.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

// The currencies of a project's KyoCur.dbf, counted here.
int currenciesIn(const QString& folder)
{
    engine::Table t;
    t.setFolder(folder);
    t.setFileName(QStringLiteral("KyoCur.dbf"));
    t.open();
    QSet<QString> codes;
    for (t.first(); !t.eof(); t.next())
        codes.insert(t.field(u"CURNAM").asString().trimmed());
    return int(codes.size());
}

} // namespace

TEST(CompositionRoot, EveryHookIsFilledWhenTheShellIsMade)
{
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    const app::ShellHooks& h = shell.hooks();
    const std::pair<const char*, bool> hooks[] = {
        { "projectState", bool(h.projectState) }, { "seriesName", bool(h.seriesName) },
        { "openProject", bool(h.openProject) }, { "closeProject", bool(h.closeProject) },
        { "writeHeader", bool(h.writeHeader) }, { "newProject", bool(h.newProject) },
        { "projectList", bool(h.projectList) }, { "backupProject", bool(h.backupProject) },
        { "restoreProject", bool(h.restoreProject) }, { "voucherWindow", bool(h.voucherWindow) },
        { "printVoucherQueue", bool(h.printVoucherQueue) }, { "reportRun", bool(h.reportRun) },
        { "reportCommand", bool(h.reportCommand) }, { "listing", bool(h.listing) },
        { "chartWindow", bool(h.chartWindow) }, { "periodStep", bool(h.periodStep) },
        { "currencyWindow", bool(h.currencyWindow) }, { "importWindow", bool(h.importWindow) },
        { "reopenAccountsExclusive", bool(h.reopenAccountsExclusive) }, { "seriesEditor", bool(h.seriesEditor) },
        { "usersWindow", bool(h.usersWindow) }, { "listWindow", bool(h.listWindow) },
        { "clearPayerFilter", bool(h.clearPayerFilter) }, { "preferences", bool(h.preferences) },
    };
    for (const auto& [name, filled] : hooks)
        EXPECT_TRUE(filled) << name;
    const store::ProjectHooks& p = shell.store().session().hooks;
    const std::pair<const char*, bool> projectHooks[] = {
        { "completeNewProject", bool(p.completeNewProject) }, { "defineFirstUsers", bool(p.defineFirstUsers) },
        { "login", bool(p.login) }, { "loadCurrencies", bool(p.loadCurrencies) },
        { "clearCurrencies", bool(p.clearCurrencies) }, { "updateMainWindow", bool(p.updateMainWindow) },
    };
    for (const auto& [name, filled] : projectHooks)
        EXPECT_TRUE(filled) << name;
}

TEST(CompositionRoot, TheMenuRulesCountTheCurrenciesTheOpeningLoaded)
{
    test::ProgramFolder folder;
    QTemporaryDir projects;
    const QString sample = projects.path() + QStringLiteral("/Sample/");
    sample::SampleOptions options;
    options.vouchers = 20;
    // a project with its users, opened by one already logged in: no window asks
    options.userName = QStringLiteral("DEMO");
    options.password = QStringLiteral("demo");
    sample::writeSampleProject(sample, options);
    folder.writeSettings({ QStringLiteral("[Kyo]"), QStringLiteral("sLang=EN"), QStringLiteral("[Lang]"),
        QStringLiteral("EN=English"), QStringLiteral("[Prjs]"), QStringLiteral("Sample=") + sample });
    app::GuiShell shell(folder.path(), folder.configHome());
    const int expected = currenciesIn(sample);
    ASSERT_GT(expected, 1);

    // before any project: none
    EXPECT_EQ(shell.hooks().projectState().currencyCount, 0);
    shell.state().projectName = QStringLiteral("Sample");
    shell.state().userLevel = 5 + app::kLevelAlreadyLoggedIn;
    const bool opened = shell.store().session().OpenProject();
    ASSERT_TRUE(opened);
    // the store's rules read the currency service the opening filled
    const app::ProjectState open = shell.hooks().projectState();
    EXPECT_TRUE(open.projectOpen);
    EXPECT_EQ(open.currencyCount, expected);
    shell.hooks().closeProject();
    EXPECT_EQ(shell.hooks().projectState().currencyCount, 0);
}
