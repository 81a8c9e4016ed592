#include "CurrencyFixture.h"

#include "currency/RateWalk.h"
#include "engine/EngineError.h"
#include "engine/Table.h"

#include <random>

using namespace kyo;
using namespace kyo::test;
using currency::Currencies;

namespace
{

struct LookupCase {
    const char* what;
    const char* code;
    QDate date;
    double rate;
};

} // namespace

TEST(CurRate, FollowsTheLatestRowOnOrBeforeTheDate)
{
    std::vector<Row> rows = CurrencyFixture::defaultRates();
    // two rows of one date: the later one in the table wins
    rows.push_back(rateRow("GBP", 2, QDate(2024, 5, 1), 1.16));
    rows.push_back(rateRow("GBP", 2, QDate(2024, 5, 1), 1.17));
    CurrencyFixture f(rows);
    const LookupCase cases[] = {
        { "a date before the start takes the base row", "USD", QDate(2023, 6, 30), 0.9 },
        { "the starting date itself", "USD", kStart, 0.9 },
        { "on a rate date", "USD", QDate(2024, 3, 1), 1.10 },
        { "the day before the next rate date", "USD", QDate(2024, 5, 31), 1.10 },
        { "on the next rate date", "USD", QDate(2024, 6, 1), 1.20 },
        { "long after the last rate", "USD", QDate(2030, 1, 1), 1.20 },
        { "the reference currency", "EUR", QDate(2024, 7, 1), 1.0 },
        { "a currency with only its base row", "JPY", QDate(2025, 1, 1), 0.0062 },
        { "equal dates: the later row", "GBP", QDate(2024, 5, 1), 1.17 },
        { "before equal dates", "GBP", QDate(2024, 4, 30), 1.15 },
        { "an unknown currency", "XYZ", QDate(2024, 7, 1), 1.0 },
        { "an empty code", "", QDate(2024, 7, 1), 1.0 },
        { "an invalid date counts as the start", "USD", QDate(), 0.9 },
        { "a code with trailing blanks", "USD ", QDate(2024, 3, 2), 1.10 },
    };
    for (const LookupCase& c : cases)
        EXPECT_DOUBLE_EQ(f.cur->CurRate(QString::fromLatin1(c.code), c.date), c.rate) << c.what;
    EXPECT_TRUE(f.rates() == rows) << "the lookup never changes the table";
}

TEST(CurRate, IsOneWithoutAProjectOrForACurrencyWithoutRows)
{
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    store::TDM1 dm(app, dialogs);
    QString selected;
    Currencies cur(dm.TblCur, selected);
    EXPECT_DOUBLE_EQ(cur.CurRate(u"USD", QDate(2024, 1, 1)), 1.0);

    CurrencyFixture f(std::vector<Row> {});
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 1, 1)), 1.0);
}

namespace
{
std::int64_t fakeNow = 1000;
}

TEST(CurRate, SeesEveryWriteOfTheTable)
{
    CurrencyFixture f;
    // the recheck interval passes when the test says so
    f.cur->setClock([] { return fakeNow; });
    ASSERT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 7, 1)), 1.20);

    // a write through the currency cursor is seen at once
    engine::Table& t = f.dm->TblCur;
    t.open();
    t.appendRecord({ QStringLiteral("USD"), 2, QDate(2024, 7, 1), 1.25 });
    t.close();
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 7, 1)), 1.25);

    // a table replaced by another copy of KYO is seen within the recheck interval
    std::vector<Row> rows = f.rates();
    rows.push_back(rateRow("USD", 2, QDate(2024, 8, 1), 1.30));
    f.writeRates(rows);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 8, 2)), 1.25) << "read again before the interval";
    fakeNow += Currencies::kRecheckInterval.count();
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 8, 2)), 1.30);
}

TEST(CurRate, ReportsAnUnreadableTable)
{
    CurrencyFixture f;
    QFile file(f.ratesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a table at all");
    file.close();
    f.cur->ratesChanged();
    EXPECT_THROW(f.cur->CurRate(u"USD", QDate(2024, 7, 1)), engine::EngineError);
}

// The index must answer exactly as the walk over the table does, for any
// table: dates out of order, repeated dates, empty dates and rates, codes
// that differ only in letter case.
TEST(CurRate, EqualsTheWalkOnRandomTables)
{
    std::mt19937 rng(20240601);
    const char* codes[] = { "EUR", "USD", "JPY", "usd", "CH" };
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    CurrencyFixture f(std::vector<Row> {});
    engine::Table walker;
    walker.setFolder(f.folder.path());
    walker.setFileName(QStringLiteral("KyoCur.dbf"));
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<Row> rows;
        const int count = pick(60);
        for (int i = 0; i < count; ++i) {
            const QDate date = pick(20) == 0 ? QDate() : kStart.addDays(pick(400) - 30);
            const engine::Value rate = pick(25) == 0 ? engine::Value() : engine::Value(0.5 + pick(1000) / 100.0);
            rows.push_back(rateRow(codes[pick(5)], 2, date, rate));
        }
        // mostly the orderly case: each currency's dates rising
        if (round % 2 == 0)
            std::stable_sort(
                rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[2].toDate() < b[2].toDate(); });
        f.writeRates(rows);
        f.cur->ratesChanged();
        const QDate start = count > 0 ? rows.front()[2].toDate() : QDate();
        f.cur->StartDate = start;
        for (int q = 0; q < 50; ++q) {
            // a longer code never names a currency of three characters
            const QString code = pick(40) == 0 ? QStringLiteral("USDX") : QString::fromLatin1(codes[pick(5)]);
            const QDate date = pick(30) == 0 ? QDate() : kStart.addDays(pick(460) - 60);
            const double expected = currency::CurRateByWalk(walker, code, date, start);
            ASSERT_DOUBLE_EQ(f.cur->CurRate(code, date), expected)
                << "round " << round << ", " << code.toStdString() << " on " << date.toString().toStdString();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 2000);
}
