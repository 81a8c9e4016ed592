#include "SummaryFixture.h"
#include "periods/BalanceRun.h"
#include "reportengine/FlatFixture.h"

#include "reportengine/DisplayMask.h"

#include "engine/Query.h"
#include "reportengine/Expression.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SpreadsheetExport.h"
#include "store/ScratchTables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <set>

using namespace kyo;
using kyo::test::KnownAccount;
using kyo::test::SummaryFixture;
using kyo::test::SummaryLine;
using kyo::test::units;

namespace {

const QDate kFrom(2024, 7, 1);
const QDate kUntil(2025, 2, 15);

QString definitionOf(QChar family, bool skip, const char* types, QChar level, const char* currency, QChar mode,
    const QString& selection = QStringLiteral(" "), QChar expenseSeries = QLatin1Char('0'), QChar expenseLevel = QLatin1Char('9'))
{
    return QString(family) + (skip ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('0') + expenseSeries
        + QLatin1String(types) + level + expenseLevel + QLatin1String(currency) + mode + QLatin1Char('T')
        + definition::StoredDate(kFrom).stored() + definition::StoredDate(kUntil).stored()
        + QStringLiteral("K ") + selection;
}

// The lines before the first rule: one per grouped account.
std::vector<SummaryLine> accountLines(const std::vector<SummaryLine>& lines)
{
    std::vector<SummaryLine> out;
    for (const auto& l : lines) {
        if (l.code.startsWith(QLatin1String("{*Lin")))
            break;
        if (!l.code.startsWith(QLatin1String("{*")))
            out.push_back(l);
    }
    return out;
}

// The lines between the two rules: one total per currency.
std::vector<SummaryLine> totalLines(const std::vector<SummaryLine>& lines)
{
    std::vector<SummaryLine> out;
    int rules = 0;
    for (const auto& l : lines) {
        if (l.code.startsWith(QLatin1String("{*Lin"))) {
            ++rules;
            continue;
        }
        if (rules == 1)
            out.push_back(l);
    }
    return out;
}

struct FigureCase {
    char family;
    char mode;
    char level;
    const char* types;
    bool skip;
    bool reverse;
};

std::ostream& operator<<(std::ostream& os, const FigureCase& c)
{
    return os << c.family << " mode " << c.mode << " level " << c.level << " types " << c.types
              << (c.skip ? " skip" : "") << (c.reverse ? " reversed" : "");
}

class SummaryFigures : public ::testing::TestWithParam<FigureCase> {};

// Every line and every total of the report equals what the test computes
// from the vouchers themselves: opening balance (before From), movement
// (From..Until), budget, per account, rolled up by the tree, signs and
// columns by family.
TEST_P(SummaryFigures, EqualAComputationFromTheVouchers)
{
    const FigureCase c = GetParam();
    SummaryFixture f;
    if (c.reverse)
        f.session->header.preferences = QStringLiteral("TNLXMa");
    const QString target = QStringLiteral("EUR");
    const QChar family = QLatin1Char(c.family);
    const QChar mode = QLatin1Char(c.mode);
    f.definition = definitionOf(family, c.skip, c.types, QLatin1Char(c.level), "EUR", mode);
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    const auto lines = f.lines();

    // the accounts of the series and types
    const definition::ReportDefinition& d = f.definition;
    std::vector<KnownAccount> all = f.accounts();
    std::map<QString, KnownAccount> byCode;
    std::map<QString, QString> currencyOf;
    for (const auto& a : all) {
        if (a.series != QLatin1Char('0'))
            continue;
        byCode[a.code] = a;
        if (d.includesType(a.type))
            currencyOf[a.code] = mode == QLatin1Char('A') ? a.currency : target;
    }
    auto convert = [&](const QString& voucherCurrency, const QString& accountCurrency, QDate value) -> long double {
        if (mode == QLatin1Char('S'))
            return voucherCurrency == target ? 1.0L : -1.0L;
        if (voucherCurrency == accountCurrency)
            return 1.0L;
        return static_cast<long double>(f.currencies.CurRate(voucherCurrency, value))
            / f.currencies.CurRate(accountCurrency, value);
    };
    const auto opening = f.movement(0, kFrom.addDays(-10000), kFrom.addDays(-1), false, currencyOf, convert);
    const auto period = f.movement(0, kFrom, kUntil, false, currencyOf, convert);
    const QDate budgetDate = store::dateOfDayNumber(f.session->header.budgetRateDate);

    struct Sum {
        long double per = 0, bal = 0, bud = 0;
        QChar type;
        QString currency;
    };
    std::map<QString, Sum> groups;
    const int level = QChar(QLatin1Char(c.level)).digitValue();
    for (const auto& [code, currency] : currencyOf) {
        const KnownAccount& a = byCode[code];
        const double per = units(period.count(code) ? period.at(code) : 0);
        const double bal = units(opening.count(code) ? opening.at(code) : 0);
        double bud = a.budget;
        if (mode != QLatin1Char('A') && a.currency != target)
            bud = bud * f.currencies.CurRate(a.currency, budgetDate) / f.currencies.CurRate(target, budgetDate);
        const bool budgets = family != QLatin1Char('O');
        if (c.skip && per == 0 && bal == 0 && (!budgets || bud == 0))
            continue;
        QString at = code;
        while (byCode[at].level > level)
            at = byCode[at].sub;
        Sum& s = groups[at];
        s.per += per;
        s.bal += bal;
        s.bud += bud;
        s.type = a.type;
        s.currency = currency;
    }

    const auto printed = accountLines(lines);
    QStringList printedCodes, expectedCodes;
    for (const auto& l : printed)
        printedCodes << l.code;
    for (const auto& g : groups)
        expectedCodes << g.first;
    ASSERT_EQ(printedCodes, expectedCodes);
    std::map<QString, std::array<long double, 3>> totals;
    const bool incomeOnly = QLatin1String(c.types) == QLatin1String("100");
    std::size_t i = 0;
    for (const auto& [code, s] : groups) {
        const SummaryLine& l = printed[i++];
        ASSERT_EQ(l.code, code);
        EXPECT_EQ(l.description, byCode[code].description);
        double per = units(s.per), bal = units(s.bal), bud = units(s.bud);
        // a budget is a positive amount; income books as negative
        if (s.type == QLatin1Char('I'))
            bud = -bud;
        if (incomeOnly) {
            per = -per;
            bal = -bal;
            bud = -bud;
        }
        double col1 = per, col2 = bal;
        if (family == QLatin1Char('L') || family == QLatin1Char('O')) {
            const double r = family == QLatin1Char('L') ? per + bal : per;
            // a credit (positive) under "Credit", a debit under "Debit";
            // the reversed columns put credit first
            const bool firstColumn = (r > 0) == c.reverse;
            col1 = firstColumn ? std::fabs(r) : 0;
            col2 = firstColumn ? 0 : std::fabs(r);
        }
        EXPECT_NEAR(l.column1, col1, 0.0002) << code.toStdString();
        EXPECT_NEAR(l.column2, col2, 0.0002) << code.toStdString();
        if (family != QLatin1Char('O')) {
            EXPECT_NEAR(l.budget, bud, 0.01) << code.toStdString();
        }
        EXPECT_EQ(l.currency, s.currency);
        auto& t = totals[s.currency];
        t[0] += col1;
        t[1] += col2;
        t[2] += bud;
    }
    const auto printedTotals = totalLines(lines);
    ASSERT_EQ(printedTotals.size(), totals.size());
    for (const auto& l : printedTotals) {
        ASSERT_TRUE(totals.count(l.currency)) << l.currency.toStdString();
        EXPECT_NEAR(l.column1, double(totals[l.currency][0]), 0.001);
        EXPECT_NEAR(l.column2, double(totals[l.currency][1]), 0.001);
        if (family != QLatin1Char('O')) {
            EXPECT_NEAR(l.budget, double(totals[l.currency][2]), 0.05);
        }
    }
    EXPECT_EQ(printedTotals.front().description, QStringLiteral("Total"));
}

INSTANTIATE_TEST_SUITE_P(Families, SummaryFigures,
    ::testing::Values(FigureCase { 'S', 'C', '9', "111", false, false }, //
        FigureCase { 'S', 'C', '1', "111", false, false },               // rolled up to level 1
        FigureCase { 'S', 'C', '9', "111", true, false },                // empty accounts dropped
        FigureCase { 'S', 'C', '9', "100", false, false },               // income alone, signs turned
        FigureCase { 'S', 'A', '9', "111", false, false },               // three currencies, each account its own
        FigureCase { 'A', 'C', '1', "101", false, false },               //
        FigureCase { 'L', 'C', '9', "111", false, false },               //
        FigureCase { 'L', 'C', '9', "111", false, true },                // reversed columns
        FigureCase { 'L', 'S', '1', "011", true, false },                // one currency selected
        FigureCase { 'O', 'C', '1', "111", false, false },               //
        FigureCase { 'O', 'C', '9', "111", false, true }));

// The special report: four sections, the income accounts shown by the tag of
// their nearest tagged ancestor, and totals that balance: opening +
// income - expenses = closing.
TEST(SpecialReport, SectionsByTagAndTotalsThatBalance)
{
    SummaryFixture f;
    // 4100 "C": into "Income from other Accounts"; 4200 "L": one line per
    // voucher of its sub accounts; 4300 "A": one line
    const QString tags = QStringLiteral("@T  C04100  L04200  A04300  ");
    f.definition = definitionOf(QLatin1Char('E'), false, "000", QLatin1Char('9'), "EUR", QLatin1Char('C'), tags);
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    const auto lines = f.lines();

    std::map<QString, KnownAccount> byCode;
    std::map<QString, QString> incomeCur, transferCur, expenseCur;
    for (const auto& a : f.accounts()) {
        if (a.series != QLatin1Char('0'))
            continue;
        byCode[a.code] = a;
        (a.type == QLatin1Char('I') ? incomeCur : a.type == QLatin1Char('T') ? transferCur : expenseCur)[a.code]
            = QStringLiteral("EUR");
    }
    auto convert = [&](const QString& v, const QString& acc, QDate value) -> long double {
        return v == acc ? 1.0L : static_cast<long double>(f.currencies.CurRate(v, value)) / f.currencies.CurRate(acc, value);
    };
    auto total = [](const std::map<QString, long double>& m, auto pick) {
        long double s = 0;
        for (const auto& [code, v] : m)
            if (pick(code))
                s += units(v);
        return s;
    };
    auto any = [](const QString&) { return true; };
    auto under = [&](const QString& ancestor) {
        return [&, ancestor](const QString& code) {
            for (QString at = code; !at.isEmpty(); at = byCode[at].sub)
                if (at == ancestor)
                    return true;
            return false;
        };
    };
    const auto transferBefore = f.movement(0, kFrom.addDays(-10000), kFrom.addDays(-1), false, transferCur, convert);
    const auto transferDuring = f.movement(0, kFrom, kUntil, false, transferCur, convert);
    const auto income = f.movement(0, kFrom, kUntil, false, incomeCur, convert);
    const auto expenses = f.movement(0, kFrom, kUntil, false, expenseCur, convert);
    const long double opening = -total(transferBefore, any);
    const long double closing = total(transferBefore, any) + total(transferDuring, any);
    const long double incomeAll = total(income, any);
    const long double expenseAll = total(expenses, any);

    // the section headings in order, each but the last followed by an empty line
    QStringList headings;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].code == QLatin1String("{*Des"))
            headings << lines[i].description;
    EXPECT_EQ(headings,
        QStringList({ "BALANCE BROUGHT FORWARD", "Income during period", "Expenses period", "BALANCE CARRIED FORWARD" }));

