// The vouchers report over one period of 10,000, 100,000 and 1,000,000
// vouchers, sorted on the currency and the debit account with headings,
// details and subtotals on both levels: the time from the run's start to
// the prepared report with its page count, and the peak memory the run
// needs beyond what the process held before. With --export the run also
// writes the report as CSV and XLSX, and the peak memory includes that.
#include "../bench/Measure.h"
#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SpreadsheetExport.h"
#include "reports/ReportBuilders.h"
#include "ReportServices.h"
#include "reports/ReportRun.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

using namespace kyo;

namespace {

struct PageCount : reports::ReportOutput {
    int pages = 0;
    int lines = 0;
    double seconds = 0;
    QElapsedTimer* timer = nullptr;
    QString exportTo; // with --export: the folder the CSV and XLSX files go to
    double exportSeconds = 0;
    QString pdfTo; // with --pdf: the PDF file written
    double pdfSeconds = 0;
    long long pdfBytes = 0;
    long long pdfMemory = 0; // the peak's growth while the PDF is written
    long long peakBeforePdf = 0; // the run's peak until then
    // with --pdf, the reference: the same pages through Qt's PDF engine
    double qtPdfSeconds = 0;
    long long qtPdfBytes = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        seconds = timer->nsecsElapsed() / 1e9;
        pages = prepared.pageCount();
        lines = prepared.lineCount();
        if (!pdfTo.isEmpty()) {
            QElapsedTimer t;
            peakBeforePdf = bench::Memory::peak();
            bench::Memory::resetPeak();
            const long long residentBefore = bench::Memory::resident();
            t.start();
            if (!reportengine::writePdf(prepared, pdfTo))
                return false;
            pdfSeconds = t.nsecsElapsed() / 1e9;
            pdfMemory = bench::Memory::peak() - residentBefore;
            pdfBytes = QFileInfo(pdfTo).size();
            QFile::remove(pdfTo);
            const QString qtPdf = pdfTo + QStringLiteral(".qt.pdf");
            t.start();
            {
                QPdfWriter writer(qtPdf);
                writer.setResolution(1200);
                writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                    prepared.orientation() == reportengine::Orientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait,
                    QMarginsF()));
                if (!reportengine::paintPages(writer, prepared))
                    return false;
            }
            qtPdfSeconds = t.nsecsElapsed() / 1e9;
            qtPdfBytes = QFileInfo(qtPdf).size();
            QFile::remove(qtPdf);
        }
        if (exportTo.isEmpty())
            return true;
        QElapsedTimer t;
        t.start();
        const bool ok = reportengine::writeCsv(prepared, exportTo + QStringLiteral("/out.csv"))
            && reportengine::writeXlsx(prepared, exportTo + QStringLiteral("/out.xlsx"));
        exportSeconds = t.nsecsElapsed() / 1e9;
        return ok;
    }
};

struct Figure {
    double seconds = 0;
    int pages = 0;
    int lines = 0;
    long long memory = 0;
    double exportSeconds = 0;
    double pdfSeconds = 0;
    long long pdfBytes = 0;
    long long pdfMemory = 0;
    double qtPdfSeconds = 0;
    long long qtPdfBytes = 0;
};

