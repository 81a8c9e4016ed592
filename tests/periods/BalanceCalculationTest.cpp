#include "PeriodsFixture.h"

#include "periods/BalanceCalculation.h"
#include "definition/ReportDefinition.h"

#include <QRandomGenerator>
#include <atomic>
#include <cmath>

using namespace kyo;
using namespace kyo::test;
using periods::DisplayStep;

namespace
{

const QDate kDay { 2005, 3, 15 };

// The date window of the definition, and which vouchers it gathers.
struct WindowCase {
    const char* definition;
    QDate first;
    QDate last;
    bool byValueDate;
    std::vector<QString> gathered; // voucher numbers in NixVb.dbf, in order
};

TEST(BalanceWindow, DateKindsChooseTheWindowAndTheDateField)
{
    const std::vector<WindowCase> cases = {
        // upper case: everything from From - 10000 days to the day before From
        { "Z00000000EURAC01-04-0530-04-05", { 1977, 11, 14 }, { 2005, 3, 31 }, false, { "00001", "00003", "00002" } },
        // lower case t: From..Until by voucher date
        { "Z00000000EURAt01-04-0530-04-05", { 2005, 4, 1 }, { 2005, 4, 30 }, false, { "00004" } },
        // lower case v: From..Until by value date
        { "Z00000000EURAv01-04-0530-04-05", { 2005, 4, 1 }, { 2005, 4, 30 }, true, { "00003", "00005" } },
        // upper case V: before From by value date
        { "Z00000000EURAV01-04-0530-04-05", { 1977, 11, 14 }, { 2005, 3, 31 }, true, { "00001", "00002", "00004" } },
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.definition);
        BalanceFixture f;
        f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" } });
        // archive: 1 dated in March; 3 dated in March, valued in April; 6 a day before the window
        f.archive({ booking(1, { 2005, 3, 1 }, "EUR", 1, 0, "100000", "000000"),
            booking(3, { 2005, 3, 31 }, "EUR", 1, 0, "100000", "000000", { 2005, 4, 1 }),
            booking(6, { 1977, 11, 13 }, "EUR", 1, 0, "100000", "000000") });
        // current: 2 in March; 4 dated in April, valued in March; 5 in May, valued in April
        f.current({ booking(2, { 2005, 3, 20 }, "EUR", 1, 0, "100000", "000000"),
            booking(4, { 2005, 4, 2 }, "EUR", 1, 0, "100000", "000000", { 2005, 3, 30 }),
            booking(5, { 2005, 5, 2 }, "EUR", 1, 0, "100000", "000000", { 2005, 4, 30 }) });
        f.job.select(definition::ReportDefinition::fromStored(QString::fromLatin1(c.definition)));
        const periods::BalanceResult r = periods::calculateBalances(f.job);
        ASSERT_EQ(r.outcome, periods::Completed) << r.error.toStdString();
        EXPECT_EQ(r.firstDay, c.first);
        EXPECT_EQ(r.lastDay, c.last);
        EXPECT_EQ(r.byValueDate, c.byValueDate);
        std::vector<QString> numbers;
        for (const Row& row : f.gathered())
            numbers.push_back(row[store::VoucherField::VOUNUM].toString());
        EXPECT_EQ(numbers, c.gathered);
        EXPECT_DOUBLE_EQ(f.periodAmounts()["0:100000"], -static_cast<double>(c.gathered.size()));

        // walked in the two tables themselves: the same vouchers count, nothing gathered
        QFile::remove(f.folder.file(QStringLiteral("NixVb.dbf")));
        f.job.gatherVouchers = false;
        f.job.writeAccounts = false;
        const periods::BalanceResult direct = periods::calculateBalances(f.job);
        ASSERT_EQ(direct.outcome, periods::Completed) << direct.error.toStdString();
        EXPECT_EQ(direct.vouchers, static_cast<int>(c.gathered.size()));
        EXPECT_DOUBLE_EQ(direct.accounts[1].period, -static_cast<double>(c.gathered.size()));
        EXPECT_FALSE(QFile::exists(f.folder.file(QStringLiteral("NixVb.dbf"))));
    }
}

