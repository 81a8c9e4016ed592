// Copying a project with its balances into a new one: 5,000 accounts and
// balances over 1,000,000 vouchers. The figure is the making (copying the
// tables, the header and the list entry) and the completion (balances,
// opening vouchers, currencies) beyond the balance calculation itself, which
// is measured on the way (goal: at most 2 s).
// Usage: newproject_bench [VOUCHERS] (default 1000000).
#include "engine/DbfFile.h"
#include "newproject/ProjectMaking.h"
#include "periods/BalanceCalculation.h"
#include "store/ProjectHeader.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kyo;

namespace
{

double seconds(qint64 ns) { return static_cast<double>(ns) / 1e9; }

// Pads the sample's chart with transfer accounts of series 0 up to count.
int padAccounts(const QString& path, int count)
{
    using namespace store::AccountField;
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    int have = static_cast<int>(file->recordCount());
    for (int n = 0; have < count; ++n, ++have) {
        file->blankRecord(record.data());
        file->setValue(record.data(), ACCSER, QStringLiteral("0"));
        file->setValue(record.data(), ACCTYP, QStringLiteral("T"));
        file->setValue(record.data(), ACCCOD, QStringLiteral("9%1").arg(n, 5, 10, QLatin1Char('0')));
        file->setValue(record.data(), ACCDES, QStringLiteral("Padding %1").arg(n));
        file->setValue(record.data(), ACCCUR, QStringLiteral("EUR"));
        file->setValue(record.data(), ACCPER, 0.0);
        file->append(record.data());
    }
    return have;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir root;
    const QString source = root.path() + QStringLiteral("/Src/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    const sample::SampleSummary summary = sample::writeSampleProject(source, options);
    const int accounts = padAccounts(source + QStringLiteral("KyoAcc.dbf"), 5000);
    std::printf("source: %d accounts, %d archived and %d current vouchers\n", accounts, summary.archivedVouchers,
        summary.currentVouchers);

    const QString folder = root.path() + QStringLiteral("/Copy/");
    QDir().mkpath(folder);
    newproject::MakeJob job;
    job.folder = folder;
    job.sourceFolder = source;
    job.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    job.copied = true;
    job.header = store::readHeader(source, summary.currentPeriodLastDay);
    job.header.title.clear();
    job.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
    job.name = QStringLiteral("Copy");
    // the income account: the first of series 0 the sample has
    job.header.projectCode = QStringLiteral("*400000");
    qint64 calculation = 0;
    job.balances = [&](const QString& accountsPath) {
        QElapsedTimer t;
        t.start();
        periods::BalanceJob b;
        b.projectFolder = source;
        b.programFolder = job.programFolder;
        b.accountsPath = accountsPath;
        const QDate last = summary.currentPeriodLastDay;
        b.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAC") + last.addDays(2).toString(QStringLiteral("dd-MM-yy"))
            + last.toString(QStringLiteral("dd-MM-yy")) + QStringLiteral("  ")));
        b.seriesCount = { 1, 1, 1, 1, 1 };
        b.rate = [](QStringView, QDate) { return 1.0; };
        b.today = last;
        b.gatherVouchers = false;
        const bool done = periods::calculateBalances(b).outcome == periods::Completed;
        calculation = t.nsecsElapsed();
        return done;
    };
    QElapsedTimer total;
    total.start();
    if (newproject::makeProject(job) != newproject::MakeOutcome::Made)
        return 1;
    const qint64 made = total.nsecsElapsed();
    newproject::Completion completion;
    completion.title = QStringLiteral("COPY");
    completion.months = 3;
    completion.startDate = summary.currentPeriodLastDay.addDays(1);
    completion.currency = QStringLiteral("EUR");
    newproject::completeProject(folder, completion, summary.currentPeriodLastDay);
    const qint64 all = total.nsecsElapsed();
    std::printf("making %.3f s (of it the balance calculation %.3f s), completion %.3f s\n", seconds(made),
        seconds(calculation), seconds(all - made));
    std::printf("beyond the balance calculation: %.3f s (goal: at most 2 s) %s\n", seconds(all - calculation),
        seconds(all - calculation) <= 2.0 ? "ok" : "TOO SLOW");
    return 0;
}
