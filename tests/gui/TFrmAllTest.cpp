#include "GuiTestSupport.h"
#include "Eventually.h"

#include "core/CommandTable.h"
#include "definition/ReportDefinition.h"
#include "core/StartSequence.h"
#include "app/StatusBarPanels.h"
#include "app/TFrmAll.h"
#include "app/TFrmHlp.h"
#include "core/Translation.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace kyo;
using namespace kyo::app;

namespace
{

class MainWindowTest : public ::testing::Test
{
protected:
    void TearDown() override { translation::selectLanguage(folder.path(), QStringLiteral("EN")); }

    void start()
    {
        processStart(state, folder.path(), folder.configHome());
        window = std::make_unique<TFrmAll>(state, dialogs, hooks, [this] { ++programEnds; });
        window->setPrinterSource([] {
            return PrinterList { { QStringLiteral("Office"), QStringLiteral("Lab") }, QStringLiteral("Office") };
        });
        window->show();
        QApplication::processEvents();
    }

    // Open project fixture: the store's view of a project named Demo.
    void openProject(const ProjectState& project)
    {
        fixture = project;
        fixture.projectOpen = true;
        fixture.projectName = QStringLiteral("Demo");
        state.projectName = fixture.projectName;
        state.userLevel = fixture.userLevel;
        hooks.projectState = [this] { return fixture; };
        hooks.seriesName = [](int series) {
            static const char* names[] = { "Main", "Cost centres", "Projects", "", "Funds" };
            return QString::fromLatin1(names[series]);
        };
        window->UpdateMenus();
    }

    // An item the user can reach: enabled, and every menu above it too.
    bool usable(const QString& name) const
    {
        const Command* command = findCommand(name);
        if (!command || !window->action(name) || !window->action(name)->isEnabled())
            return false;
        for (QString parent = QString::fromLatin1(command->parent); !parent.isEmpty();
             parent = QString::fromLatin1(findCommand(parent)->parent)) {
            if (!window->action(parent)->isEnabled())
                return false;
        }
        return true;
    }

    QSet<QString> usableItems() const
    {
        QSet<QString> items;
        for (const Command& command : commandTable())
            if (!command.isMenu && usable(QString::fromLatin1(command.name)))
                items.insert(QString::fromLatin1(command.name));
        return items;
    }

    test::ProgramFolder folder;
    AppState state;
    platform::ScriptedDialogs dialogs;
    ShellHooks hooks;
    ProjectState fixture;
    std::unique_ptr<TFrmAll> window;
    int programEnds = 0; // how often the window ran the program end
};

TEST_F(MainWindowTest, WithoutProjectOnlyTheProjectPrinterAndHelpItemsAreUsable)
{
    start();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("K Y O"));
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("No Project"));
    const QSet<QString> expected { QStringLiteral("MnPrjNew"), QStringLiteral("MnPrjOpn"), QStringLiteral("MnPrjDel"),
        QStringLiteral("MnPrjRes"), QStringLiteral("MnPrjXit"), QStringLiteral("MnSetPrn"), QStringLiteral("MnHlpNdx"),
        QStringLiteral("MnHlpCal"), QStringLiteral("MnHlpWeb"), QStringLiteral("MnHlpAbt") };
    EXPECT_EQ(usableItems(), expected);
    // Every item stays in the menu, usable or not.
    for (const Command& command : commandTable())
        EXPECT_NE(window->action(QString::fromLatin1(command.name)), nullptr) << command.name;
    EXPECT_TRUE(test::saveScreenshot(window.get(), QStringLiteral("TFrmAll")));
}

TEST_F(MainWindowTest, TheProgramPlacesTheMainWindowBeforeItFirstShows)
{
    // placed by the program, its place is known at once: the login of a
    // project reopened at start stands beside it, not at the screen's corner
    start();
    EXPECT_TRUE(window->testAttribute(Qt::WA_Moved));
    const QRect room = window->screen()->availableGeometry();
    EXPECT_GT(window->x(), room.left());
    EXPECT_GT(window->y(), room.top());
    EXPECT_TRUE(room.contains(window->geometry()));
}