    // the income section
    std::vector<SummaryLine> section;
    bool inIncome = false;
    for (const auto& l : lines) {
        if (l.code == QLatin1String("{*Des")) {
            inIncome = l.description == QLatin1String("Income during period");
            continue;
        }
        if (inIncome && !l.code.startsWith(QLatin1String("{*")))
            section.push_back(l);
    }
    const long double other = total(income, under(QStringLiteral("4100")));
    const long double sales = total(income, under(QStringLiteral("4300")));
    int voucherLines = 0;
    long double grantLines = 0;
    bool sawOther = false, sawSales = false;
    for (const auto& l : section) {
        if (l.description == QLatin1String("Income from other Accounts")) {
            sawOther = true;
            EXPECT_NEAR(l.column1 - l.column2, double(other), 0.001);
        } else if (l.code == QLatin1String("4300")) {
            sawSales = true;
            EXPECT_NEAR(l.column1 - l.column2, double(sales), 0.001);
        } else {
            // the voucher lines of 4200: the code on the first one only
            EXPECT_TRUE(l.description.startsWith(byCode[QStringLiteral("4200")].description)) << l.description.toStdString();
            EXPECT_TRUE(l.code.isEmpty() || l.code == QLatin1String("4200"));
            EXPECT_EQ(l.code == QLatin1String("4200"), voucherLines == 0);
            ++voucherLines;
            grantLines += l.column1 - l.column2;
        }
    }
    EXPECT_TRUE(sawOther);
    EXPECT_TRUE(sawSales);
    EXPECT_GT(voucherLines, 0);
    EXPECT_NEAR(double(grantLines), double(total(income, under(QStringLiteral("4200")))), 0.01);

