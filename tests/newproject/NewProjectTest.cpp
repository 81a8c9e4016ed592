#include "NewProjectFixture.h"
#include "support/FolderState.h"

#include "newproject/NewProjectRules.h"
#include "periods/PeriodStep.h"
#include "store/ProjectCheck.h"
#include "store/ProjectFolder.h"

#include <QFileInfo>

namespace kyo::test
{
namespace
{

using newproject::NewProject;
using Outcome = NewProject::Outcome;

TEST(NewProjectRules, FieldsAsTheyAreLeft)
{
    using namespace newproject;
    const struct {
        const char* typed;
        const char* description;
        const char* title;
        const char* code;
    } texts[] = {
        { "  My#Project ", "MyProject", "  My#Project ", "MY#PROJECT" },
        { "*Star=Project=Long name", "-*StarProjectLo", "Star=Project=Long name", "STAR=PROJEC" },
        { "** x", "-** x", "x", "X" },
        { "a=b#c", "abc", "a=b#c", "A=B#C" },
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.typed);
        EXPECT_EQ(cleanDescription(QString::fromUtf8(t.typed)), QString::fromUtf8(t.description));
        EXPECT_EQ(cleanTitle(QString::fromUtf8(t.typed)), QString::fromUtf8(t.title));
        EXPECT_EQ(cleanCode(QString::fromUtf8(t.typed)), QString::fromUtf8(t.code));
    }
    const struct {
        const char* typed;
        int months;
        int decimals;
    } numbers[] = { { "0", 1, 0 }, { "-3", 99, 2 }, { "1", 1, 0 }, { "5", 5, 2 }, { "2", 2, 2 }, { "x", 1, 2 },
        { "100", 99, 2 }, { "12", 12, 2 } };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.typed);
        EXPECT_EQ(periodLength(QString::fromLatin1(n.typed)), n.months);
        EXPECT_EQ(referenceDecimals(QString::fromLatin1(n.typed)), n.decimals);
    }
    EXPECT_EQ(cleanCurrency(QStringLiteral(" usdx")), QStringLiteral("USD"));
    const struct {
        QDate chosen;
        int months;
        QDate start;
    } dates[] = {
        { QDate(2025, 5, 17), 3, QDate(2025, 4, 1) }, // mid-quarter: the quarter's first day
        { QDate(2025, 3, 31), 3, QDate(2025, 1, 1) },
        { QDate(2025, 5, 17), 1, QDate(2025, 5, 1) },
        { QDate(2025, 6, 30), 2, QDate(2025, 5, 1) }, // two-month blocks from January
        { QDate(2025, 12, 31), 12, QDate(2025, 12, 1) }, // long periods align on the starting month itself
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.chosen.toString(Qt::ISODate).toStdString() + " / " + std::to_string(d.months));
        EXPECT_EQ(periodStart(d.chosen, d.months), d.start);
    }
}

TEST(NewProjectRules, FolderChecks)
{
    const QString program = QStringLiteral("/opt/kyo/bin/");
    const QString select = QStringLiteral("\nSelect another folder");
    const struct {
        const char* folder;
        QString message;
    } cases[] = {
        { "/home/anna/kyo/Firm/", {} },
        { "~/kyo/Firm/", {} },
        { "/tmp/x/", {} },
        { "kyo/Firm/", QStringLiteral("Invalid path") + select },
        { "C:\\kyo\\", QStringLiteral("Unable to create path") + select }, // relative and with a colon: the later check wins
        { "/", QStringLiteral("No data allowed in system root folder!") + select },
        { "/usr/share/kyo/", QStringLiteral("No data allowed in system root folder!") + select },
        { "/etc/", QStringLiteral("No data allowed in system root folder!") + select },
        { "/opt/kyo/bin/", QStringLiteral("No data allowed in KYO.EXE folder!") + select },
        { "/OPT/Kyo/bin/", QStringLiteral("No data allowed in KYO.EXE folder!") + select },
        { "/home/anna/kyo-2.1/", QStringLiteral("Unable to create path") + select },
        { "/home/anna/a*b/", QStringLiteral("Unable to create path") + select },
        { "/home/anna/a<b>/", QStringLiteral("Unable to create path") + select },
        { "/home/anna/.kyo/", QStringLiteral("Unable to create path") + select },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(newproject::folderProblem(QString::fromUtf8(c.folder), program), c.message);
    }
}