TEST_F(MainWindowTest, MenuCarriesTheCommandTable)
{
    start();
    QStringList topLevel;
    for (QAction* action : window->menuBar()->actions())
        topLevel << action->text();
    EXPECT_EQ(topLevel,
        (QStringList { QStringLiteral("Pro&ject"), QStringLiteral("&Voucher"), QStringLiteral("&Report"),
            QStringLiteral("&Period"), QStringLiteral("&Setup"), QStringLiteral("&Help") }));

    // Items sit in their menus, in table order, with caption, hint, tag and shortcut.
    for (const Command& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        QAction* action = window->action(name);
        ASSERT_NE(action, nullptr) << command.name;
        if (command.parent[0] != '\0') {
            EXPECT_TRUE(window->menu(QString::fromLatin1(command.parent))->actions().contains(action)) << command.name;
        }
        if (command.isMenu)
            continue;
        EXPECT_EQ(action->text(), QString::fromUtf8(command.caption)) << command.name;
        EXPECT_EQ(action->statusTip(), QString::fromUtf8(command.hint)) << command.name;
        EXPECT_EQ(action->data().toInt(), command.tag) << command.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(command.shortcut))) << command.name;
    }
    EXPECT_EQ(window->action(QStringLiteral("MnHlpNdx"))->shortcut(), QKeySequence(Qt::Key_F1));

    // A picture of an open menu, to see captions, access keys and separators.
    QMenu* report = window->menu(QStringLiteral("Mn0Rpt"));
    report->popup(window->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    EXPECT_TRUE(test::saveScreenshot(report, QStringLiteral("TFrmAll-menu-Report")));
    report->hide();
}

TEST_F(MainWindowTest, ChangingTheLanguageRetranslatesTheRunningWindow)
{
    start();
    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("DE")));
    state.languageCode = QStringLiteral("DE");
    EXPECT_EQ(window->menuBar()->actions().first()->text(), QStringLiteral("Pro&jekt"));
    EXPECT_EQ(window->action(QStringLiteral("MnPrjNew"))->text(), kyo::tr("&New..."));
    EXPECT_NE(window->action(QStringLiteral("MnPrjNew"))->text(), QStringLiteral("&New..."));
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("Kein Projekt"));
    // The help pages follow: Help > Index now shows the German page.
    window->runCommand(QStringLiteral("MnHlpNdx"));
    EXPECT_TRUE(window->helpWindow()->currentPage().endsWith(QStringLiteral("/DE/help/h101.htm")));
    EXPECT_TRUE(test::saveScreenshot(window.get(), QStringLiteral("TFrmAll-DE")));

    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("EN")));
    state.languageCode = QStringLiteral("EN");
    EXPECT_EQ(window->menuBar()->actions().first()->text(), QStringLiteral("Pro&ject"));
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("No Project"));
}

TEST_F(MainWindowTest, HintOfTheItemUnderTheMouseShowsInTheFirstPanel)
{
    start();
    auto* panels = window->statusPanels();
    EXPECT_EQ(panels->findChild<QWidget*>(QStringLiteral("Stat1Hint"))->width(), 250);
    EXPECT_EQ(panels->findChild<QWidget*>(QStringLiteral("Stat1Text"))->width(), 170);

    // The mouse over Project > New...
    QMenu* project = window->menu(QStringLiteral("Mn0Prj"));
    window->menuBar()->setActiveAction(project->menuAction());
    QApplication::processEvents();
    project->setActiveAction(window->action(QStringLiteral("MnPrjNew")));
    EXPECT_EQ(panels->hint(), QStringLiteral("Create a new project's accounts"));
    project->setActiveAction(window->action(QStringLiteral("MnPrjXit")));
    EXPECT_EQ(panels->hint(), QStringLiteral("Done with KYO"));
    project->hide();
    QApplication::processEvents();
    EXPECT_EQ(panels->hint(), QString());
    // The status text stays beside it.
    EXPECT_EQ(panels->statusText(), QStringLiteral("No Project"));
    EXPECT_TRUE(panels->findChild<QWidget*>(QStringLiteral("Stat1Text"))->isVisible());
}

TEST_F(MainWindowTest, WorkInProgressShowsOnYellowUntilTheMenusAreUpdated)
{
    start();
    const QColor normal = window->statusPanels()->colour();
    window->SetStatus(TFrmAll::StatusColour::Busy, QStringLiteral("Just a moment . . ."));
    EXPECT_EQ(window->statusPanels()->colour(), QColor(Qt::yellow));
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("Just a moment . . ."));
    EXPECT_TRUE(test::saveScreenshot(window.get(), QStringLiteral("TFrmAll-busy")));

    window->UpdateMenus();
    EXPECT_EQ(window->statusPanels()->colour(), normal);
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("No Project"));
}