    // the four section totals at the end
    std::vector<SummaryLine> sums;
    for (const auto& l : lines)
        if (l.code == QLatin1String("Total"))
            sums.push_back(l);
    ASSERT_EQ(sums.size(), 4u);
    EXPECT_TRUE(sums[0].description.startsWith(QLatin1String("BBF ")));
    EXPECT_TRUE(sums[3].description.startsWith(QLatin1String("BCF ")));
    const double s0 = sums[0].column1 - sums[0].column2;
    const double s1 = sums[1].column1 - sums[1].column2;
    const double s2 = sums[2].column1 - sums[2].column2;
    const double s3 = sums[3].column1 - sums[3].column2;
    EXPECT_NEAR(s0, double(opening), 0.01);
    EXPECT_NEAR(s1, double(incomeAll), 0.01);
    EXPECT_NEAR(s2, double(expenseAll), 0.01);
    EXPECT_NEAR(s3, double(closing), 0.01);
    // opening + income - expenses = closing
    EXPECT_NEAR(s0 + s1 - (-s2), -s3, 0.05);
}

// A definition that names no voucher of its period: zero totals give empty
// percentage columns, never "inf" or "nan".
TEST(Percentages, AnalyticalSharesAgainstItsTotalsAndNoneOfAZeroTotal)
{
    SummaryFixture f;
    f.definition = definitionOf(QLatin1Char('A'), true, "100", QLatin1Char('1'), "EUR", QLatin1Char('C'));
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u);
    const auto lines = accountLines(f.lines());
    const auto totals = totalLines(f.lines());
    ASSERT_EQ(totals.size(), 1u);
    ASSERT_GT(std::fabs(totals[0].column1), 0.01);
    const auto share = reportengine::Expression::parse(f.layout.data(9).expression);
    ASSERT_TRUE(share.isValid()) << f.layout.data(9).expression.toStdString();
    for (const auto& l : lines) {
        reportengine::ExpressionContext ctx;
        ctx.field = [&](const QString& name) -> std::optional<engine::Value> {
            if (name.compare(QLatin1String("AcPer"), Qt::CaseInsensitive) == 0)
                return engine::Value(l.column1);
            if (name.compare(QLatin1String("AcBal"), Qt::CaseInsensitive) == 0)
                return engine::Value(l.column2);
            if (name.compare(QLatin1String("AcCur"), Qt::CaseInsensitive) == 0)
                return engine::Value(l.currency);
            return engine::Value(0.0);
        };
        EXPECT_NEAR(share.evaluate(ctx).toDouble(), l.column1 * 100 / totals[0].column1, 1e-6);
    }

    // the same report over a period without vouchers
    SummaryFixture g;
    g.definition = definitionOf(QLatin1Char('A'), false, "100", QLatin1Char('1'), "EUR", QLatin1Char('C'));
    g.definition.period.from = definition::StoredDate(QDate(2010, 1, 1));
    g.definition.period.until = definition::StoredDate(QDate(2010, 2, 10));
    QString pdf;
    struct PdfOutput : reports::ReportOutput {
        QString path;
        bool deliver(reportengine::Report&, reportengine::PreparedReport& p, const QString&, int) override
        {
            return reportengine::writePdf(p, path);
        }
    } out;
    out.path = g.demo + QStringLiteral("empty.pdf");
    g.deliverTo(out);
    g.run->RunReport();
    // no movement: no share of column 1 or 2 (the budgets stay)
    for (int n = 9; n <= 10; ++n)
        EXPECT_EQ(g.layout.data(n).expression, QStringLiteral("0"));
    QProcess p;
    p.start(QStringLiteral(KYO_PDFTOTEXT), { out.path, QStringLiteral("-") });
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Analytical")));
    EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