TEST(NewProject, FirstStepListRules)
{
    NewProjectFixture f;
    NewProject& n = *f.logic;
    // a name already listed, in any letter case
    n.start(NewProject::Describe);
    EXPECT_EQ(n.folder, newproject::defaultProjectFolder());
    n.description = QStringLiteral("src");
    n.folder = f.folder("Other");
    EXPECT_EQ(n.accept(), Outcome::Stay);
    EXPECT_EQ(n.error(), QStringLiteral("Project exists already : Src"));
    EXPECT_FALSE(QFileInfo::exists(f.folder("Other")));

    // no description
    n.description = QStringLiteral("  ##  ");
    EXPECT_EQ(n.accept(), Outcome::Stay);
    EXPECT_EQ(n.error(), QStringLiteral("Description"));

    // a listed project's folder: No leaves the first step and the list alone
    n.description = QStringLiteral("Renamed");
    n.folder = f.source;
    f.dialogs.answer(platform::Answer::No);
    EXPECT_EQ(n.accept(), Outcome::Stay);
    EXPECT_EQ(n.mode(), NewProject::Describe);
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("Project exists already : Src\nChange description?"));
    EXPECT_EQ(f.list().names, QStringList { QStringLiteral("Src") });

    // Yes renames the entry; the folder holds a project, which is opened without copying
    const QByteArray accounts = fileHash(f.source + QStringLiteral("KyoAcc.dbf"));
    f.dialogs.answer(platform::Answer::Yes);
    EXPECT_EQ(n.accept(), Outcome::CloseWithOk);
    EXPECT_EQ(f.list().names, QStringList { QStringLiteral("Renamed") });
    EXPECT_EQ(f.app.projectName, QStringLiteral("Renamed"));
    EXPECT_EQ(fileHash(f.source + QStringLiteral("KyoAcc.dbf")), accounts);
}

TEST(NewProject, BrowseStartsFromTheNearestExistingFolder)
{
    NewProjectFixture f;
    NewProject& n = *f.logic;
    n.start(NewProject::Describe);
    n.folder = f.source + QStringLiteral("not/yet/there/");
    f.dialogs.answerFolder(std::nullopt);
    n.browse();
    EXPECT_EQ(n.folder, f.source + QStringLiteral("not/yet/there/")); // cancelled: the field stays
    const QString chosen = f.folder("Chosen");
    f.dialogs.answerFolder(chosen);
    n.browse();
    EXPECT_EQ(n.folder, chosen);
    ASSERT_EQ(f.dialogs.records().size(), 2u);
    const platform::FolderRequest& asked = f.dialogs.records()[0].folder;
    EXPECT_EQ(asked.title, QStringLiteral("Select a folder"));
    EXPECT_EQ(asked.folder, f.source);
}

TEST(NewProject, UnlistedProjectIsRegisteredWithoutCopying)
{
    NewProjectFixture f;
    const QString other = f.folder("Elsewhere");
    CopySource::write(other);
    const QByteArray header = fileHash(other + QStringLiteral("KyoMem.ini"));
    NewProject& n = *f.logic;
    n.start(NewProject::Describe);
    n.description = QStringLiteral("Found");
    n.folder = other;
    EXPECT_EQ(n.accept(), Outcome::CloseWithOk);
    const store::ProjectList list = f.list();
    EXPECT_EQ(list.names, (QStringList { QStringLiteral("Found"), QStringLiteral("Src") }));
    EXPECT_EQ(list.folders.front(), other);
    EXPECT_EQ(fileHash(other + QStringLiteral("KyoMem.ini")), header);
    f.app.userLevel = 14;
    EXPECT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.completions, 0);
}