struct RuleCase {
    const char* title;
    int level;
    int series;
    bool closed;
    int currencies;
    int queued;
    std::vector<std::pair<const char*, bool>> usable;
};

TEST_F(MainWindowTest, OpenProjectEnablesByLevelSeriesPeriodAndCurrencies)
{
    start();
    const std::vector<RuleCase> cases = {
        { "only series 0 in use", 4, 1, false, 1, 0,
            { { "MnRptTab", false }, { "MnRptBEx1", false }, { "MnRptBEx2", false }, { "MnRptBStd", true },
                { "MnSetAcc0", true }, { "MnSetAcc1", true }, { "MnSetAcc4", true }, { "MnPrjBak", true },
                { "MnPerImp", false }, { "MnPerRat", false }, { "MnVouVpr", false }, { "MnPrjRes", false } } },
        { "level 1 views and reports but enters nothing", 1, 2, false, 1, 0,
            { { "MnVouNew", false }, { "MnVouVwC", true }, { "MnVouVwA", true }, { "MnRptVou", true },
                { "MnRptTab", true }, { "MnPerClo", false }, { "MnSetCur", false }, { "MnSetAcc0", false },
                { "MnPrjBak", false } } },
        { "closed period", 5, 3, true, 2, 3,
            { { "MnVouNew", false }, { "MnPerImp", false }, { "MnPerClo", false }, { "MnPerOpn", true },
                { "MnPerRat", true }, { "MnVouVpr", true }, { "MnSetPrf", true } } },
        { "no series in use", 5, 0, false, 1, 0,
            { { "MnVouNew", false }, { "MnRptVou", false }, { "MnPerClo", false }, { "MnSetAcc1", false },
                { "MnSetAcc0", true }, { "MnSetUsr", true }, { "MnPrjClo", true } } },
    };
    for (const RuleCase& c : cases) {
        ProjectState project;
        project.userLevel = c.level;
        project.seriesInUse = c.series;
        project.periodClosed = c.closed;
        project.currencyCount = c.currencies;
        project.printQueueCount = c.queued;
        openProject(project);
        EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("Demo")) << c.title;
        for (const auto& [name, expected] : c.usable)
            EXPECT_EQ(usable(QString::fromLatin1(name)), expected) << c.title << ": " << name;
    }
}

TEST_F(MainWindowTest, SeriesItemsAreCaptionedWithTheSeriesNames)
{
    start();
    ProjectState project;
    project.userLevel = 5;
    project.seriesInUse = 3;
    project.currencyCount = 2;
    openProject(project);
    EXPECT_EQ(window->action(QStringLiteral("MnSetAcc0"))->text(), QStringLiteral("&0 Main"));
    EXPECT_EQ(window->action(QStringLiteral("MnSetAcc1"))->text(), QStringLiteral("&1 Cost centres"));
    EXPECT_EQ(window->action(QStringLiteral("MnSetAcc3"))->text(), QStringLiteral("&3"));
    EXPECT_TRUE(test::saveScreenshot(window.get(), QStringLiteral("TFrmAll-project")));

    // Closing the project returns the plain captions and "No Project".
    hooks.projectState = nullptr;
    state.projectName.clear();
    window->UpdateMenus();
    EXPECT_EQ(window->action(QStringLiteral("MnSetAcc1"))->text(), QStringLiteral("&1"));
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("No Project"));
}

