#include "SampleProjectFixture.h"
#include "core/AppState.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectCheck.h"
#include "store/ProjectList.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace kyo;

namespace {

// The sample project, with the user already logged in (level 10 and more),
// the path a language switch takes, so no login window is needed.
struct OpenFixture : test::SampleProjectFixture {
    QString project;
    explicit OpenFixture(int vouchers = 200) : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR "/"), vouchers)
    {
        project = demo;
        dialogs.acceptPlainBoxes(true);
    }
};

} // namespace

TEST(OpenProject, OpensASampleProjectWithAUserAlreadyLoggedIn)
{
    OpenFixture f;
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    bool updated = false;
    f.session->hooks.updateMainWindow = [&] { updated = true; };
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(updated);
    EXPECT_EQ(f.app.userLevel, 5);
    EXPECT_EQ(f.session->reportDefinition.stored(), QStringLiteral("B00000000AAASC01-01-0501-01-05."));
    EXPECT_GT(f.dm->state.lastVoucherNumber, 0);
    EXPECT_GT(f.dm->state.seriesInUse, 0);
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();

    // scratch tables land in this copy's own scratch folder, and closing drops them
    engine::DbfFile::create(f.project + QStringLiteral("Nix1.dbf"), {engine::FieldDef::character(QStringLiteral("A"), 1)});
    EXPECT_FALSE(QFileInfo::exists(f.project + QStringLiteral("Nix1.dbf")));
    f.session->CloseProject();
    EXPECT_TRUE(f.app.projectName.isEmpty());
    EXPECT_EQ(f.app.userLevel, 0);
    EXPECT_TRUE(QDir(f.project).entryList({QStringLiteral(".nix-*"), QStringLiteral("Nix*")},
                                          QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(f.project + QStringLiteral("KyoMem.ini")));
}

TEST(OpenProject, FailsWithoutAProjectNameAFolderOrALogin)
{
    OpenFixture f;
    // no name: level 0 and nothing else happens
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_EQ(f.app.userLevel, 0);
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());

    // a name the list does not hold
    f.app.projectName = QStringLiteral("Other");
    EXPECT_FALSE(f.session->OpenProject());
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.messageTexts()[0].startsWith(QStringLiteral("KYO data files not found in ")));
    EXPECT_TRUE(f.app.projectName.isEmpty());

    // a folder that lost a table
    QFile::remove(f.project + QStringLiteral("KyoPyr.dbf"));
    f.dialogs.clear();
    f.app.projectName = QStringLiteral("Demo");
    EXPECT_FALSE(f.session->OpenProject());
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_EQ(f.dialogs.messageTexts()[0], QStringLiteral("KYO data files not found in ") + f.project);
}

TEST(OpenProject, WithoutTheLoginWindowOnlyALoggedInUserGetsIn)
{
    OpenFixture f;
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 5;
    EXPECT_FALSE(f.session->OpenProject());
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 3;
    int asked = 0;
    f.session->hooks.login = [&] {
        ++asked;
        f.app.userLevel = 4;
        return true;
    };
    EXPECT_TRUE(f.session->OpenProject());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.app.userLevel, 4);
}

TEST(ProjectCheck, ReportsASoundSampleAndAFaultyTree)
{
    OpenFixture f(50);
    store::ProjectCheckResult sound = store::checkProject(f.project, f.app.programFolder, false);
    EXPECT_TRUE(sound.sound) << sound.lines.join(QLatin1Char('\n')).toStdString();

    // an account whose parent does not exist
    engine::Table acc;
    acc.setFolder(f.project);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    acc.append();
    acc.field(u"ACCSER").setString(QStringLiteral("1"));
    acc.field(u"ACCTYP").setString(QStringLiteral("E"));
    acc.field(u"ACCCOD").setString(QStringLiteral("999999"));
    acc.field(u"ACCSUB").setString(QStringLiteral("888888"));
    acc.post();
    acc.close();
    store::ProjectCheckResult faulty = store::checkProject(f.project, f.app.programFolder, false);
    EXPECT_FALSE(faulty.sound);
    EXPECT_TRUE(faulty.lines.join(QLatin1Char('\n')).contains(QStringLiteral("Reference to non existing Code (account 999999)")))
        << faulty.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(OpenProject, AnEngineErrorInALaterStepFailsTheOpeningWithItsMessage)
{
    OpenFixture f;
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    f.session->hooks.loadCurrencies = []() -> QDate {
        throw engine::EngineError(QStringLiteral("damaged header: record length 7"), QStringLiteral("KyoCur.dbf"));
    };
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_FALSE(f.session->isOpen());
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.messageTexts()[0].startsWith(QStringLiteral("damaged header")));
}

TEST(OpenProject, AFolderCopiedWithUpperCaseFileNamesOpens)
{
    OpenFixture f;
    QDir dir(f.project);
    for (const QString& name : dir.entryList(QDir::Files))
        ASSERT_TRUE(dir.rename(name, name.toUpper())) << name.toStdString();
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_GT(f.dm->state.lastVoucherNumber, 0);
    f.session->CloseProject();
    // no second spelling of any table was made beside the upper-case one
    for (const QString& name : dir.entryList(QDir::Files))
        EXPECT_EQ(name, name.toUpper()) << name.toStdString();
}

