#include "RunFixture.h"
#include "support/GuiApplication.h"

#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "reportengine/Expression.h"
#include "reports/PredefinedReports.h"
#include "reports/ReportBuilders.h"
#include "store/ScratchTables.h"


using namespace kyo;
namespace PredefinedReports = kyo::reports::PredefinedReports;
using kyo::reports::PredefinedReports::listed;
using kyo::reports::PredefinedReports::remove;
using kyo::reports::PredefinedReports::save;
using kyo::test::RunFixture;

namespace {

void gui()
{
    kyo::test::guiApplication();
}

QString def(const char* head, const QString& tail = {})
{
    return QString::fromLatin1(head) + tail;
}

TEST(PeriodText, DateKindsAndUserFormat)
{
    RunFixture f(10);
    f.app.dateFormats = app::deriveDateFormats(QStringLiteral("dd-mm-yyyy"));
    f.definition = def("V00000000EURST01-01-0531-03-05A ");
    EXPECT_EQ(f.run->PeriodText(), QStringLiteral("over period 01-01-2005 to 31-03-2005"));
    f.definition.period.kind = QLatin1Char('V');
    EXPECT_EQ(f.run->PeriodText(), QStringLiteral("over period 01-01-2005 to 31-03-2005 Val"));
    f.definition.period.kind = QLatin1Char('C');
    EXPECT_EQ(f.run->PeriodText(), QStringLiteral("over period ") + f.session->period.name);
}

TEST(PageCountExpr, PrintsPageOfTotal)
{
    const QString text = reports::ReportRun::PageCountExpr(5);
    EXPECT_TRUE(text.endsWith(QStringLiteral(" / 5'"))) << text.toStdString();
    reportengine::ExpressionContext ctx;
    ctx.pageNumber = 2;
    EXPECT_EQ(reportengine::Expression::parse(text).evaluate(ctx).toString(), QStringLiteral("Page 2 / 5"));
}

TEST(PredefinedStore, LongDefinitionTakesRowsAndComesBackWhole)
{
    RunFixture f(10);
    // ends in a blank at character 200: the table trims it, the join keeps it
    const QString longDef = def("S00000000EURST01-01-0531-03-05K ").leftJustified(199, QLatin1Char('x'))
        + QLatin1Char(' ') + QString(40, QLatin1Char('y'));
    ASSERT_EQ(longDef.size(), 240);
    save(f.dm->TblPre, QLatin1Char('K'), QStringLiteral("Long one"), longDef);
    save(f.dm->TblPre, QLatin1Char('M'), QStringLiteral("Short"), def("B00000000EURST01-01-0531-03-05M "));
    EXPECT_EQ(PredefinedReports::definition(f.dm->TblPre, QLatin1Char('K')).value_or(QString()), longDef);

    // the rows as stored: K with 200 characters, k with the other 40
    engine::Query q;
    q.setFolder(f.demo);
    q.setSql(QStringLiteral("SELECT PRELET, PRERPT FROM KyoPre"));
    q.open();
    QStringList keys;
    for (q.first(); !q.eof(); q.next()) {
        const QString key = q.field(u"PRELET").asString();
        keys << key;
        if (key == QLatin1String("k")) {
            EXPECT_EQ(q.field(u"PRERPT").asString(), QString(40, QLatin1Char('y')));
        }
    }
    q.close();
    EXPECT_TRUE(keys.contains(QStringLiteral("K")) && keys.contains(QStringLiteral("k")));

    QStringList shown;
    for (const auto& e : listed(f.dm->TblPre))
        shown << QString(e.letter);
    EXPECT_FALSE(shown.contains(QStringLiteral("k")));
    EXPECT_TRUE(shown.contains(QStringLiteral("K")) && shown.contains(QStringLiteral("M")));

    // deleting leaves the continuation row until K is saved again
    auto continuationRows = [&] {
        engine::Query count;
        count.setFolder(f.demo);
        count.setSql(QStringLiteral("SELECT PRELET FROM KyoPre WHERE PRELET = 'k'"));
        count.open();
        const int n = count.recordCount();
        count.close();
        return n;
    };
    EXPECT_TRUE(remove(f.dm->TblPre, QLatin1Char('K')));
    EXPECT_FALSE(PredefinedReports::definition(f.dm->TblPre, QLatin1Char('K')).has_value());
    EXPECT_EQ(continuationRows(), 1);
    save(f.dm->TblPre, QLatin1Char('K'), QStringLiteral("Again"), def("B00000000EURST01-01-0531-03-05K "));
    EXPECT_EQ(continuationRows(), 0);
}

// A builder that records each definition it is given.
struct Recorder {
    std::vector<QString> ran;
    void install(test::RunFixture& f, const QString& families)
    {
        reports::ReportBuilders builders;
        for (QChar c : families)
            builders[c] = [this](reports::ReportRun& r) { ran.push_back(r.def().stored()); };
        f.makeRun(std::move(builders));
    }
};

TEST(Batch, RunsUpperCaseKeysWithTheBatchPeriod)
{
    RunFixture f(10);
    Recorder rec;
    rec.install(f, QStringLiteral("VBS"));
    save(f.dm->TblPre, QLatin1Char('B'), QStringLiteral("Books"), def("B00000000EURSC01-01-0101-02-01B x"));
    save(f.dm->TblPre, QLatin1Char('A'), QStringLiteral("Upper"), def("S00000000EURSC01-01-0101-02-01A "));
    f.definition = def("P1000000EUR SV01-01-0531-03-05  aBc");
    f.run->RunReport();
    ASSERT_EQ(rec.ran.size(), 1u);
    EXPECT_EQ(rec.ran[0], QStringLiteral("B00000000EURSV01-01-0531-03-05B x"));
    EXPECT_TRUE(f.dialogShown.empty()); // automatic
    EXPECT_EQ(f.definition.stored(), rec.ran[0]);  // the last definition run
}

TEST(Batch, ManualShowsTheWindowAndCancelEndsTheBatch)
{
    RunFixture f(10);
    Recorder rec;
    rec.install(f, QStringLiteral("BS"));
    save(f.dm->TblPre, QLatin1Char('B'), QStringLiteral("Books"), def("B00000000EURSC01-01-0101-02-01B "));
    save(f.dm->TblPre, QLatin1Char('S'), QStringLiteral("Summary"), def("S00000000EURSC01-01-0101-02-01S "));
    // a nested batch runs without the window even in a manual batch
    save(f.dm->TblPre, QLatin1Char('N'), QStringLiteral("Nested"), def("P1000000EUR SC01-01-0101-02-01N S"));
    f.definition = def("P0000000EUR ST01-01-0531-03-05  NBS");
    f.dialogAnswers = { true, false };
    f.run->RunReport();
    // N runs S automatically (its own flag); B through the window; S is cancelled
    ASSERT_EQ(rec.ran.size(), 2u);
    EXPECT_TRUE(rec.ran[0].startsWith(QLatin1Char('S')));
    EXPECT_TRUE(rec.ran[1].startsWith(QLatin1Char('B')));
    ASSERT_EQ(f.dialogShown.size(), 2u);
    EXPECT_TRUE(f.dialogShown[0].startsWith(QStringLiteral("B00000000EURST01-01-0531-03-05")));
}

TEST(Batch, ABatchLeadingBackToItselfIsSkippedNotRunForEver)
{
    RunFixture f(10);
    Recorder rec;
    rec.install(f, QStringLiteral("S"));
    save(f.dm->TblPre, QLatin1Char('S'), QStringLiteral("Summary"), def("S00000000EURSC01-01-0101-02-01S "));
    save(f.dm->TblPre, QLatin1Char('X'), QStringLiteral("X"), def("P1000000EUR SC01-01-0101-02-01X SY"));
    save(f.dm->TblPre, QLatin1Char('Y'), QStringLiteral("Y"), def("P1000000EUR SC01-01-0101-02-01Y X"));
    f.dialogs.acceptPlainBoxes(true);
    f.definition = def("P1000000EUR SC01-01-0101-02-01X SY");
    f.run->RunReport();
    EXPECT_EQ(rec.ran.size(), 1u);
    EXPECT_TRUE(f.dialogs.messageTexts().join(QLatin1Char('|')).contains(QStringLiteral("leads back")));
}

TEST(Batch, LongStoredDefinitionRunsWhole)
{
    RunFixture f(10);
    Recorder rec;
    rec.install(f, QStringLiteral("V"));
    const QString longDef = def("V00000000EURSC01-01-0101-02-01L ") + QString(250, QLatin1Char('a'));
    save(f.dm->TblPre, QLatin1Char('L'), QStringLiteral("Long"), longDef);
    f.definition = def("P1000000EUR SC01-01-0101-02-01  L");
    f.run->RunReport();
    ASSERT_EQ(rec.ran.size(), 1u);
    EXPECT_EQ(rec.ran[0].size(), longDef.size());
}

TEST(Batch, UnusableEntryIsSkippedAndItsDescriptionCleared)
{
    RunFixture f(10);
    save(f.dm->TblPre, QLatin1Char('J'), QStringLiteral("Junk"), QStringLiteral("Zshort"));
    f.definition = def("P1000000EUR SC01-01-0101-02-01  J");
    f.run->RunReport();
    EXPECT_EQ(reports::PredefinedReports::description(f.dm->TblPre, QLatin1Char('J')), QString());
}

TEST(RunReport, FamilyWithoutBuilderSaysSoAndEngineErrorResetsTheAccounts)
{
    gui();
    RunFixture f(10);
    f.dialogs.acceptPlainBoxes(true);
    f.definition = def("C00000000EURSC01-01-0101-02-01  ");
    f.run->RunReport();
    EXPECT_TRUE(f.run->failure().contains(QStringLiteral("not available yet")));

    // a builder that moves the accounts cursor to a scratch copy and fails
    f.makeRun({ { QLatin1Char('S'), [&](reports::ReportRun& r) {
        store::copyToScratch(f.demo + QStringLiteral("KyoAcc.dbf"), f.demo, QStringLiteral("Nix2.dbf"));
        engine::Table& acc = r.context().dm.TblAcc;
        acc.close();
        acc.setFileName(QStringLiteral("Nix2.dbf"));
        acc.open();
        engine::Query q;
        q.setFolder(f.demo);
        q.setSql(QStringLiteral("SELECT * FROM NoSuchTable"));
        q.open();
    } } });
    f.definition = def("S00000000EURSC01-01-0101-02-01  ");
    f.run->RunReport();
    EXPECT_EQ(f.dm->TblAcc.fileName(), QStringLiteral("KyoAcc.dbf"));
    EXPECT_TRUE(f.dm->TblAcc.isOpen());
    EXPECT_TRUE(f.dm->TblAcc.filter().isEmpty());
}

TEST(FlatRun, PeriodVouchersFillTheLayoutAndReachTheOutputCounted)
{
    gui();
    RunFixture f(400);
    // independent count of the period's vouchers over both tables
    const QDate from(2025, 1, 1);
    const QDate until(2025, 6, 30);
    int expected = 0;
    for (const char* name : { "KyoVob.dbf", "KyoVou.dbf" }) {
        engine::Table t;
        t.setFolder(f.demo);
        t.setFileName(QString::fromLatin1(name));
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            const QDate d = t.field(u"VOUDAT").asDate();
            expected += d >= from && d <= until;
        }
    }
    ASSERT_GT(expected, 0);