TEST(BalanceCalculation, ConvertsEachVoucherAtItsValueDateIntoTheAccountsCurrency)
{
    BalanceFixture f;
    f.rates.set("USD", { 2005, 1, 1 }, 1.20);
    f.rates.set("EUR", { 2005, 1, 1 }, 1.50);
    f.rates.set("USD", { 2005, 3, 10 }, 3.00); // after the value date: not used
    f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "AAAAAA", "", {}, "EUR" }, { "0", "T", "BBBBBB", "", {}, "EUR" },
        { "0", "T", "CCCCCC", "", {}, "USD" } });
    // dated after the March rate, valued before it: the value date decides
    f.current({ booking(1, { 2005, 3, 20 }, "USD", 100.00, 0, "AAAAAA", "BBBBBB", { 2005, 3, 1 }),
        booking(2, { 2005, 3, 21 }, "EUR", 30.00, 0, "CCCCCC", "AAAAAA", { 2005, 3, 2 }) });
    f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-03-0531-03-05")));
    const periods::BalanceResult r = periods::calculateBalances(f.job);
    ASSERT_EQ(r.outcome, periods::Completed) << r.error.toStdString();
    auto amounts = f.periodAmounts();
    EXPECT_DOUBLE_EQ(amounts["0:AAAAAA"], -80.00 + 30.00);
    EXPECT_DOUBLE_EQ(amounts["0:BBBBBB"], 80.00);
    EXPECT_DOUBLE_EQ(amounts["0:CCCCCC"], -37.50); // 30 EUR in USD: 30 * 1.50 / 1.20
}

TEST(BalanceCalculation, SeriesFilterAndEmptyFieldsLeaveAccountsAlone)
{
    BalanceFixture f;
    f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" }, { "1", "S", "000000", "" },
        { "1", "T", "100000", "" }, { "2", "S", "000000", "" }, { "2", "T", "200000", "" } });
    f.job.seriesCount = { 1, 0, 1, -1, -1 }; // series 1 counts as its system account alone
    Row v = booking(1, kDay, "EUR", 5, 0, "100000", "000000");
    v[store::VoucherField::VOUA1D] = QStringLiteral("100000");
    v[store::VoucherField::VOUA1C] = QStringLiteral("000000");
    v[store::VoucherField::VOUA2D] = QString(); // an empty field
    v[store::VoucherField::VOUA2C] = QStringLiteral("200000");
    Row unknown = booking(2, kDay, "EUR", 7, 0, "999999", "100000"); // a code no account has
    f.current({ v, unknown });
    f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-03-0531-03-05")));
    ASSERT_EQ(periods::calculateBalances(f.job).outcome, periods::Completed);
    auto amounts = f.periodAmounts();
    EXPECT_DOUBLE_EQ(amounts["0:100000"], -5 + 7);
    EXPECT_DOUBLE_EQ(amounts["0:000000"], 5);
    EXPECT_DOUBLE_EQ(amounts["1:100000"], 0);
    EXPECT_DOUBLE_EQ(amounts["1:000000"], 0);
    EXPECT_DOUBLE_EQ(amounts["2:200000"], 5);
}

TEST(BalanceCalculation, ModesConvertBudgetsAndSelectTheCurrency)
{
    struct Case {
        const char* definition;
        int currencyCount;
        double usdAccount; // ACCPER of the USD account
        const char* currencyAfter;
        double budgetAfter;
        int gathered;
    };
    const std::vector<Case> cases = {
        // A: every account in its own currency, the budget untouched
        { "Z00000000EURAt01-03-0531-03-05", 3, -10.0 + 20.0 * 2.0 / 1.25, "USD", 100.0, 2 },
        // C: everything in EUR, the budget converted at the budget date
        { "Z00000000EURCt01-03-0531-03-05", 3, -10.0 * 1.25 / 2.0 + 20.0, "EUR", 100.0 * 1.10 / 2.0, 2 },
        // S with several currencies: only the EUR vouchers
        { "Z00000000EURSt01-03-0531-03-05", 3, 20.0, "EUR", 100.0 * 1.10 / 2.0, 1 },
        // S in a one-currency project: no currency condition at all
        { "Z00000000EURSt01-03-0531-03-05", 1, -10.0 * 1.25 / 2.0 + 20.0, "EUR", 100.0 * 1.10 / 2.0, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + " currencies " + std::to_string(c.currencyCount));
        BalanceFixture f;
        f.rates.set("EUR", { 2000, 1, 1 }, 2.0);
        f.rates.set("USD", { 2000, 1, 1 }, 1.25);
        f.rates.set("USD", { 2005, 12, 1 }, 1.10); // the budget date's rate
        f.accounts({ { "0", "S", "000000", "", {}, "EUR" }, { "0", "T", "100000", "", {}, "USD", 100.0 },
            { "0", "T", "200000", "", {}, "EUR" } });
        f.current({ booking(1, kDay, "USD", 10, 0, "100000", "200000"), booking(2, kDay, "EUR", 20, 0, "200000", "100000") });
        f.job.currencyCount = c.currencyCount;
        f.job.select(definition::ReportDefinition::fromStored(QString::fromLatin1(c.definition)));
        const periods::BalanceResult r = periods::calculateBalances(f.job);
        ASSERT_EQ(r.outcome, periods::Completed) << r.error.toStdString();
        EXPECT_EQ(r.vouchers, c.gathered);
        periods::BalanceJob direct = f.job;
        direct.gatherVouchers = false;
        direct.writeAccounts = false;
        EXPECT_EQ(periods::calculateBalances(direct).vouchers, c.gathered);
        for (const Row& row : readTable(f.job.accountsPath)) {
            if (row[store::AccountField::ACCCOD].toString() != QLatin1String("100000"))
                continue;
            EXPECT_NEAR(row[store::AccountField::ACCPER].toDouble(), c.usdAccount, 0.00005);
            EXPECT_EQ(row[store::AccountField::ACCCUR].toString(), QLatin1String(c.currencyAfter));
            EXPECT_NEAR(row[store::AccountField::ACCBUD].toDouble(), c.budgetAfter, 0.005);
        }
    }
}