TEST_F(MainWindowTest, CommandsOfSubsystemsNotYetThereSayNotAvailable)
{
    start();
    dialogs.acceptPlainBoxes(true);
    const QSet<QString> own { QStringLiteral("MnPrjXit"), QStringLiteral("MnSetPrn"), QStringLiteral("MnHlpNdx"),
        QStringLiteral("MnHlpCal"), QStringLiteral("MnHlpWeb"), QStringLiteral("MnHlpAbt") };
    for (const Command& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        if (command.isMenu || own.contains(name))
            continue;
        dialogs.clear();
        window->runCommand(name);
        EXPECT_EQ(dialogs.messageTexts(), QStringList { QStringLiteral("This function is not available yet.") })
            << command.name;
    }
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, CommandsReachTheirWindowsWithModeAndFollowUp)
{
    start();
    QStringList log;
    hooks.projectList = [&](app::ProjectListMode mode) { log << QStringLiteral("list %1").arg(static_cast<int>(mode)); };
    hooks.voucherWindow = [&](app::VoucherView view) { log << QStringLiteral("vouchers %1").arg(static_cast<int>(view)); };
    hooks.listing = [&](int n) { log << QStringLiteral("listing %1").arg(n); };
    hooks.currencyWindow = [&](app::CurrencyView view) {
        log << QStringLiteral("currencies ") + (view == app::CurrencyView::Rates ? QStringLiteral("rates") : QStringLiteral("currencies"));
    };
    hooks.listWindow = [&](app::ListView view) {
        log << QStringLiteral("list window ") + (view == app::ListView::Payers ? QStringLiteral("payers") : QStringLiteral("descriptions"));
    };
    hooks.clearPayerFilter = [&] { log << QStringLiteral("payer filter off"); };
    hooks.usersWindow = [&] { log << QStringLiteral("users"); };
    hooks.writeHeader = [&] { log << QStringLiteral("header"); };
    hooks.importWindow = [&] { log << QStringLiteral("import"); };
    hooks.periodStep = [&] { log << QStringLiteral("period"); };

    const std::vector<std::pair<const char*, QStringList>> cases = {
        { "MnPrjOpn", { "list 12" } },
        { "MnPrjDel", { "list 13" } },
        { "MnVouNew", { "vouchers 1" } },
        { "MnVouVwC", { "vouchers 5" } },
        { "MnVouVwA", { "vouchers 6" } },
        { "MnRptLAcc", { "listing 1" } },
        { "MnRptLImp", { "listing 5" } },
        { "MnSetCur", { "currencies currencies" } },
        { "MnPerRat", { "currencies rates" } },
        { "MnSetPyr", { "list window payers", "payer filter off" } },
        { "MnSetDes", { "list window descriptions", "payer filter off" } },
        { "MnSetUsr", { "users", "header" } },
        { "MnPerImp", { "import" } },
        { "MnPerExp", { "import" } },
        { "MnPerOpn", { "period" } },
        { "MnPerClo", { "period" } },
    };
    for (const auto& [name, expected] : cases) {
        log.clear();
        window->runCommand(QString::fromLatin1(name));
        EXPECT_EQ(log, expected) << name;
    }
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(MainWindowTest, ReportCommandsSetTheKindLetterAndBookVariant)
{
    start();
    QStringList runs;
    definition::ReportDefinition current;
    hooks.reportCommand = [&](int tag) { return current.applyReportCommand(tag); };
    hooks.reportRun = [&] { runs << current.stored(); };
    window->runCommand(QStringLiteral("MnRptVou"));
    window->runCommand(QStringLiteral("MnRptBEx2"));
    window->runCommand(QStringLiteral("MnRptSSpe"));
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].at(0), QLatin1Char('V'));
    EXPECT_EQ(runs[1].at(0), QLatin1Char('B'));
    EXPECT_EQ(runs[1].at(8), QLatin1Char('2'));
    EXPECT_EQ(runs[1].at(30), QLatin1Char(' '));
    EXPECT_EQ(runs[2].at(0), QLatin1Char('E'));
    EXPECT_EQ(runs[2].mid(1, 29), runs[1].mid(1, 29));
}