std::map<QString, QByteArray> projectTables(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList({ QStringLiteral("Kyo*") }, QDir::Files))
        out[name] = digest(folder + name);
    return out;
}

TEST(SummaryFailures, CancelledCalculationShowsNothingAndChangesNoProjectTable)
{
    for (int cancelAt : { 1, 2 }) {
        SummaryFixture f;
        const auto before = projectTables(f.demo);
        int calls = 0;
        // the program's window tells of a failure itself
        f.balances.shows = true;
        f.balances.answer = [&](const periods::BalanceJob& job) {
            if (++calls == cancelAt)
                return periods::BalanceResult {};
            return periods::calculateBalances(job);
        };
        f.definition = definitionOf(QLatin1Char('S'), false, "111", QLatin1Char('9'), "EUR", QLatin1Char('C'));
        f.run->RunReport();
        EXPECT_EQ(calls, cancelAt);
        EXPECT_TRUE(f.output.deliveries.empty());
        EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(projectTables(f.demo), before);
    }
}

// Cancel at each step of a Summary report as the windows run it (the two
// balance calculations, then the preparation of its pages, each a job):
// nothing is shown and no project table changes; a run not stopped shows
// the report once.
TEST(SummaryFailures, CancelAtAnyStepShowsNothingAndChangesNoProjectTable)
{
    for (const int step : { 1, 2, 3, 4, 6, 9, 14 }) {
        SCOPED_TRACE(step);
        SummaryFixture f;
        const auto before = projectTables(f.demo);
        // the calculation as the program runs it: a job through the runner
        f.balances.shows = true;
        f.balances.answer = [&f](const periods::BalanceJob& job) { return periods::runBalanceJob(f.dialogs.jobRunner(), job); };
        f.definition = definitionOf(QLatin1Char('S'), false, "111", QLatin1Char('9'), "EUR", QLatin1Char('C'));
        f.dialogs.jobs().stopAtStep(step);
        f.run->RunReport();
        EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(projectTables(f.demo), before);
        if (step == 1) {
            EXPECT_TRUE(f.dialogs.jobs().outcome().stopped());
        }
        EXPECT_EQ(f.output.deliveries.size(), f.dialogs.jobs().outcome().stopped() ? 0u : 1u);
    }
}