Figure run(const QString& root, const QString& programFolder, int vouchers, int runs, bool exports, bool pdf)
{
    const QString project = root + QStringLiteral("/p%1/").arg(vouchers);
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: a million spread over ten
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    const sample::SampleSummary summary = sample::writeSampleProject(project, options);
    app::AppState app;
    app.programFolder = programFolder;
    app.settingsFile = root + QStringLiteral("/Kyo%1.ini").arg(vouchers);
    app.today = QDate(2026, 12, 24);
    QFile ini(app.settingsFile);
    if (!ini.open(QIODevice::WriteOnly))
        return {};
    ini.write(QByteArray("[Prjs]\r\nBench=") + project.toUtf8() + "\r\n");
    ini.close();
    platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    app.projectName = QStringLiteral("Bench");
    app.userLevel = 14;
    if (!session.OpenProject())
        return {};
    // every voucher of the project in the one period of the run
    const QString period = QStringLiteral("T") + summary.startDate.toString(QStringLiteral("dd-MM-yy"))
        + summary.currentPeriodLastDay.toString(QStringLiteral("dd-MM-yy"));
    auto definition = definition::ReportDefinition::fromStored(QStringLiteral("V0CT11111EURS") + period + QStringLiteral("  abcdft"));
    PageCount output;
    QElapsedTimer timer;
    output.timer = &timer;
    if (exports)
        output.exportTo = root;
    if (pdf)
        output.pdfTo = root + QStringLiteral("/out%1.pdf").arg(vouchers);
    bench::ReportServices services;
    reports::ReportRun report(
        { app, dm, session, dialogs, definition }, services.to(output), reports::reportBuilders());
    Figure f;
    f.seconds = 1e9;
    for (int r = 0; r <= runs; ++r) {
        bench::Memory::resetPeak();
        const long long before = bench::Memory::resident();
        timer.start();
        report.RunReport();
        const long long grown = std::max(bench::Memory::peak(), output.peakBeforePdf) - before;
        if (report.delivered() != r + 1) {
            std::fprintf(stderr, "the run failed: %s\n", report.failure().toLocal8Bit().constData());
            return {};
        }
        if (r > 0) { // the first run warms the page cache
            if (output.seconds + output.pdfSeconds < f.seconds + f.pdfSeconds) {
                f.seconds = output.seconds;
                f.pdfSeconds = output.pdfSeconds;
                f.pdfBytes = output.pdfBytes;
            }
            f.pdfMemory = std::max(f.pdfMemory, output.pdfMemory);
            if (f.qtPdfSeconds == 0 || output.qtPdfSeconds < f.qtPdfSeconds) {
                f.qtPdfSeconds = output.qtPdfSeconds;
                f.qtPdfBytes = output.qtPdfBytes;
            }
            f.exportSeconds = output.exportSeconds;
        }
        f.memory = std::max(f.memory, grown);
    }
    f.pages = output.pages;
    f.lines = output.lines;
    session.CloseProject();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    int runs = 2;
    bool large = true;
    bool exports = false;
    bool pdf = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-million") == 0)
            large = false;
        else if (std::strcmp(argv[i], "--export") == 0)
            exports = true;
        else if (std::strcmp(argv[i], "--pdf") == 0)
            pdf = true;
    }
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QTemporaryDir root;
    std::printf("Vouchers report, sorted on currency and debit account, headings, details and subtotals on both levels\n");
    std::printf("%10s %10s %8s %10s %12s %14s\n", "vouchers", "seconds", "pages", "lines", "peak MB", "bytes a line");
    double at100k = 0;
    long long memoryAt100k = 0;
    long long memoryAtMillion = 0;
    int pagesAt100k = 0;
    int pagesAtMillion = 0;
    bool ok = true;
    std::vector<int> sizes { 10000, 100000 };
    if (pdf) {
        sizes = { 1, 100000 }; // the PDF of 100,000 beside that of one voucher
        large = false;
    }
    if (large)
        sizes.push_back(1000000);
    double wholeAtOne = 0, wholeAt100k = 0, pdfAt100k = 0;
    for (int n : sizes) {
        const Figure f = run(root.path(), programFolder, n, runs, exports, pdf);
        if (f.pages == 0) {
            ok = false;
            continue;
        }
        std::printf("%10d %10.3f %8d %10d %12.1f %14.0f", n, f.seconds, f.pages, f.lines, f.memory / 1048576.0,
            double(f.memory) / std::max(1, f.lines));
        if (exports)
            std::printf("   CSV and XLSX written in %.2f s", f.exportSeconds);
        if (pdf)
            std::printf("   PDF written in %.3f s (%.2f ms a page, %.1f MB, peak +%.1f MB); Qt's PDF engine %.3f s (%.1f MB): %.2fx",
                f.pdfSeconds, 1000 * f.pdfSeconds / f.pages, f.pdfBytes / 1048576.0, f.pdfMemory / 1048576.0, f.qtPdfSeconds,
                f.qtPdfBytes / 1048576.0, f.pdfSeconds / std::max(1e-9, f.qtPdfSeconds));
        std::printf("\n");
        if (n == 1)
            wholeAtOne = f.seconds + f.pdfSeconds;
        if (n == 100000) {
            wholeAt100k = f.seconds + f.pdfSeconds;
            pdfAt100k = f.pdfSeconds;
        }
        if (n == 100000) {
            at100k = f.seconds;
            memoryAt100k = f.memory;
            pagesAt100k = f.pages;
        }
        if (n == 1000000) {
            memoryAtMillion = f.memory;
            pagesAtMillion = f.pages;
        }
    }
    if (pdf) {
        const double beyond = wholeAt100k - wholeAtOne;
        std::printf("goal: 100,000 vouchers to PDF within 2 s beyond one voucher: %.3f s (of it the PDF %.3f s)  %s\n",
            beyond, pdfAt100k, wholeAt100k > 0 && beyond <= 2 ? "PASS" : "MISS");
        return ok ? 0 : 1;
    }
    std::printf("goal: 100,000 vouchers within 2 s: %.3f s  %s\n", at100k, at100k > 0 && at100k <= 2 ? "PASS" : "MISS");
    if (memoryAtMillion > 0) {
        // ten times the pages: what the memory grew by is what the pages cost
        const double grown = double(memoryAtMillion - memoryAt100k) / 1048576.0;
        std::printf("goal: memory not growing with the pages: %.1f MB more for %d more pages  %s\n", grown,
            pagesAtMillion - pagesAt100k, grown <= 8 ? "PASS" : "MISS");
    }
    return ok ? 0 : 1;
}
