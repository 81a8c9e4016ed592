// The balances chart (ten accounts, 24 month ends, one walk with a bucket per
// month) beside one balance calculation over the same vouchers.
#include "charts/ChartFigures.h"
#include "currency/Currencies.h"
#include "engine/Table.h"
#include "periods/BalanceCalculation.h"
#include "definition/ReportDefinition.h"
#include "store/ProjectHeader.h"
#include "store/ProjectState.h"
#include "store/SeriesStats.h"
#include "tools/sample/SampleProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace kyo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int vouchers = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    const int runs = 5;
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kyo-charts-bench-XXXXXX"));
    const QString folder = root.path() + QStringLiteral("/p/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    options.closedPeriods = 7; // two years of archive and the open quarter
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    const sample::SampleSummary summary = sample::writeSampleProject(folder, options);
    const QDate today = QDate::currentDate();
    store::ProjectHeader header = store::readHeader(folder, today);
    store::ProjectState state;
    {
        engine::Table t;
        t.setFolder(folder);
        t.setFileName(QStringLiteral("KyoAcc.dbf"));
        store::CountSeries(t, header.series, state);
    }
    engine::Table rates;
    rates.setFolder(folder);
    rates.setFileName(QStringLiteral("KyoCur.dbf"));
    currency::Currencies currencies(rates, header.currency);
    currencies.LoadCurList();

    const QDate until = summary.currentPeriodLastDay;
    const QDate from = QDate(until.year(), until.month(), 1).addMonths(-23);
    auto d = definition::ReportDefinition::fromStored(QStringLiteral("S0001019EURC"));
    d.period = definition::Period::of(QLatin1Char('T'), from, until);

    periods::BalanceJob job;
    job.projectFolder = folder;
    job.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    job.accountsPath = folder + QStringLiteral("KyoAcc.dbf");
    definition::ReportDefinition calc = d;
    calc.period.kind = QLatin1Char('t');
    job.select(calc);
    job.seriesCount = state.seriesCount;
    job.currencyCount = currencies.CurCount();
    job.rate = [&](QStringView c, QDate day) { return currencies.CurRate(c, day); };
    job.today = today;
    job.from = QDate(from.year(), from.month(), 1).addDays(-10000);
    job.until = until;
    job.writeAccounts = false;
    job.gatherVouchers = false;

    charts::ChartSource source;
    source.projectFolder = folder;
    source.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    source.seriesCount = state.seriesCount;
    source.header = &header;
    source.currencies = &currencies;
    source.today = today;
    charts::ChartRequest request;
    request.kind = charts::ChartKind::Balances;
    request.definition = d;
    request.codes = QStringLiteral("1110,1120,1210,1510,1520,1610,1000,1100,1500,1600").split(QLatin1Char(','));
    request.from = from;
    request.until = until;

    periods::calculateBalances(job); // warm the page cache
    double calcBest = 1e9, chartBest = 1e9;
    size_t months = 0;
    int walked = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const periods::BalanceResult result = periods::calculateBalances(job);
        calcBest = std::min(calcBest, t.nsecsElapsed() / 1e9);
        t.restart();
        const charts::ChartOutcome chart = charts::computeChart(source, request);
        chartBest = std::min(chartBest, t.nsecsElapsed() / 1e9);
        if (!chart.completed || result.outcome != periods::Completed) {
            std::printf("failed: %s %s\n", qPrintable(chart.error), qPrintable(result.error));
            return 1;
        }
        months = chart.figures.monthEnds.size();
        walked = result.vouchers;
    }
    std::printf("%d vouchers (%d in the window): balances chart of %d accounts over %zu month ends %.3f s; one balance "
                "calculation %.3f s; "
                "ratio %.2f (goal <= 1.5)\n",
        vouchers, walked, int(request.codes.size()), months, chartBest, calcBest, chartBest / calcBest);
    return 0;
}