TEST(OpenProject, AProjectBehindASymbolicLinkKeepsTheLinkInTheList)
{
    OpenFixture f(20);
    QTemporaryDir links;
    const QString link = links.path() + QStringLiteral("/books");
    ASSERT_TRUE(QFile::link(QDir::cleanPath(f.project), link));
    store::ProjectList list = store::ProjectList::read(f.app.settingsFile);
    list.folders[list.indexOf(QStringLiteral("Demo"))] = link;  // typed without the trailing slash
    ASSERT_TRUE(list.write(f.app.settingsFile));
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.app.projectFolder, link + QLatin1Char('/'));
    list = store::ProjectList::read(f.app.settingsFile);
    EXPECT_EQ(list.folders[list.indexOf(QStringLiteral("Demo"))], link + QLatin1Char('/'));
    f.session->CloseProject();
}

TEST(OpenProject, FirstUsersAreStoredWithTheEndOfTheSetUpEvenWhenTheLoginIsGivenUp)
{
    OpenFixture f(20);
    store::ProjectHeader header = store::readHeader(f.project, QDate::currentDate());
    header.users = {};
    header.setupState = 2;
    ASSERT_TRUE(store::writeHeader(f.project, header));
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 0;
    bool defineAsked = false;
    f.session->hooks.defineFirstUsers = [&] {
        defineAsked = true;
        f.session->header.users[0] = QStringLiteral("ANNA 5 somecode");
    };
    f.session->hooks.login = [] { return false; };  // the user gives the login up
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_TRUE(defineAsked);
    const store::ProjectHeader after = store::readHeader(f.project, QDate::currentDate());
    EXPECT_EQ(after.setupState, 1);
    EXPECT_EQ(after.users[0], QStringLiteral("ANNA 5 somecode"));

    // without any user defined, the project keeps asking for them
    header.setupState = 2;
    ASSERT_TRUE(store::writeHeader(f.project, header));
    f.app.projectName = QStringLiteral("Demo");
    f.session->hooks.defineFirstUsers = [] {};
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_EQ(store::readHeader(f.project, QDate::currentDate()).setupState, 2);
}

TEST(OpenProject, AWorkingDateMovedTowardsTodayIsWrittenToTheHeader)
{
    OpenFixture f(20);
    store::ProjectHeader header = store::readHeader(f.project, QDate::currentDate());
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    f.session->hooks.loadCurrencies = [] { return QDate(2026, 1, 1); };
    header.monthsPerPeriod = 12;
    header.workingDate = store::dayNumber(QDate(2026, 1, 10));
    ASSERT_TRUE(store::writeHeader(f.project, header));
    f.app.today = QDate(2026, 3, 5);
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.session->period.workingDate, QDate(2026, 3, 5));
    EXPECT_EQ(store::readHeader(f.project, f.app.today).workingDate, store::dayNumber(QDate(2026, 3, 5)));
    f.session->CloseProject();
}

namespace {
// Every file of a folder with its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + name);
        if (file.open(QIODevice::ReadOnly))
            files[name] = file.readAll();
    }
    return files;
}
} // namespace

TEST(ProjectCheck, WritesNothingWithoutConvertAndSaysWhatItChangesWithIt)
{
    OpenFixture f(20);
    // what an opening would repair: another program's index and a history
    // of the older layout
    QFile index(f.project + QStringLiteral("KYOACC.MDX"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("index");
    index.close();
    QFile::remove(f.project + QStringLiteral("KyoImp.dbf"));
    engine::DbfFile::create(f.project + QStringLiteral("KyoImp.dbf"),
                            {engine::FieldDef::character(QStringLiteral("IMPPAT"), 40)});

    const auto before = snapshot(f.project);
    const store::ProjectCheckResult looked = store::checkProject(f.project, f.app.programFolder, false);
    EXPECT_EQ(snapshot(f.project), before) << looked.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(looked.lines.join(QLatin1Char('\n')).contains(QStringLiteral("Changed:")));

    const store::ProjectCheckResult converted = store::checkProject(f.project, f.app.programFolder, true);
    const QString said = converted.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(said.contains(QStringLiteral("Changed: Deleted the stale index file"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Changed: Upgraded the import history"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.project + QStringLiteral("KYOACC.MDX")));
}

TEST(OpenProject, AnUnreadableOlderHeaderStopsTheOpeningWithAFileAccessError)
{
    OpenFixture f(20);
    QFile::remove(f.project + QStringLiteral("KyoMem.ini"));
    // a file that opens but cannot be read, whoever runs the test
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), f.project + QStringLiteral("KYOMEM.MEM")));
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    EXPECT_FALSE(f.session->OpenProject());
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.messageTexts()[0].startsWith(QStringLiteral("File access error: "))) << f.dialogs.messageTexts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.project + QStringLiteral("KyoMem.ini")));
}

TEST(OpenProject, AnUnfinishedOperationIsFinishedBeforeTheFolderIsChecked)
{
    OpenFixture f(20);
    // a copy died while it had a table moved aside
    ASSERT_TRUE(QFile::rename(f.project + QStringLiteral("KyoPyr.dbf"), f.project + QStringLiteral("KyoPyr.old")));
    { store::PendingOperation left(f.project, QStringLiteral("swap"), {{QStringLiteral("aside"), f.project + QStringLiteral("KyoPyr.old")}}); }
    f.session->recovery.add(QStringLiteral("swap"), [&](const store::PendingRecord& r) {
        QFile::rename(r.facts.value(QStringLiteral("aside")), f.project + QStringLiteral("KyoPyr.dbf"));
        return QStringLiteral("The interrupted swap was undone.");
    });
    f.app.projectName = QStringLiteral("Demo");
    f.app.userLevel = 14;
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList{QStringLiteral("The interrupted swap was undone.")});
    EXPECT_TRUE(store::pendingOperationFiles(f.project).isEmpty());
    f.session->CloseProject();
}