TEST(SummaryFailures, MissingParentStopsWithPrx001AndTaggingNothingEndsSilently)
{
    SummaryFixture f;
    // an account whose parent is gone
    engine::Query q;
    q.setFolder(f.demo);
    q.setSql(QStringLiteral("UPDATE KyoAcc SET AccSub = 'ZZZZ' WHERE AccSer = '0' AND AccCod = '4110'"));
    q.exec();
    f.definition = definitionOf(QLatin1Char('S'), false, "111", QLatin1Char('1'), "EUR", QLatin1Char('C'));
    f.run->RunReport();
    EXPECT_TRUE(f.output.deliveries.empty());
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QStringLiteral("ERROR Prx001") });

    // a tag list that names no account
    SummaryFixture g;
    g.definition = definitionOf(QLatin1Char('S'), false, "111", QLatin1Char('9'), "EUR", QLatin1Char('C'),
        QStringLiteral("@T  A0NOSUCH"));
    g.run->RunReport();
    EXPECT_TRUE(g.output.deliveries.empty());
    EXPECT_TRUE(g.dialogs.messageTexts().isEmpty());
}

TEST(SummaryFailures, AnotherRunWhileThePreviewHoldsTheLayoutIsStillBusy)
{
    SummaryFixture f;
    struct Nested : reports::ReportOutput {
        SummaryFixture* f = nullptr;
        int delivered = 0;
        bool deliver(reportengine::Report&, reportengine::PreparedReport&, const QString&, int) override
        {
            if (++delivered == 1)
                f->run->RunReport(); // the preview is still open
            return true;
        }
    } out;
    out.f = &f;
    f.deliverTo(out);
    f.definition = definitionOf(QLatin1Char('O'), false, "111", QLatin1Char('9'), "EUR", QLatin1Char('C'));
    f.run->RunReport();
    EXPECT_EQ(out.delivered, 1);
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QStringLiteral("Report still busy") });
}

// Where the page puts things: the captions over their columns, amounts
// right-aligned at their column's right edge, zero amounts left out.
TEST(SummaryPage, BalancesColumnsStandUnderTheirCaptions)
{
    SummaryFixture f;
    struct PdfOutput : reports::ReportOutput {
        QString path;
        int pages = 0;
        bool deliver(reportengine::Report&, reportengine::PreparedReport& p, const QString&, int) override
        {
            pages = p.pageCount();
            return reportengine::writePdf(p, path);
        }
    } out;
    out.path = f.demo + QStringLiteral("balances.pdf");
    f.deliverTo(out);
    f.definition = definitionOf(QLatin1Char('L'), true, "111", QLatin1Char('9'), "EUR", QLatin1Char('C'));
    f.run->RunReport();
    ASSERT_TRUE(QFile::exists(out.path)) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    const auto words = test::pdfWords(out.path);
    auto toPt = [](double u) { return 36.0 + u * 72.0 / 115.2; };
    // L with budget (the sample has budgets): 4 at 320/170 (Debit), 5 at
    // 490/170 (Credit), 7 at 660/170 (Budget)
    auto captionAt = [&](const char* text) -> const test::PdfWord* {
        for (const auto& w : words)
            if (w.page == 1 && w.text == QLatin1String(text))
                return &w;
        return nullptr;
    };
    const test::PdfWord* debit = captionAt("Debit");
    const test::PdfWord* credit = captionAt("Credit");
    const test::PdfWord* budget = captionAt("Budget");
    ASSERT_TRUE(debit && credit && budget);
    EXPECT_NEAR(debit->xMax, toPt(490), 1.0);
    EXPECT_NEAR(credit->xMax, toPt(660), 1.0);
    EXPECT_NEAR(budget->xMax, toPt(830), 1.0);
    EXPECT_TRUE(captionAt("On"));

    // each account line: its amount under exactly one of the two columns and
    // its budget under the budget caption, as the table holds them; zero
    // prints as nothing
    auto money = [](double v) { return QLocale(QLocale::English).toString(v, 'f', 2); };
    const auto lines = accountLines(f.lines());
    std::set<int> checked;
    for (const auto& l : lines) {
        const test::PdfWord* code = nullptr;
        for (const auto& w : words)
            if (w.text == l.code && std::fabs(w.xMin - toPt(0)) < 0.5) {
                code = &w;
                break;
            }
        ASSERT_TRUE(code) << l.code.toStdString();
        const double amount = l.column1 != 0 ? l.column1 : l.column2;
        QStringList amounts;
        for (const auto& w : words) {
            if (w.page != code->page || std::fabs(w.yMin - code->yMin) > 0.5 || w.xMin < toPt(300))
                continue;
            if (w.xMax < toPt(661)) {
                amounts << w.text;
                EXPECT_EQ(w.text, money(amount)) << l.code.toStdString();
                EXPECT_NEAR(w.xMax, toPt(l.column1 != 0 ? 490 : 660), 1.0) << l.code.toStdString();
            } else {
                EXPECT_EQ(w.text, money(l.budget)) << l.code.toStdString();
                EXPECT_NEAR(w.xMax, toPt(830), 1.0) << l.code.toStdString();
            }
        }
        EXPECT_EQ(amounts.size(), amount != 0 ? 1 : 0) << l.code.toStdString();
        checked.insert(code->page);
    }
    EXPECT_FALSE(checked.empty());
    // "Page n / N" on every page
    std::map<int, bool> numbered;
    for (const auto& w : words)
        if (w.text == QStringLiteral("/"))
            numbered[w.page] = true;
    EXPECT_EQ(int(numbered.size()), out.pages);
}