TEST(BalanceCalculation, SpecialFamilyGathersIncomeVouchersAndItsSeriesRange)
{
    BalanceFixture f;
    f.accounts({ { "0", "S", "000000", "" }, { "0", "I", "400000", "" }, { "0", "E", "600000", "" },
        { "0", "I", "410000", "" }, { "3", "S", "000000", "" }, { "3", "T", "300000", "" }, { "4", "S", "000000", "" },
        { "4", "T", "300000", "" } });
    Row income = booking(1, kDay, "EUR", 4, 0, "000000", "400000");
    income[store::VoucherField::VOUA3D] = QStringLiteral("300000");
    income[store::VoucherField::VOUA4C] = QStringLiteral("300000");
    Row expense = booking(2, kDay, "EUR", 6, 0, "600000", "000000");
    Row otherIncome = booking(3, kDay, "EUR", 1, 0, "410000", "000000");
    f.current({ income, expense, otherIncome });
    // series 3 to 4: series 0 is not computed, the income list still comes from it
    f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("E03400000EURAt01-03-0531-03-05")));
    ASSERT_EQ(periods::calculateBalances(f.job).outcome, periods::Completed);
    std::vector<QString> numbers;
    for (const Row& row : f.gathered("NixVc.dbf"))
        numbers.push_back(row[store::VoucherField::VOUNUM].toString());
    EXPECT_EQ(numbers, (std::vector<QString> { QStringLiteral("00001"), QStringLiteral("00003") }));
    auto amounts = f.periodAmounts();
    EXPECT_DOUBLE_EQ(amounts["0:400000"], 0);
    EXPECT_DOUBLE_EQ(amounts["3:300000"], -4);
    EXPECT_DOUBLE_EQ(amounts["4:300000"], 4);

    // without an income account NixVc.dbf stays empty
    f.accounts({ { "0", "S", "000000", "" }, { "0", "E", "600000", "" } });
    ASSERT_EQ(periods::calculateBalances(f.job).outcome, periods::Completed);
    EXPECT_TRUE(f.gathered("NixVc.dbf").empty());
}

TEST(BalanceCalculation, CancelStopsWithinTwentyVouchersAndChangesNoAccount)
{
    BalanceFixture f;
    f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" } });
    std::vector<Row> rows;
    for (int i = 1; i <= 95; ++i)
        rows.push_back(booking(i, kDay, "EUR", 1, 0, "100000", "000000"));
    f.current(rows);
    const QByteArray before = fileHash(f.job.accountsPath);
    std::atomic<bool> stop { false };
    std::vector<QString> shown;
    f.job.stop = &stop;
    f.job.display = [&](DisplayStep step, const QString& text) {
        if (step == DisplayStep::Voucher) {
            shown.push_back(text);
            if (shown.size() == 2) // the user presses Cancel as "40 / 95" shows
                stop = true;
        }
    };
    f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-03-0531-03-05")));
    const periods::BalanceResult r = periods::calculateBalances(f.job);
    EXPECT_EQ(r.outcome, periods::Cancelled);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(shown, (std::vector<QString> { QStringLiteral("20 / 95"), QStringLiteral("40 / 95") }));
    EXPECT_EQ(fileHash(f.job.accountsPath), before);

    // a complete run shows every 20th voucher and the end
    stop = false;
    shown.clear();
    f.job.display = [&](DisplayStep step, const QString& text) {
        if (step == DisplayStep::Voucher)
            shown.push_back(text);
    };
    EXPECT_EQ(periods::calculateBalances(f.job).outcome, periods::Completed);
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.back(), QStringLiteral("95 / 95"));
}