    f.makeRun({ { QLatin1Char('V'), [&](reports::ReportRun& r) {
        store::copyTemplateToScratch(f.app.programFolder, QStringLiteral("KyoVou.dbf"), f.demo, QStringLiteral("Nix1.dbf"));
        r.FillPeriodVouchers({});
        store::copyTemplateToScratch(f.app.programFolder, QStringLiteral("KyoV1u.dbf"), f.demo, QStringLiteral("Nix3.dbf"));
        engine::Table& out = r.flat().table();
        out.close();
        out.setFolder(f.demo);
        out.setFileName(QStringLiteral("Nix3.dbf"));
        out.open();
        engine::Table period;
        period.setFolder(f.demo);
        period.setFileName(QStringLiteral("Nix1.dbf"));
        period.open();
        for (period.first(); !period.eof(); period.next()) {
            r.row()[0] = period.field(u"VOUNUM").value();
            r.row()[3] = period.field(u"VOUAMT").value();
            r.AppendRow();
        }
        r.flat().placeColumns(QStringLiteral("0003"), QStringLiteral("060100"));
        r.SetFlatHeader(QStringLiteral("Test"), QString());
        r.flat().report().control(QStringLiteral("QLin01")).width = 837;
        r.ShowFlatReport();
    } } });
    f.definition = def("V00000000EURST01-01-2530-06-25  ad");
    f.run->setOutputMode(2);
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u) << f.run->failure().toStdString();
    EXPECT_EQ(f.output.deliveries[0].caption, QStringLiteral("Preview : Vouchers"));
    EXPECT_EQ(f.output.deliveries[0].mode, 2);
    const int perPage = int(((210.0 - 25.4) / 25.4 * 115.2 - 94) / 14);
    EXPECT_GE(f.output.deliveries[0].pages, (expected + perPage - 1) / perPage);
    // the output table held one line per voucher of the period
    engine::Table out;
    out.setFolder(f.demo);
    out.setFileName(QStringLiteral("Nix3.dbf"));
    out.open();
    EXPECT_EQ(out.recordCount(), expected);
    EXPECT_FALSE(f.run->flat().table().isOpen());
}

} // namespace