// Summary with budgets: budget columns and the share of the budget reached;
// in mode S with several currencies none.
TEST(SummaryPage, BudgetColumnsByModeAndZeroDecimalMask)
{
    SummaryFixture f;
    f.definition = definitionOf(QLatin1Char('S'), false, "101", QLatin1Char('9'), "EUR", QLatin1Char('C'));
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u);
    EXPECT_EQ(f.layout.data(7).width, 110);
    EXPECT_EQ(f.layout.data(9).expression, QStringLiteral("if(AcBud<>0,(AcPer+AcBal)*100/AcBud,0)"));
    EXPECT_EQ(f.layout.data(4).mask, QStringLiteral("#,##0.00;;#"));

    f.definition = definitionOf(QLatin1Char('S'), false, "101", QLatin1Char('9'), "EUR", QLatin1Char('S'));
    f.run->RunReport();
    EXPECT_EQ(f.layout.data(7).width, 0);
    EXPECT_EQ(f.layout.data(9).expression, QStringLiteral("0"));

    // a currency without decimals
    f.definition = definitionOf(QLatin1Char('O'), false, "111", QLatin1Char('9'), "JPY", QLatin1Char('C'));
    f.run->RunReport();
    EXPECT_EQ(f.layout.data(4).mask, QStringLiteral("#,##0;;#"));
    EXPECT_EQ(reportengine::applyMask(0, f.layout.data(4).mask), QString());
    EXPECT_EQ(reportengine::applyMask(1234.4, f.layout.data(4).mask), QStringLiteral("1,234"));
}

} // namespace

namespace {

// In account currencies a sub account of another currency joins its parent
// at the rate of the header date, the factor rounded to four decimals.
TEST(SummaryRollUp, AccountCurrenciesJoinTheParentAtTheHeaderDate)
{
    SummaryFixture f;
    // Cash USD (1520, below Liquid funds USD 1500) is kept in euros
    engine::Query q;
    q.setFolder(f.demo);
    q.setSql(QStringLiteral("UPDATE KyoAcc SET AccCur = 'EUR' WHERE AccSer = '0' AND AccCod = '1520'"));
    q.exec();
    f.definition = definitionOf(QLatin1Char('S'), false, "010", QLatin1Char('0'), "EUR", QLatin1Char('A'));
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();

    std::map<QString, QString> currencyOf;
    for (const auto& a : f.accounts())
        if (a.series == QLatin1Char('0') && a.type == QLatin1Char('T'))
            currencyOf[a.code] = a.code == QLatin1String("1520") ? QStringLiteral("EUR") : a.currency;
    auto convert = [&](const QString& v, const QString& acc, QDate value) -> long double {
        return v == acc ? 1.0L : static_cast<long double>(f.currencies.CurRate(v, value)) / f.currencies.CurRate(acc, value);
    };
    const auto period = f.movement(0, kFrom, kUntil, false, currencyOf, convert);
    const auto opening = f.movement(0, kFrom.addDays(-10000), kFrom.addDays(-1), false, currencyOf, convert);
    const QDate headerDate = store::dateOfDayNumber(f.session->header.workingDate);
    const double factor = std::round(f.currencies.CurRate(QStringLiteral("EUR"), headerDate)
                              / f.currencies.CurRate(QStringLiteral("USD"), headerDate) * 10000.0)
        / 10000.0;
    auto at = [](const std::map<QString, long double>& m, const char* code) {
        const auto it = m.find(QString::fromLatin1(code));
        return it == m.end() ? 0.0 : units(it->second);
    };
    const double per = at(period, "1510") + at(period, "1520") * factor;
    const double bal = at(opening, "1510") + at(opening, "1520") * factor;
    ASSERT_NE(at(period, "1520"), 0.0);

    bool seen = false;
    for (const auto& l : accountLines(f.lines())) {
        if (l.code != QLatin1String("1500"))
            continue;
        seen = true;
        EXPECT_EQ(l.currency, QStringLiteral("USD"));
        EXPECT_NEAR(l.column1, per, 0.001);
        EXPECT_NEAR(l.column2, bal, 0.001);
    }
    EXPECT_TRUE(seen);
    // one total per currency still in use: EUR (1000) and USD (1500), JPY (1600)
    QStringList currencies;
    for (const auto& l : totalLines(f.lines()))
        currencies << l.currency;
    EXPECT_EQ(currencies, QStringList({ "EUR", "USD", "JPY" }));
}

} // namespace