TEST(NewProject, FromTemplatesCompletesOnFirstOpening)
{
    NewProjectFixture f(QDate(2025, 5, 17));
    NewProject& n = *f.logic;
    n.start(NewProject::Describe);
    EXPECT_FALSE(n.copyEnabled);
    n.description = QStringLiteral("Fresh");
    n.folder = f.folder("kyo/Fresh");
    ASSERT_EQ(n.accept(), Outcome::Next) << n.error().toStdString();
    EXPECT_TRUE(QFileInfo(f.folder("kyo/Fresh")).isDir());
    EXPECT_EQ(n.mode(), NewProject::Source);
    EXPECT_FALSE(n.copyChosen);
    ASSERT_EQ(n.accept(), Outcome::CloseWithOk) << n.error().toStdString();
    const QString folder = f.folder("kyo/Fresh");
    EXPECT_EQ(f.list().names.front(), QStringLiteral("Fresh"));
    EXPECT_EQ(store::readHeader(folder, f.app.today).setupState, 3);

    // a cancelled completion fails the opening and leaves the project to be completed
    f.completing = [](NewProject&) {};
    f.app.projectName = QStringLiteral("Fresh");
    f.dialogs.acceptPlainBoxes(true);
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_EQ(f.tones.refusals(), 1);
    EXPECT_EQ(f.logic->focus(), NewProject::Field::Title);
    EXPECT_EQ(store::readHeader(folder, f.app.today).setupState, 3);

    f.completing = [](NewProject& c) {
        c.title = QStringLiteral("*FRESH LTD ");
        c.code = QStringLiteral("*fr1");
        c.period = QStringLiteral("3");
        c.currency = QStringLiteral("chf");
        c.leaveTitle();
        c.leaveCode();
        c.leaveCurrency();
    };
    f.app.projectName = QStringLiteral("Fresh");
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.completions, 2);
    const store::ProjectHeader header = store::readHeader(folder, f.app.today);
    EXPECT_EQ(header.title, QStringLiteral("FRESH LTD"));
    EXPECT_EQ(header.projectCode, QStringLiteral("FR1"));
    EXPECT_EQ(header.monthsPerPeriod, 3);
    EXPECT_EQ(header.currency, QStringLiteral("CHF"));
    EXPECT_EQ(header.setupState, 1);
    EXPECT_TRUE(header.closed);
    EXPECT_EQ(header.budgetRateDate, store::dayNumber(QDate(2025, 4, 1).addDays(1024)));
    const std::vector<Row> currencies = readTable(folder + QStringLiteral("KyoCur.dbf"));
    ASSERT_EQ(currencies.size(), 1u);
    EXPECT_EQ(currencies[0][0].toString().trimmed(), QStringLiteral("CHF"));
    EXPECT_EQ(currencies[0][1].toInt(), 2);
    EXPECT_EQ(currencies[0][2].toDate(), QDate(2025, 4, 1));
    EXPECT_EQ(currencies[0][3].toDouble(), 1.0);
    EXPECT_EQ(f.session->period.firstDay, QDate(2025, 4, 1));
    f.session->CloseProject();
    EXPECT_TRUE(store::checkProject(folder, f.app.programFolder, false).sound)
        << store::checkProject(folder, f.app.programFolder, false).lines.join(QLatin1Char('|')).toStdString();
}