TEST_F(MainWindowTest, SeriesEditorNeedsTheAccountsToThemselves)
{
    start();
    bool exclusive = false;
    QList<int> edited;
    hooks.reopenAccountsExclusive = [&] { return exclusive; };
    hooks.seriesEditor = [&](int series) { edited << series; };
    dialogs.acceptPlainBoxes(true);

    window->runCommand(QStringLiteral("MnSetAcc2"));
    EXPECT_TRUE(edited.isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Another user is editing accounts"));

    exclusive = true;
    window->runCommand(QStringLiteral("MnSetAcc3"));
    window->runCommand(QStringLiteral("MnSetAcc0"));
    EXPECT_EQ(edited, (QList<int> { 3, 0 }));
}

TEST_F(MainWindowTest, NewProjectOpensItOnOkAndTheMenusFollow)
{
    start();
    int opened = 0;
    bool confirm = false;
    hooks.newProject = [&] { return confirm; };
    hooks.openProject = [&] {
        ++opened;
        ProjectState project;
        project.userLevel = 5;
        project.seriesInUse = 1;
        project.currencyCount = 1;
        openProject(project);
    };
    window->runCommand(QStringLiteral("MnPrjNew"));
    EXPECT_EQ(opened, 0);
    confirm = true;
    window->runCommand(QStringLiteral("MnPrjNew"));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(usable(QStringLiteral("MnPrjClo")));
    EXPECT_FALSE(usable(QStringLiteral("MnPrjRes")));
}

TEST_F(MainWindowTest, ProjectOfTheSettingsReopensAtStartAndLeavesTheFileUntilTheEnd)
{
    folder.writeSettings({ QStringLiteral("[Kyo]"), QStringLiteral("sLang=EN"), QStringLiteral("sPrin=Lab"),
        QStringLiteral("sProj=Demo"), QStringLiteral("[Lang]"), QStringLiteral("EN=English") });
    int opened = 0;
    hooks.openProject = [&] {
        ++opened;
        ProjectState project;
        project.userLevel = 5;
        project.seriesInUse = 1;
        openProject(project);
    };
    start();
    KYO_EXPECT_EVENTUALLY(opened == 1);
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("Demo"));
    EXPECT_TRUE(usable(QStringLiteral("MnPrjClo")));
    EXPECT_EQ(state.printerName, QStringLiteral("Lab"));
    // Until a normal end writes it again, a crash reopens nothing.
    EXPECT_TRUE(folder.readSettings().contains(QStringLiteral("sProj=\r\n")));

    // Showing the window again opens nothing more.
    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, AWindowActivatedDuringTheLoginStartsNoSecondOpening)
{
    folder.writeSettings({ QStringLiteral("[Kyo]"), QStringLiteral("sLang=EN"), QStringLiteral("sProj=Demo") });
    int opened = 0;
    hooks.openProject = [&] {
        // the login box: the main window is activated again while the level
        // still says "to be reopened", and a nested event loop runs
        if (++opened == 1) {
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(window.get(), &activate);
            QEventLoop login;
            QTimer::singleShot(0, &login, &QEventLoop::quit);
            login.exec();
        }
        ProjectState project;
        project.userLevel = 5;
        project.seriesInUse = 1;
        openProject(project);
    };
    start();
    KYO_EXPECT_EVENTUALLY(opened >= 1);
    QEventLoop after;
    QTimer::singleShot(0, &after, &QEventLoop::quit);
    after.exec();
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, WithoutAProjectStoreTheProjectToReopenIsDropped)
{
    folder.writeSettings({ QStringLiteral("[Kyo]"), QStringLiteral("sProj=Demo"), QStringLiteral("sPrin=Gone") });
    start();
    KYO_EXPECT_EVENTUALLY(state.userLevel == kLevelNoProject);
    EXPECT_TRUE(state.projectName.isEmpty());
    EXPECT_EQ(window->statusPanels()->statusText(), QStringLiteral("No Project"));
    EXPECT_EQ(state.printerName, QStringLiteral("Office"));
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(MainWindowTest, AboutBoxNamesTheVersionAndBuildDate)
{
    start();
    dialogs.acceptPlainBoxes(true);
    window->runCommand(QStringLiteral("MnHlpAbt"));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const QString text = dialogs.messages()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("KYO\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Version 3.1, "))) << text.toStdString();
    EXPECT_EQ(dialogs.messages()[0].kind, platform::MessageKind::Information);
}

TEST_F(MainWindowTest, PrinterDialogClosedAtOnceSelectsTheSystemDefault)
{
    start();
    state.printerName = QStringLiteral("No such printer");
    QString dialogClass;
    test::whenModalShown([&](QWidget* modal) {
        dialogClass = QString::fromLatin1(modal->metaObject()->className());
        test::saveScreenshot(modal, QStringLiteral("TFrmAll-printer"));
        qobject_cast<QDialog*>(modal)->reject();
    });
    window->runCommand(QStringLiteral("MnSetPrn"));
    EXPECT_EQ(dialogClass, QStringLiteral("QPrintDialog"));
    EXPECT_EQ(state.printerName, QPrinterInfo::defaultPrinterName());
}

TEST_F(MainWindowTest, ExitClosesTheWindowThroughTheProgramEnd)
{
    start();
    window->runCommand(QStringLiteral("MnPrjXit"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(programEnds, 1);
    window->close();
    EXPECT_EQ(programEnds, 1);
}

} // namespace