namespace {

void runSql(const QString& folder, const QString& sql)
{
    engine::Query q;
    q.setFolder(folder);
    q.setSql(sql);
    q.exec();
}

// Where each family puts its columns: the detail font, and left and width of
// every column shown (the others have width 0), for the detail controls and
// the captions over them.
TEST(SummaryPage, ColumnsOfEachFamilyStandWhereTheyBelong)
{
    struct Column {
        int n, left, width;
    };
    struct Case {
        char family;
        const char* types;
        char mode;
        int font;
        std::vector<Column> shown;
    };
    const Case cases[] = {
        { 'S', "101", 'C', 7,
            { { 1, 0, 50 }, { 2, 50, 150 }, { 3, 200, 30 }, { 4, 230, 110 }, { 5, 340, 110 }, { 6, 450, 110 }, { 9, 560, 50 },
                { 7, 610, 110 }, { 8, 720, 110 } } },
        // one currency selected of several: no budget columns
        { 'S', "101", 'S', 9, { { 1, 0, 80 }, { 2, 80, 200 }, { 3, 280, 40 }, { 4, 320, 170 }, { 5, 490, 170 }, { 6, 660, 170 } } },
        { 'A', "101", 'C', 7,
            { { 1, 0, 80 }, { 2, 80, 160 }, { 3, 240, 30 }, { 4, 270, 110 }, { 9, 380, 40 }, { 6, 420, 110 }, { 10, 530, 40 },
                { 7, 570, 110 }, { 11, 680, 40 }, { 8, 720, 110 } } },
        { 'A', "101", 'S', 10,
            { { 1, 0, 90 }, { 2, 90, 220 }, { 3, 310, 40 }, { 4, 350, 180 }, { 9, 530, 60 }, { 6, 590, 180 }, { 10, 770, 60 } } },
        { 'L', "111", 'C', 9, { { 1, 0, 80 }, { 2, 80, 200 }, { 3, 280, 40 }, { 4, 320, 170 }, { 5, 490, 170 }, { 7, 660, 170 } } },
        { 'O', "111", 'C', 10, { { 1, 0, 80 }, { 2, 80, 200 }, { 3, 280, 40 }, { 4, 320, 170 }, { 5, 490, 170 } } },
        { 'E', "000", 'C', 10, { { 1, 0, 80 }, { 2, 80, 280 }, { 3, 360, 40 }, { 4, 400, 170 }, { 5, 570, 170 } } },
    };
    SummaryFixture f;
    for (const Case& c : cases) {
        f.definition = definitionOf(QLatin1Char(c.family), false, c.types, QLatin1Char('9'), "EUR", QLatin1Char(c.mode),
            c.family == 'E' ? QStringLiteral("@T  A04300  ") : QStringLiteral(" "));
        f.run->RunReport();
        ASSERT_EQ(f.output.deliveries.size(), std::size_t(&c - cases + 1)) << c.family;
        const std::string what = std::string(1, c.family) + " mode " + c.mode;
        for (int n = 1; n <= reports::TFrmQ1S::kColumns; ++n) {
            const auto at = std::find_if(c.shown.begin(), c.shown.end(), [n](const Column& k) { return k.n == n; });
            const reportengine::Control& data = f.layout.data(n);
            if (at == c.shown.end()) {
                EXPECT_EQ(data.width, 0) << what << " column " << n;
                continue;
            }
            EXPECT_EQ(data.left, at->left) << what << " column " << n;
            EXPECT_EQ(data.width, at->width) << what << " column " << n;
            EXPECT_EQ(data.font.pointSize, c.font) << what << " column " << n;
            if (const reportengine::Control* caption = f.layout.caption(n); caption && n != 3 && n != 6) {
                EXPECT_EQ(caption->left, at->left) << what << " caption " << n;
                EXPECT_EQ(caption->width, at->width) << what << " caption " << n;
            }
        }
    }
}

// "Skip EMPTY account lines": an account with nothing but a budget keeps its
// line where budgets are shown (S, A, L); an expense account of the special
// report goes when it has no movement, whatever its old balance.
TEST(SummaryEmptyAccounts, ABudgetKeepsTheLineAndAnOldExpenseBalanceDoesNot)
{
    SummaryFixture f;
    // 6550 has only a budget, 6560 nothing at all
    runSql(f.demo,
        QStringLiteral("INSERT INTO KyoAcc (AccSer, AccTyp, AccCod, AccSub, AccLev, AccDes, AccCur, AccBud) "
                       "VALUES (\"0\", \"E\", \"6550\", \"6500\", 2, \"Budget only\", \"EUR\", 1500)"));
    runSql(f.demo,
        QStringLiteral("INSERT INTO KyoAcc (AccSer, AccTyp, AccCod, AccSub, AccLev, AccDes, AccCur, AccBud) "
                       "VALUES (\"0\", \"E\", \"6560\", \"6500\", 2, \"Nothing\", \"EUR\", 0)"));
    // every voucher of Postage (6330) moves before the period: an old
    // balance and no movement
    for (const char* table : { "KyoVou", "KyoVob" })
        runSql(f.demo,
            QStringLiteral("UPDATE %1 SET VouDat = '1.1.2020' WHERE VouA0D = '6330' OR VouA0C = '6330'")
                .arg(QLatin1String(table)));

    struct Case {
        char family;
        bool skip;
        const char* code;
        bool printed;
    };
    const Case cases[] = {
        { 'S', true, "6550", true },
        { 'A', true, "6550", true },
        { 'L', true, "6550", true },
        { 'O', true, "6550", false }, // no budget column, nothing to show
        { 'S', true, "6560", false },
        { 'S', false, "6560", true },
        { 'S', true, "6330", true }, // its old balance is shown
        { 'L', true, "6330", true },
        { 'E', true, "6330", false },
        { 'E', false, "6330", true },
        { 'E', true, "6550", false },
    };
    for (const Case& c : cases) {
        f.definition = definitionOf(QLatin1Char(c.family), c.skip, c.family == 'A' ? "101" : "111", QLatin1Char('9'),
            "EUR", QLatin1Char('C'), c.family == 'E' ? QStringLiteral("@T  A04300  ") : QStringLiteral(" "));
        const std::size_t before = f.output.deliveries.size();
        f.run->RunReport();
        ASSERT_EQ(f.output.deliveries.size(), before + 1) << c.family << " " << c.code;
        const SummaryLine* line = nullptr;
        const auto lines = f.lines();
        for (const auto& l : lines)
            if (l.code == QLatin1String(c.code))
                line = &l;
        EXPECT_EQ(line != nullptr, c.printed) << c.family << (c.skip ? " skipping " : " ") << c.code;
        if (!line)
            continue;
        const QString code = QString::fromLatin1(c.code);
        if (code == QLatin1String("6550") && c.family != 'O') {
            EXPECT_NEAR(line->budget, 1500, 0.001) << c.family;
            EXPECT_EQ(line->column1, 0) << c.family;
            EXPECT_EQ(line->column2, 0) << c.family;
        }
        if (code == QLatin1String("6330") && c.family == 'S') {
            EXPECT_EQ(line->column1, 0); // this period
            EXPECT_NE(line->column2, 0); // up to last period
        }
    }
}

// The Reverse preference swaps the debit and credit columns of Balances and
// Operational, and their captions go with them: every amount stays under the
// caption it had.
TEST(SummaryPage, ReversedColumnsCarryTheirCaptions)
{
    struct Case {
        char family;
        const char* first;         // captions of columns 4 and 5, reversed
        const char* second;
        const char* plainFirst;    // and without the preference
        const char* plainSecond;
    };
    const Case cases[] = {
        { 'L', "Credit", "Debit", "Debit", "Credit" },
        { 'O', "Credit", "Debit", "Debit", "Credit" },
        { 'E', "Debit", "Credit", "Debit", "Credit" },
        { 'S', "This period", "Up to last period", "This period", "Up to last period" },
    };
    for (const Case& c : cases) {
        SummaryFixture f(60);
        // the caption each account's amount stands under, per run
        std::map<QString, QString> under[2];
        for (int reversed = 0; reversed < 2; ++reversed) {
            f.session->header.preferences = reversed ? QStringLiteral("TNLXMa") : QStringLiteral("TNLXma");
            f.definition = definitionOf(QLatin1Char(c.family), false, "111", QLatin1Char('9'), "EUR", QLatin1Char('C'),
                c.family == 'E' ? QStringLiteral("@T  A04300  ") : QStringLiteral(" "));
            f.run->RunReport();
            ASSERT_EQ(f.output.deliveries.size(), std::size_t(reversed + 1)) << c.family;
            const QString first = QString::fromLatin1(reversed ? c.first : c.plainFirst);
            const QString second = QString::fromLatin1(reversed ? c.second : c.plainSecond);
            EXPECT_EQ(f.layout.caption(4)->caption, first) << c.family << reversed;
            EXPECT_EQ(f.layout.caption(5)->caption, second) << c.family << reversed;
            for (const auto& l : accountLines(f.lines()))
                if (l.column1 != 0 || l.column2 != 0)
                    under[reversed][l.code + QLatin1Char(' ') + QString::number(l.column1 + l.column2, 'f', 4)]
                        = l.column1 != 0 ? first : second;
        }
        EXPECT_FALSE(under[0].empty()) << c.family;
        EXPECT_EQ(under[0], under[1]) << c.family;
    }
}

} // namespace