TEST(NewProject, CopyCarriesBalancesAndClosesTheSource)
{
    NewProjectFixture f;
    ASSERT_TRUE(f.openSource());
    const std::vector<std::pair<QString, int>> sourceCurrencies = newproject::currencyList(f.source + QStringLiteral("KyoCur.dbf"));
    NewProject& n = *f.logic;
    n.start(NewProject::Describe);
    EXPECT_EQ(n.folder, f.root.path() + QLatin1Char('/'));
    EXPECT_EQ(n.accounts, (QStringList { QStringLiteral("400000 Sales"), QStringLiteral("410000 Other income") }));
    n.description = QStringLiteral("Copy");
    n.folder = f.folder("Copy");
    ASSERT_EQ(n.accept(), Outcome::Next) << n.error().toStdString();
    EXPECT_TRUE(n.copyChosen && n.copyPanelShown && n.closeShown && n.closePeriod);
    EXPECT_TRUE(n.balancesEnabled);
    EXPECT_FALSE(n.balances);
    n.toggleClose(false);
    EXPECT_FALSE(n.balancesEnabled); // balances need a closed period
    n.toggleClose(true);
    n.toggleBalances(true);
    EXPECT_TRUE(n.accountsEnabled);
    n.account = 0;
    ASSERT_EQ(n.accept(), Outcome::CloseWithOk) << n.error().toStdString();
    EXPECT_FALSE(f.session->isOpen());

    const QString copy = f.folder("Copy");
    const store::ProjectHeader source = store::readHeader(f.source, f.app.today);
    EXPECT_TRUE(source.closed);
    EXPECT_EQ(source.workingDate, store::dayNumber(QDate(2025, 1, 31)));
    const store::ProjectHeader made = store::readHeader(copy, f.app.today);
    EXPECT_EQ(made.setupState, 3);
    EXPECT_EQ(made.title, QString());
    EXPECT_EQ(made.projectCode, QStringLiteral("*400000"));
    EXPECT_EQ(f.list().names, (QStringList { QStringLiteral("Copy"), QStringLiteral("Src") }));

    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    const store::ProjectHeader header = store::readHeader(copy, f.app.today);
    EXPECT_EQ(header.title, QStringLiteral("NEW LTD"));
    EXPECT_EQ(header.projectCode, QStringLiteral("NEW"));

    using namespace store::VoucherField;
    const std::vector<Row> vouchers = readTable(copy + QStringLiteral("KyoVou.dbf"));
    ASSERT_EQ(vouchers.size(), 1u);
    const Row& v = vouchers[0];
    EXPECT_EQ(v[VOUNUM].toString(), QStringLiteral("00001"));
    EXPECT_DOUBLE_EQ(v[VOUAMT].toDouble(), 40.0 + 110.0);
    EXPECT_EQ(v[VOUA0D].toString().trimmed(), QStringLiteral("100000"));
    EXPECT_EQ(v[VOUA0C].toString().trimmed(), QStringLiteral("400000"));
    for (int field = VOUA1D; field <= VOUA4C; ++field)
        EXPECT_EQ(v[static_cast<size_t>(field)].toString().trimmed(), QStringLiteral("000000"));
    EXPECT_EQ(v[VOUDAT].toDate(), QDate(2025, 1, 1));
    EXPECT_EQ(v[VOUVAL].toDate(), QDate(2025, 1, 1));
    EXPECT_EQ(v[VOUWHO].toString().trimmed(), QStringLiteral("Auto ..."));
    EXPECT_TRUE(readTable(copy + QStringLiteral("KyoVob.dbf")).empty());

    using namespace store::AccountField;
    const auto accounts = rowsBy(copy + QStringLiteral("KyoAcc.dbf"), ACCCOD);
    EXPECT_DOUBLE_EQ(accounts.at(QStringLiteral("100000:0"))[ACCBAL].toDouble(), -150.0);
    EXPECT_DOUBLE_EQ(accounts.at(QStringLiteral("600000:0"))[ACCBAL].toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(accounts.at(QStringLiteral("100000:1"))[ACCBAL].toDouble(), -150.0);
    for (const auto& [key, row] : accounts)
        EXPECT_EQ(row[ACCPER].toDouble(), 0.0) << key.toStdString();
    // the source's own accounts keep what they held
    EXPECT_EQ(rowsBy(f.source + QStringLiteral("KyoAcc.dbf"), ACCCOD).at(QStringLiteral("100000:0"))[ACCBAL].toDouble(), 0.0);

    // every currency of the source starts again at rate 1 on the starting date, the reference first
    const std::vector<Row> currencies = readTable(copy + QStringLiteral("KyoCur.dbf"));
    ASSERT_EQ(currencies.size(), sourceCurrencies.size());
    for (size_t i = 0; i < currencies.size(); ++i) {
        EXPECT_EQ(currencies[i][0].toString().trimmed(), sourceCurrencies[i].first);
        EXPECT_EQ(currencies[i][2].toDate(), QDate(2025, 1, 1));
        EXPECT_EQ(currencies[i][3].toDouble(), 1.0);
    }
    f.session->CloseProject();
    const store::ProjectCheckResult check = store::checkProject(copy, f.app.programFolder, false);
    EXPECT_TRUE(check.sound) << check.lines.join(QLatin1Char('|')).toStdString();
}

TEST(NewProject, CopyOfTheSampleProjectPassesTheCheckAndOpensWithALogin)
{
    NewProjectFixture f;
    const QString demo = f.folder("Demo");
    sample::SampleOptions options;
    options.vouchers = 300;
    options.userName = QStringLiteral("ANNA");
    options.password = QStringLiteral("secret");
    sample::writeSampleProject(demo, options);
    QFile ini(f.app.settingsFile);
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QByteArray("Demo=") + demo.toUtf8() + "\r\n");
    ini.close();
    f.app.projectName = QStringLiteral("Demo");
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.app.userLevel, 5);

    NewProject& n = *f.logic;
    n.start(NewProject::Describe);
    ASSERT_FALSE(n.accounts.isEmpty());
    n.description = QStringLiteral("DemoCopy");
    n.folder = f.folder("DemoCopy");
    ASSERT_EQ(n.accept(), Outcome::Next) << n.error().toStdString();
    n.toggleBalances(true);
    n.account = 0;
    ASSERT_EQ(n.accept(), Outcome::CloseWithOk) << n.error().toStdString();
    const QString copy = f.folder("DemoCopy");
    f.app.userLevel = 0;
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.completions, 1);
    EXPECT_EQ(f.app.userLevel, 5); // the first user, defined and logged in
    // one opening voucher for each series-0 transfer account the period left with an amount
    int transfers = 0;
    for (const Row& r : readTable(demo + QStringLiteral("KyoAcc.dbf")))
        transfers += r[store::AccountField::ACCSER].toString() == QLatin1String("0")
            && r[store::AccountField::ACCTYP].toString() == QLatin1String("T");
    const std::vector<Row> vouchers = readTable(copy + QStringLiteral("KyoVou.dbf"));
    EXPECT_GT(vouchers.size(), 0u);
    EXPECT_LE(static_cast<int>(vouchers.size()), transfers);
    f.session->CloseProject();
    const store::ProjectCheckResult check = store::checkProject(copy, f.app.programFolder, false);
    EXPECT_TRUE(check.sound) << check.lines.join(QLatin1Char('|')).toStdString();
    const store::ProjectCheckResult source = store::checkProject(demo, f.app.programFolder, false);
    EXPECT_TRUE(source.sound) << source.lines.join(QLatin1Char('|')).toStdString();
}

