#include "GuiTestSupport.h"
#include "Eventually.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace kyo;
using namespace kyo::app;

namespace
{

// The program with an open project named Demo whose closing notes what the
// settings file held at that moment.
struct ShellWithProject {
    explicit ShellWithProject(const test::ProgramFolder& folder)
        : shell(folder.path(), folder.configHome())
    {
        shell.mainWindow().setPrinterSource([] { return PrinterList {}; });
        shell.hooks().projectState = [this] {
            ProjectState project;
            project.projectOpen = open;
            project.projectName = QStringLiteral("Demo");
            project.userLevel = 5;
            return project;
        };
        shell.hooks().closeProject = [this, &folder] {
            settingsWhenClosed = folder.readSettings();
            open = false;
            shell.state().projectName.clear();
            ++closes;
        };
        shell.show();
        QApplication::processEvents();
        shell.state().projectName = QStringLiteral("Demo");
    }

    GuiShell shell;
    bool open = true;
    int closes = 0;
    QString settingsWhenClosed;
};

TEST(ProgramEnd, ClosingTheMainWindowWritesTheSettingsThenClosesTheProject)
{
    test::ProgramFolder folder;
    ShellWithProject program(folder);
    program.shell.mainWindow().close();
    EXPECT_TRUE(program.shell.ended());
    EXPECT_EQ(program.closes, 1);
    EXPECT_TRUE(program.settingsWhenClosed.contains(QStringLiteral("sProj=Demo\r\n")))
        << program.settingsWhenClosed.toStdString();
    // The keys of section Kyo in their order.
    const QString written = folder.readSettings();
    const QStringList keys { QStringLiteral("sLang="), QStringLiteral("sPrin="), QStringLiteral("sUser="),
        QStringLiteral("sProj="), QStringLiteral("sYmdf=") };
    qsizetype last = -1;
    for (const QString& key : keys) {
        const qsizetype at = written.indexOf(key);
        EXPECT_GT(at, last) << key.toStdString();
        last = at;
    }
    // Quitting afterwards does not end the program a second time.
    program.shell.endProgram(false);
    EXPECT_EQ(program.closes, 1);
}

class EndBySignal : public ::testing::TestWithParam<int>
{
};

TEST_P(EndBySignal, RunsTheSameOrderlyEnd)
{
    test::ProgramFolder folder;
    ShellWithProject program(folder);
    ASSERT_EQ(std::raise(GetParam()), 0);
    KYO_EXPECT_EVENTUALLY(program.shell.ended());
    EXPECT_EQ(program.closes, 1);
    EXPECT_TRUE(program.settingsWhenClosed.contains(QStringLiteral("sProj=Demo\r\n")));
    // Asking the application to quit outside its event loop leaves later
    // modal loops working.
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}

INSTANTIATE_TEST_SUITE_P(TerminationSignals, EndBySignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

TEST(ProgramEnd, SettingsThatCannotBeWrittenAreReportedNotLost)
{
    test::ProgramFolder folder;
    ShellWithProject program(folder);
    // A folder where the settings file should be: nothing can be written.
    program.shell.state().settingsFile = folder.path() + QStringLiteral("locale");
    program.shell.endProgram(false);
    EXPECT_TRUE(program.shell.ended());
    EXPECT_EQ(program.closes, 1);
}

} // namespace