// The window given as dates (kyo --balance, the period step) is exact for any
// four-digit year; the definition's own dd-mm-yy would put 1930 in 2030 and
// 2060 in 1960.
TEST(BalanceCalculation, AWindowGivenAsDatesIsExactForAnyYear)
{
    BalanceFixture f;
    f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" } });
    f.current({ booking(1, QDate(1930, 6, 1), "EUR", 1, 0, "000000", "100000"),
        booking(2, QDate(2030, 6, 1), "EUR", 10, 0, "000000", "100000"),
        booking(3, QDate(2060, 6, 1), "EUR", 100, 0, "000000", "100000"),
        booking(4, QDate(1960, 6, 1), "EUR", 1000, 0, "000000", "100000"),
        booking(5, QDate(2160, 6, 1), "EUR", 10000, 0, "000000", "100000") });
    struct Case {
        char kind;
        QDate from;
        QDate until;
        double sum;
    };
    const Case cases[] = {
        { 't', { 1930, 1, 1 }, { 1930, 12, 31 }, 1 },
        { 't', { 2060, 1, 1 }, { 2060, 12, 31 }, 100 },
        { 't', { 1960, 6, 1 }, { 2030, 6, 1 }, 1010 },
        { 't', { 2160, 6, 1 }, { 2160, 6, 1 }, 10000 },
        { 't', { 1900, 1, 1 }, { 2199, 12, 31 }, 11111 },
        // upper case: the 10000 days before From (about 27 years)
        { 'T', { 2061, 1, 1 }, { 2061, 1, 1 }, 100 },
        { 'T', { 1931, 1, 1 }, { 1931, 1, 1 }, 1 },
        { 'T', { 2160, 6, 1 }, { 2160, 6, 1 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.kind);
        auto d = definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURA"));
        d.period = definition::Period::of(QLatin1Char(c.kind), c.from, c.until);
        f.job.select(d);
        f.job.from = c.from;
        f.job.until = c.until;
        const periods::BalanceResult r = periods::calculateBalances(f.job);
        ASSERT_EQ(r.outcome, periods::Completed);
        EXPECT_EQ(r.firstDay, c.kind == 't' ? c.from : c.from.addDays(-10000));
        EXPECT_EQ(r.lastDay, c.kind == 't' ? c.until : c.from.addDays(-1));
        EXPECT_DOUBLE_EQ(f.periodAmounts()[QStringLiteral("0:100000")], c.sum);
    }
}

TEST(BalanceCalculation, AnEngineErrorEndsWithItsMessageAndNoChange)
{
    BalanceFixture f;
    f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" } });
    f.current({ booking(1, kDay, "EUR", 1, 0, "100000", "000000") });
    QFile::remove(f.folder.file(QStringLiteral("KyoVob.dbf")));
    const QByteArray before = fileHash(f.job.accountsPath);
    f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-03-0531-03-05")));
    const periods::BalanceResult r = periods::calculateBalances(f.job);
    EXPECT_EQ(r.outcome, periods::Cancelled);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(fileHash(f.job.accountsPath), before);
}

// Many vouchers in three currencies over many value dates, summed by the test
// in its own way: every account's ACCPER within one unit of its last decimal.
TEST(BalanceCalculation, AgreesWithAnIndependentSumOnRandomVouchers)
{
    BalanceFixture f;
    QRandomGenerator rng(7);
    const char* currencies[] = { "EUR", "USD", "JPY" };
    for (int d = 0; d < 60; d += 7) {
        f.rates.set("USD", QDate(2005, 1, 1).addDays(d), 0.8 + rng.bounded(400) / 1000.0);
        f.rates.set("JPY", QDate(2005, 1, 1).addDays(d), 0.005 + rng.bounded(100) / 100000.0);
    }
    std::vector<AccountRow> chart = { { "0", "S", "000000", "" }, { "1", "S", "000000", "" } };
    std::vector<std::string> codes;
    for (int i = 0; i < 12; ++i) {
        codes.push_back(std::to_string(100000 + i));
        const QString code = QString::fromStdString(codes.back());
        chart.push_back({ "0", "T", code, "", {}, currencies[i % 3] });
        chart.push_back({ "1", "T", code, "", {}, currencies[(i + 1) % 3] });
    }
    f.accounts(chart);
    std::vector<Row> rows;
    std::map<std::string, long double> expected;
    // the same sums by date, before Jan 15, to Jan 31, to Feb 19, from Feb 20
    const std::vector<QDate> starts { QDate(2005, 1, 15), QDate(2005, 2, 1), QDate(2005, 2, 20) };
    std::map<std::string, std::array<long double, 4>> byBucket;
    for (int n = 1; n <= 3000; ++n) {
        const char* cur = currencies[rng.bounded(3)];
        const double amount = rng.bounded(10000000) / 100.0;
        const QDate value = QDate(2005, 1, 1).addDays(rng.bounded(60));
        const int s = static_cast<int>(rng.bounded(2));
        const std::string& debit = codes[rng.bounded(12)];
        const std::string& credit = codes[rng.bounded(12)];
        rows.push_back(booking(n, value, cur, amount, s, debit.c_str(), credit.c_str()));
        const auto add = [&](const std::string& code, int sign) {
            const QString from = QString::fromLatin1(cur);
            const QString to = QString::fromLatin1(currencies[(std::stoi(code) - 100000 + s) % 3]);
            const long double factor
                = from == to ? 1.0L : static_cast<long double>(f.rates(from, value)) / f.rates(to, value);
            expected[std::to_string(s) + ":" + code] += sign * static_cast<long double>(amount) * factor;
            const size_t bucket = size_t(std::upper_bound(starts.begin(), starts.end(), value) - starts.begin());
            byBucket[std::to_string(s) + ":" + code][bucket] += sign * static_cast<long double>(amount) * factor;
        };
        add(debit, -1);
        add(credit, +1);
    }
    f.current(rows);
    f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-01-0531-12-05")));
    // one thread, and the vouchers shared among several whose sums are merged
    std::vector<double> first;
    for (const int threads : { 1, 4 }) {
        f.job.threads = threads;
        const periods::BalanceResult r = periods::calculateBalances(f.job);
        ASSERT_EQ(r.outcome, periods::Completed);
        EXPECT_EQ(r.vouchers, 3000);
        auto amounts = f.periodAmounts();
        for (const auto& [key, sum] : expected)
            EXPECT_NEAR(amounts[QString::fromStdString(key)], static_cast<double>(sum), 0.0001) << key << " " << threads;
        std::vector<double> figures;
        for (const periods::AccountFigures& a : r.accounts)
            figures.push_back(a.period);
        if (first.empty())
            first = figures;
        else
            EXPECT_EQ(figures, first);
    }
    // kept by date in the same walk: each bucket its sum, the period their total
    f.job.bucketStarts = starts;
    f.job.writeAccounts = false;
    std::vector<std::vector<double>> firstBuckets;
    for (const int threads : { 1, 4 }) {
        f.job.threads = threads;
        const periods::BalanceResult r = periods::calculateBalances(f.job);
        ASSERT_EQ(r.outcome, periods::Completed);
        ASSERT_EQ(r.accounts.size(), chart.size());
        std::vector<std::vector<double>> buckets;
        for (size_t i = 0; i < chart.size(); ++i) {
            const periods::AccountFigures& a = r.accounts[i];
            ASSERT_EQ(a.buckets.size(), 4u);
            EXPECT_EQ(a.period, first[i]);
            const std::string key = QString(chart[i].series + QLatin1Char(':') + chart[i].code).toStdString();
            for (size_t b = 0; b < 4; ++b)
                EXPECT_NEAR(a.buckets[b], static_cast<double>(byBucket[key][b]), 0.0001) << key << " " << b;
            buckets.push_back(a.buckets);
        }
        if (firstBuckets.empty())
            firstBuckets = buckets;
        else
            EXPECT_EQ(buckets, firstBuckets);
    }
}

} // namespace