TEST(NewProject, FailedCopyRemovesWhatItWrote)
{
    NewProjectFixture f;
    ASSERT_TRUE(f.openSource());
    QFile::remove(f.source + QStringLiteral("KyoPre.dbf"));
    NewProject& n = *f.logic;
    n.start(NewProject::Describe);
    n.description = QStringLiteral("Copy");
    n.folder = f.folder("Copy");
    ASSERT_EQ(n.accept(), Outcome::Next);
    EXPECT_EQ(n.accept(), Outcome::Stay);
    EXPECT_EQ(n.error(), QStringLiteral("Error copying ") + f.source + QStringLiteral("KyoPre.dbf"));
    EXPECT_EQ(QDir(f.folder("Copy")).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(f.list().names, QStringList { QStringLiteral("Src") });
    // the open project is untouched and still open
    EXPECT_TRUE(f.session->isOpen());
    EXPECT_FALSE(store::readHeader(f.source, f.app.today).closed);
}

TEST(NewProject, OpeningWithoutTheCompletionStepFails)
{
    NewProjectFixture f;
    const QString folder = f.folder("Bare");
    newproject::MakeJob job;
    job.folder = folder;
    QDir().mkpath(folder);
    job.sourceFolder = job.programFolder = f.app.programFolder;
    job.header = store::readHeader(f.app.programFolder, f.app.today);
    job.settingsFile = f.app.settingsFile;
    job.name = QStringLiteral("Bare");
    ASSERT_EQ(newproject::makeProject(job), newproject::MakeOutcome::Made);
    f.session->hooks.completeNewProject = nullptr;
    f.app.projectName = QStringLiteral("Bare");
    f.app.userLevel = 14;
    f.dialogs.acceptPlainBoxes(true);
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_EQ(f.dialogs.messageTexts(),
        QStringList { QStringLiteral("This new project is not complete yet: open it once in the program to complete it.") });
    EXPECT_EQ(store::readHeader(folder, f.app.today).setupState, 3);
}

// The copy's opening balances come from the calculation the program runs for
// a period: the open project's rates at each voucher's value date, and its
// series counts (a series holding a single account is left out).
TEST(NewProject, CopyConvertsBalancesAtTheProjectsRatesThroughThePeriodsJob)
{
    NewProjectFixture f;
    using namespace store::VoucherField;
    // the vouchers in dollars: 0.80 euro a dollar in December, 0.90 from January
    writeTable(f.source + QStringLiteral("KyoCur.dbf"), store::currencyLayout(),
        { { QStringLiteral("EUR"), 2, QDate(2020, 1, 1), 1.0 }, { QStringLiteral("USD"), 2, QDate(2020, 1, 1), 0.80 },
            { QStringLiteral("USD"), 2, QDate(2025, 1, 1), 0.90 } });
    auto inDollars = [](Row row) {
        row[VOUCUR] = QStringLiteral("USD");
        row[VOUA2D] = QStringLiteral("200000");
        return row;
    };
    writeTable(f.source + QStringLiteral("KyoVob.dbf"), store::voucherLayout(),
        { inDollars(CopySource::voucher(1, QDate(2024, 12, 5), 40.0)) });
    writeTable(f.source + QStringLiteral("KyoVou.dbf"), store::voucherLayout(),
        { inDollars(CopySource::voucher(2, QDate(2025, 1, 7), 110.0)) });
    // series 2 holds one account only
    writeAccounts(f.source + QStringLiteral("KyoAcc.dbf"),
        { { "0", "S", "000000", "" }, { "0", "T", "100000", "", "Bank", "EUR" }, { "0", "T", "110000", "" },
            { "0", "I", "400000", "", "Sales" }, { "0", "I", "410000", "", "Other income" }, { "0", "E", "600000", "" },
            { "1", "S", "000000", "" }, { "1", "T", "100000", "" }, { "2", "T", "200000", "" } });
    ASSERT_TRUE(f.openSource());
    ASSERT_EQ(f.dm->state.seriesCount[2], 0);

    periods::PeriodStepper stepper({ f.app, *f.dm, *f.session, f.dialogs, *f.currencies, f.balances });
    newproject::NewProjectContext context { f.app, *f.session, f.dialogs, f.tones, stepper, f.balances };
    NewProject n(context);
    n.start(NewProject::Describe);
    n.description = QStringLiteral("Copy");
    n.folder = f.folder("Copy");
    ASSERT_EQ(n.accept(), Outcome::Next) << n.error().toStdString();
    n.toggleClose(true);
    n.toggleBalances(true);
    n.account = 0;
    ASSERT_EQ(n.accept(), Outcome::CloseWithOk) << n.error().toStdString();

    // the first opening completes the copy: the balances carried, one opening voucher
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    f.session->CloseProject();
    // 40 dollars at 0.80 and 110 at 0.90, in the euro accounts
    const double euros = 40.0 * 0.80 + 110.0 * 0.90;
    const QString copy = f.folder("Copy");
    using namespace store::AccountField;
    const auto accounts = rowsBy(copy + QStringLiteral("KyoAcc.dbf"), ACCCOD);
    EXPECT_NEAR(accounts.at(QStringLiteral("100000:0"))[ACCBAL].toDouble(), -euros, 1e-9);
    EXPECT_NEAR(accounts.at(QStringLiteral("600000:0"))[ACCBAL].toDouble(), euros, 1e-9);
    EXPECT_NEAR(accounts.at(QStringLiteral("100000:1"))[ACCBAL].toDouble(), -euros, 1e-9);
    EXPECT_EQ(accounts.at(QStringLiteral("200000:2"))[ACCBAL].toDouble(), 0.0); // its series is left out
    const std::vector<Row> vouchers = readTable(copy + QStringLiteral("KyoVou.dbf"));
    ASSERT_EQ(vouchers.size(), 1u);
    EXPECT_NEAR(vouchers[0][VOUAMT].toDouble(), euros, 1e-9);
}

// Cancel at each step of making a copy with balances (the tables copied one
// by one, then the calculation): the open project, the projects list and
// the new folder are byte for byte as before, and the window stays on its
// step; a stop after the calculation comes too late and the copy is made.
TEST(NewProject, CancelAtAnyStepLeavesEverythingAsItWas)
{
    const auto copyWithBalances = [](NewProjectFixture& f) {
        NewProject& n = *f.logic;
        n.start(NewProject::Describe);
        n.description = QStringLiteral("Copy");
        n.folder = f.folder("Copy");
        EXPECT_EQ(n.accept(), Outcome::Next) << n.error().toStdString();
        n.toggleClose(true);
        n.toggleBalances(true);
        n.account = 0;
        return n.accept();
    };
    int steps = 0;
    {
        NewProjectFixture f;
        ASSERT_TRUE(f.openSource());
        ASSERT_EQ(copyWithBalances(f), Outcome::CloseWithOk) << f.logic->error().toStdString();
        EXPECT_EQ(f.dialogs.jobs().titles().last(), QStringLiteral("New Project"));
        steps = f.dialogs.jobs().steps();
        ASSERT_GE(steps, 8); // seven tables, then the calculation
    }
    for (const int step : { 1, 4, 7, 8, steps - 1, steps }) {
        SCOPED_TRACE(step);
        NewProjectFixture f;
        ASSERT_TRUE(f.openSource());
        const QStringList source = folderSnapshot(f.source);
        const QByteArray list = readFile(f.app.settingsFile);
        const QString copy = f.folder("Copy");
        f.dialogs.jobs().stopAtStep(step);
        const Outcome outcome = copyWithBalances(f);
        if (f.dialogs.jobs().outcome().finished() && outcome == Outcome::CloseWithOk) {
            EXPECT_GT(step, 7);
            EXPECT_TRUE(store::readHeader(f.source, f.app.today).closed);
            continue;
        }
        EXPECT_EQ(outcome, Outcome::Stay);
        EXPECT_TRUE(f.logic->error().isEmpty()) << f.logic->error().toStdString();
        EXPECT_TRUE(f.session->isOpen());
        EXPECT_FALSE(f.session->header.closed);
        EXPECT_EQ(folderSnapshot(f.source), source);
        EXPECT_EQ(readFile(f.app.settingsFile), list);
        EXPECT_TRUE(!QFileInfo::exists(copy) || folderSnapshot(copy).isEmpty()) << folderSnapshot(copy).join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
} // namespace kyo::test