#include "core/CommandRouter.h"
#include "core/CommandTable.h"

namespace {

// The report commands reshape the definition the opening reset and the run
// reads: the project session's; without the reports there is none to run.
TEST(ReportCommands, ReachTheSessionsDefinition)
{
    RunFixture f(10);
    app::ShellHooks hooks;
    QString seenByRun;
    hooks.reportCommand = [&f](int tag) { return f.session->reportDefinition.applyReportCommand(tag); };
    hooks.reportRun = [&] { seenByRun = f.session->reportDefinition.stored(); };
    app::CommandRouter router(f.app, f.dialogs, hooks);
    f.session->reportDefinition
        = definition::ReportDefinition::fromStored(QStringLiteral("V0@@00000EURST01-01-2431-12-24A ad\\vh/VOUAMT > 5"));
    ASSERT_TRUE(router.route(*app::findCommand(QStringLiteral("MnRptBEx2"))));
    // the family changes: positions 2 to 31 stay, the voucher fields and filter go
    EXPECT_EQ(f.session->reportDefinition.stored(), QStringLiteral("B0@@00002EURST01-01-2431-12-24 "));
    EXPECT_EQ(seenByRun, f.session->reportDefinition.stored());

    app::ShellHooks none;
    none.reportRun = [&] { seenByRun.clear(); };
    app::CommandRouter without(f.app, f.dialogs, none);
    f.dialogs.acceptPlainBoxes(true);
    ASSERT_TRUE(without.route(*app::findCommand(QStringLiteral("MnRptVou"))));
    EXPECT_FALSE(seenByRun.isEmpty());
    EXPECT_TRUE(f.dialogs.messageTexts().contains(QStringLiteral("This function is not available yet.")));
}

} // namespace

