// currency_bench: the rate lookup CurRate over 1,000,000 (currency, date)
// pairs on a currency table of 3 currencies x 1,000 rate rows, against the
// walk over the table that the lookup's index replaces. Each figure runs
// once to warm up, then three times; the best run counts. The index is
// rebuilt before every run, so its figure includes reading the table.
// Every answer of the walk's sample is checked against the index's;
// a difference prints WRONG RESULT and the program exits with 1.
//
//   ninja -C build currency_bench && build/bin/currency_bench [--lookups N] [--rows N] [--walk N]
// (--walk: how many lookups the walk's figure times, 2,000 by default)
#include "Measure.h"

#include "currency/Currencies.h"
#include "currency/RateWalk.h"
#include "engine/DbfFile.h"
#include "engine/Table.h"
#include "store/TableLayouts.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace kyo;

namespace
{

constexpr double kGoalSeconds = 0.2;
const char* const kCodes[] = { "EUR", "USD", "JPY" };

struct Pair {
    QString code;
    QDate date;
};

// Rows as they accumulate over time: one rate a day for each currency.
void writeRates(const QString& path, QDate start, int rowsPerCurrency)
{
    engine::DbfFile::create(path, store::currencyLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    std::vector<char> batch;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> drift(-0.01, 0.01);
    double rates[] = { 1.0, 0.92, 0.0062 };
    for (int day = 0; day < rowsPerCurrency; ++day) {
        for (int c = 0; c < 3; ++c) {
            using namespace store::CurrencyField;
            file->blankRecord(record.data());
            file->setValue(record.data(), CURNAM, QString::fromLatin1(kCodes[c]));
            file->setValue(record.data(), CURDEC, c == 2 ? 0 : 2);
            file->setValue(record.data(), CURDAT, start.addDays(day));
            if (c > 0)
                rates[c] *= 1.0 + drift(rng);
            file->setValue(record.data(), CURRAT, rates[c]);
            batch.insert(batch.end(), record.begin(), record.end());
        }
    }
    file->append(batch.data(), static_cast<std::uint32_t>(rowsPerCurrency * 3));
}

} // namespace

int main(int argc, char** argv)
{
    int lookups = 1000000;
    int rowsPerCurrency = 1000;
    int walkSample = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lookups") == 0)
            lookups = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rows") == 0)
            rowsPerCurrency = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--walk") == 0)
            walkSample = std::atoi(argv[i + 1]);
    }
    if (lookups <= 0 || rowsPerCurrency <= 0 || walkSample <= 0) {
        std::fprintf(stderr, "usage: currency_bench [--lookups N] [--rows N] [--walk N]\n");
        return 2;
    }
    walkSample = std::min(walkSample, lookups);

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QDate start(2020, 1, 1);
    writeRates(folder + QStringLiteral("KyoCur.dbf"), start, rowsPerCurrency);

    engine::Table table(QStringLiteral("TblCur"));
    table.setFolder(folder);
    table.setFileName(QStringLiteral("KyoCur.dbf"));
    QString selected;
    currency::Currencies currencies(table, selected);
    currencies.LoadCurList();

    // dates from a month before the start to a month past the last rate
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> code(0, 2);
    std::uniform_int_distribution<int> day(-30, rowsPerCurrency + 30);
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<size_t>(lookups));
    for (int i = 0; i < lookups; ++i)
        pairs.push_back({ QString::fromLatin1(kCodes[code(rng)]), start.addDays(day(rng)) });

    double checksum = 0;
    const double indexSeconds = bench::bestOf(
        3,
        [&] {
            double sum = 0;
            for (const Pair& p : pairs)
                sum += currencies.CurRate(p.code, p.date);
            checksum = sum;
        },
        [&] { currencies.ratesChanged(); });

    bool wrong = false;
    std::vector<double> walked(static_cast<size_t>(walkSample));
    const double walkSeconds = bench::bestOf(1, [&] {
        for (int i = 0; i < walkSample; ++i)
            walked[static_cast<size_t>(i)] = currency::CurRateByWalk(
                table, pairs[static_cast<size_t>(i)].code, pairs[static_cast<size_t>(i)].date, currencies.StartDate);
    });
    for (int i = 0; i < walkSample; ++i) {
        const Pair& p = pairs[static_cast<size_t>(i)];
        if (currencies.CurRate(p.code, p.date) != walked[static_cast<size_t>(i)]) {
            std::printf("WRONG RESULT: %s on %s: index %.10f, walk %.10f\n", qPrintable(p.code),
                qPrintable(p.date.toString(Qt::ISODate)), currencies.CurRate(p.code, p.date),
                walked[static_cast<size_t>(i)]);
            wrong = true;
            break;
        }
    }

    const double walkPerLookup = walkSeconds / walkSample;
    std::printf("currency_bench: CurRate over %d (currency, date) pairs, 3 currencies x %d rate rows\n", lookups,
        rowsPerCurrency);
    std::printf("  index: %.4f s (%.0f ns a lookup, the index built once)   goal < %.1f s: %s\n", indexSeconds,
        indexSeconds / lookups * 1e9, kGoalSeconds, indexSeconds < kGoalSeconds ? "met" : "MISSED");
    std::printf("  walk : %.3f ms a lookup over %d lookups, about %.0f s for all %d\n", walkPerLookup * 1e3, walkSample,
        walkPerLookup * lookups, lookups);
    std::printf(
        "  index is %.0fx faster than the walk; checksum %.6f\n", walkPerLookup * lookups / indexSeconds, checksum);
    return wrong ? 1 : 0;
}
