// summary_bench: the summary, analytical, balances, operational and special
// reports over a project of 2,000 series-0 accounts and 25,000, 50,000 and
// 100,000 vouchers, from the definition to the prepared report with its page
// count (both balance runs, the roll-up to level 1 for S, A and the special
// report's transfer accounts, a line per account for L, O and the special
// report's expenses, the layout). Each figure is the best of three runs after a warm-up. Goal: at
// most 1.5 s per report at 100,000 vouchers, growing linearly with them.
//
//   ninja -C build summary_bench && build/bin/summary_bench [--accounts N]
#include "Measure.h"

#include "core/AppState.h"
#include "currency/Currencies.h"
#include "engine/DbfFile.h"
#include "reportengine/PreparedReport.h"
#include "ReportServices.h"
#include "reports/ReportRun.h"
#include "reports/SummaryReport.h"
#include "reports/TFrmQ1S.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "support/ScriptedDialogs.h"
#include "tools/sample/SampleProject.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

using namespace kyo;

namespace {

// Counts what reaches the output.
struct CountingOutput : reports::ReportOutput {
    int pages = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        pages = prepared.pageCount();
        return true;
    }
};

// Adds sub accounts below the series-0 leaves of the sample's chart until
// the series holds `wanted` accounts; the vouchers stay on the old leaves.
void growChart(const QString& path, int wanted)
{
    using namespace store::AccountField;
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    const std::uint32_t count = file->recordCount();
    std::vector<std::vector<char>> leaves;
    int series0 = 0;
    std::vector<char> rec(static_cast<size_t>(file->recordLength()));
    for (std::uint32_t n = 0; n < count; ++n) {
        file->readRecord(n, rec.data());
        if (file->value(rec.data(), ACCSER).toString() != QLatin1String("0"))
            continue;
        ++series0;
        const QString type = file->value(rec.data(), ACCTYP).toString();
        if (type != QLatin1String("S") && !file->value(rec.data(), ACCHSB).toBool())
            leaves.push_back(rec);
    }
    std::vector<char> batch;
    for (int i = 0; series0 + i < wanted; ++i) {
        const std::vector<char>& parent = leaves[static_cast<size_t>(i) % leaves.size()];
        std::vector<char> child = parent;
        const QString code = file->value(parent.data(), ACCCOD).toString().trimmed();
        file->setValue(child.data(), ACCCOD, engine::Value(QStringLiteral("%1%2").arg(code.left(1)).arg(i, 5, 10, QLatin1Char('0'))));
        file->setValue(child.data(), ACCSUB, engine::Value(code));
        file->setValue(child.data(), ACCLEV, engine::Value(file->value(parent.data(), ACCLEV).toInt() + 1));
        file->setValue(child.data(), ACCDES, engine::Value(QStringLiteral("Sub account %1").arg(i)));
        batch.insert(batch.end(), child.begin(), child.end());
    }
    if (!batch.empty())
        file->append(batch.data(), static_cast<std::uint32_t>(batch.size() / rec.size()));
}

int argument(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int accounts = argument(argc, argv, "--accounts", 2000);
    std::printf("summary_bench: %d series-0 accounts, best of 3 after a warm-up\n", accounts);
    std::printf("%-10s %8s %10s %8s %8s\n", "family", "vouchers", "seconds", "pages", "per 100k");
    for (const int vouchers : { 25000, 50000, 100000 }) {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/Bench/");
        sample::SampleOptions options;
        options.vouchers = vouchers;
        sample::writeSampleProject(folder, options);
        growChart(folder + QStringLiteral("KyoAcc.dbf"), accounts);

        app::AppState app;
        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 12, 24);
        {
            QFile ini(app.settingsFile);
            if (!ini.open(QIODevice::WriteOnly))
                return 1;
            ini.write("[Prjs]\r\nBench=" + folder.toUtf8() + "\r\n");
        }
        app.projectName = QStringLiteral("Bench");
        app.userLevel = 14;
        platform::ScriptedDialogs dialogs;
        dialogs.acceptPlainBoxes(true);
        store::TDM1 dm(app, dialogs);
        store::ProjectSession session(app, dm, dialogs);
        if (!session.OpenProject()) {
            std::fprintf(stderr, "the project does not open: %s\n", qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
            return 1;
        }
        currency::Currencies currencies(dm.TblCur, session.header.currency);
        currencies.LoadCurList();
        definition::ReportDefinition definition;
        CountingOutput output;
        reports::TFrmQ1S layout;
        reports::ReportBuilders builders;
        for (QChar c : QStringLiteral("SALOE"))
            builders[c] = [&layout](reports::ReportRun& r) { reports::buildSummaryReport(r, layout); };
        bench::ReportServices services;
        reports::ReportRun run(
            { app, dm, session, dialogs, definition }, services.to(output, &currencies), std::move(builders));

        const std::pair<const char*, QString> cases[] = {
            { "Summary", QStringLiteral("S00011119EURCT01-01-2431-03-25K ") },
            { "Analytical", QStringLiteral("A00011119EURCT01-01-2431-03-25K ") },
            { "Balances", QStringLiteral("L00011199EURCT01-01-2431-03-25K ") },
            { "Operational", QStringLiteral("O00011199EURCT01-01-2431-03-25K ") },
            { "Special", QStringLiteral("E00000019EURCT01-01-2431-03-25K @T  C04100  L04200  A04300  ") },
        };
        for (const auto& entry : cases) {
            const char* title = entry.first;
            const QString& text = entry.second;
            const double best = bench::bestOf(3, [&] {
                definition = definition::ReportDefinition::fromStored(text);
                output.pages = 0;
                run.RunReport();
            });
            if (output.pages == 0) {
                std::fprintf(stderr, "%s printed nothing: %s\n", title, qPrintable(run.failure()));
                return 1;
            }
            std::printf("%-10s %8d %10.3f %8d %8.3f\n", title, vouchers, best, output.pages, best * 100000.0 / vouchers);
        }
        session.CloseProject();
    }
    return 0;
}
