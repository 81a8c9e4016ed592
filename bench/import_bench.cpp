// The import of vouchers from another project: the conversion ("Next") and
// the change of the project ("Proceed") with Copy on every series, and the
// conversion with Summarize, over 25,000, 50,000 and 100,000 vouchers, so
// the times show whether they grow linearly. Goal: Proceed and Summarize
// over 100,000 vouchers at most 2 s each.
// Usage: import_bench [VOUCHERS] (default 90000; a period takes fewer than 99,000)
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "import/ImportRun.h"
#include "import/SourceCheck.h"
#include "tools/sample/SampleProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kyo;

namespace
{

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

struct Times {
    double next = 0;
    double proceed = 0;
    std::uint32_t count = 0;
};

Times importOnce(const QString& source, const QString& target, bool summarize)
{
    const import::SourceInfo info = import::checkSource(source, target, {});
    import::ImportSettings s;
    s.source = source;
    s.sourceFirst = import::numberText(info.first);
    s.sourceLast = import::numberText(info.last);
    s.actions = QStringLiteral("00000");
    s.levels = QStringLiteral("99999");
    s.summarize = summarize;
    std::vector<import::ImportSettings> rows { s };
    const import::AccountIndex accounts = import::readAccountIndex(target + QStringLiteral("KyoAcc.dbf"));
    import::RunContext context;
    context.projectFolder = target;
    context.workingDate = QDate(2025, 1, 15);
    context.accounts = &accounts;
    context.currencies = { QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("JPY"), QStringLiteral("CHF"), QStringLiteral("GBP") };
    Times t;
    QElapsedTimer timer;
    import::ImportRun run(target);
    timer.start();
    if (auto failed = run.prepare(rows, context)) {
        std::fprintf(stderr, "%s\n", qPrintable(*failed));
        std::exit(1);
    }
    t.next = seconds(timer);
    t.count = run.count();
    timer.restart();
    run.proceed(rows);
    t.proceed = seconds(timer);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // 90,000: a period takes fewer than 99,000 vouchers (its numbers run
    // modulo 100,000), the target's own and the imported ones together
    const int full = argc > 1 ? std::atoi(argv[1]) : 90000;
    QTemporaryDir root;
    try {
        std::printf("%10s %12s %12s %14s\n", "vouchers", "Next (s)", "Proceed (s)", "Summarize (s)");
        for (const int n : { full / 4, full / 2, full }) {
            const QString source = root.path() + QStringLiteral("/source%1/").arg(n);
            const QString target = root.path() + QStringLiteral("/target%1/").arg(n);
            sample::SampleOptions options;
            options.vouchers = n;
            options.closedPeriods = 0; // every voucher current
            sample::writeSampleProject(source, options);
            options.vouchers = 100;
            options.seed = 3;
            sample::writeSampleProject(target, options);
            const QString scratch = target + QStringLiteral("scratch/");
            QDir().mkpath(scratch);
            engine::FolderPath::setScratchFolder(target, scratch);
            const Times copy = importOnce(source, target, false);
            const Times summary = importOnce(source, target, true);
            std::printf("%10u %12.3f %12.3f %14.3f\n", copy.count, copy.next, copy.proceed, summary.next);
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