// The services a run is given at construction are the ones its builders
// reach: the balance calculation, the currencies and the definition window.
namespace {

// A builder that asks the run's balance service for one calculation, as
// the summary and books builders do, and notes what came back.
struct BalanceAsker {
    std::vector<periods::BalanceOutcome> outcomes;
    reports::ReportBuilders builders()
    {
        return { { QLatin1Char('L'), [this](reports::ReportRun& r) {
                      periods::BalanceJob job;
                      job.select(r.def());
                      job.currencyCount = r.currencyCount();
                      outcomes.push_back(periods::BalanceOutcome(r.calculateBalances(job).outcome));
                  } } };
    }
};

} // namespace

TEST(RunServices, TheRunAsksItsBalanceServiceAndReportsWhatItHasNotShown)
{
    struct Case {
        const char* name;
        bool serviceShowsErrors;
        QString error;
        bool failureExpected;
    };
    const Case cases[] = {
        { "completed", false, {}, false },
        { "cancelled by the user", true, {}, false },
        { "failed in the progress window, which has said so", true, QStringLiteral("disk full"), false },
        { "failed unseen: the run ends with the error", false, QStringLiteral("disk full"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f(10);
        f.dialogs.acceptPlainBoxes(true);
        BalanceAsker asker;
        f.makeRun(asker.builders());
        f.balances.shows = c.serviceShowsErrors;
        const bool completes = QLatin1String(c.name) == QLatin1String("completed");
        f.balances.answer = [&](const periods::BalanceJob&) {
            periods::BalanceResult r;
            r.outcome = completes ? periods::Completed : periods::Cancelled;
            r.error = c.error;
            return r;
        };
        f.definition = def("L00000000EURSC01-01-0101-02-01  ");
        f.run->RunReport();
        ASSERT_EQ(f.balances.jobs.size(), 1u);
        EXPECT_EQ(f.balances.jobs[0].currency, QStringLiteral("EUR"));
        // no currencies given: the project counts as having one
        EXPECT_EQ(f.balances.jobs[0].currencyCount, 1);
        if (c.failureExpected) {
            EXPECT_TRUE(asker.outcomes.empty()); // the run ended inside the builder
            EXPECT_TRUE(f.run->failure().contains(c.error)) << f.run->failure().toStdString();
            EXPECT_TRUE(f.dialogs.messageTexts().join(QLatin1Char('|')).contains(c.error));
        } else {
            ASSERT_EQ(asker.outcomes.size(), 1u);
            EXPECT_EQ(asker.outcomes[0], completes ? periods::Completed : periods::Cancelled);
            EXPECT_TRUE(f.run->failure().isEmpty()) << f.run->failure().toStdString();
            EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
        }
    }
}

TEST(RunServices, TheSummaryBuilderCalculatesThroughTheServiceWithTheGivenCurrencies)
{
    gui();
    RunFixture f(40);
    f.dialogs.acceptPlainBoxes(true);
    currency::Currencies currencies { f.dm->TblCur, f.session->header.currency };
    currencies.LoadCurList();
    ASSERT_GT(currencies.CurCount(), 1);
    f.makeRun(reports::reportBuilders(), nullptr, &currencies);
    // what the calculation is asked with, read while it runs
    std::vector<std::vector<double>> rates; // per calculation, per currency
    f.balances.answer = [&](const periods::BalanceJob& job) {
        EXPECT_EQ(job.currencyCount, currencies.CurCount());
        rates.emplace_back();
        if (job.rate)
            for (const currency::CurrencyEntry& e : currencies.CurList)
                rates.back().push_back(job.rate(e.code, QDate(2025, 6, 1)));
        return periods::calculateBalances(job);
    };
    // balances of every type to level 9, converted to EUR, over 2025
    f.definition = def("L10011199EURCT01-01-2531-12-25K  ");
    f.run->RunReport();
    ASSERT_FALSE(f.balances.jobs.empty()) << f.run->failure().toStdString();
    std::vector<double> expected;
    for (const currency::CurrencyEntry& e : currencies.CurList)
        expected.push_back(currencies.CurRate(e.code, QDate(2025, 6, 1)));
    ASSERT_EQ(rates.size(), f.balances.jobs.size());
    for (const std::vector<double>& asked : rates)
        EXPECT_EQ(asked, expected);
    EXPECT_EQ(f.output.deliveries.size(), 1u) << f.run->failure().toStdString();
}

TEST(RunServices, StartReportAsksTheDefinitionWindowAndRunsOnlyOnOk)
{
    RunFixture f(10);
    BalanceAsker asker;
    f.makeRun(asker.builders());
    f.balances.answer = [](const periods::BalanceJob&) {
        periods::BalanceResult r;
        r.outcome = periods::Completed;
        return r;
    };
    f.definition = def("L00000000EURSC01-01-0101-02-01  ");
    f.dialogAnswers = { false, true };
    f.run->StartReport();
    EXPECT_EQ(f.dialogShown.size(), 1u);
    EXPECT_TRUE(f.balances.jobs.empty());
    f.run->StartReport();
    EXPECT_EQ(f.dialogShown.size(), 2u);
    EXPECT_EQ(f.balances.jobs.size(), 1u);
}
