// report_bench: a flat report of 10,000 lines (about 200 pages) prepared
// with its page count, its first page drawn as the preview draws it, every
// page drawn in turn with the resident memory before and after, and the CSV
// and XLSX exports. Each timed figure runs once to warm up, then three
// times; the best run counts. Goals: prepare <= 1 s, first page <= 0.3 s,
// each export <= 1 s, memory not growing with the pages drawn.
//
//   ninja -C build report_bench && build/bin/report_bench [--lines N]
#include "Measure.h"

#include "engine/DbfFile.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SpreadsheetExport.h"
#include "reports/ReportRun.h"
#include "reports/TFrmQ1V.h"
#include "store/TableLayouts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

using namespace kyo;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int lines = 10000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lines") == 0)
            lines = std::atoi(argv[i + 1]);

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    engine::DbfFile::create(folder + QStringLiteral("Nix1.dbf"), store::flatVoucherLayout());
    reports::TFrmQ1V layout;
    engine::Table& t = layout.table();
    t.setFolder(folder);
    t.setFileName(QStringLiteral("Nix1.dbf"));
    t.setExclusive(true);
    t.open();
    for (int n = 1; n <= lines; ++n) {
        const QString marker = n % 50 == 0 ? QStringLiteral("{n03000200") : n % 97 == 0 ? QStringLiteral("{l") : QString();
        t.appendRecord({ engine::Value(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))),
            engine::Value(QDate(2005, 1, 1).addDays(n % 365)), engine::Value(QStringLiteral("EUR")),
            engine::Value(n * 1.25), engine::Value(QStringLiteral("Payer %1").arg(n % 40)),
            engine::Value(QStringLiteral("Description of line %1").arg(n)), engine::Value(QStringLiteral("R%1").arg(n)),
            engine::Value(QStringLiteral("1100")), engine::Value(QStringLiteral(" Bank")), engine::Value(),
            engine::Value(), engine::Value(), engine::Value(), engine::Value(), engine::Value(), engine::Value(),
            engine::Value(marker) });
    }
    layout.placeColumns(QStringLiteral("00010405030207080600"), QStringLiteral("050070160260090030050150060"));
    reportengine::Report& r = layout.report();
    reportengine::Control& pages = r.control(QStringLiteral("XprPag"));
    pages.left = 1132;

    reportengine::PreparedReport prepared;
    const double prepare = bench::bestOf(3, [&] {
        prepared = reportengine::Prepare(r);
        pages.expression = reports::ReportRun::PageCountExpr(prepared.pageCount());
    });
    std::printf("prepare %d lines, %d pages:        %.3f s   (goal <= 1 s)\n", lines, prepared.pageCount(), prepare);

    // the preview's first page at fit-to-window size (about 900 x 640 pixels)
    QImage screen(900, 640, QImage::Format_ARGB32_Premultiplied);
    const double devicePerUnit = 640.0 / prepared.pageSize().height();
    const double first = bench::bestOf(3, [&] {
        screen.fill(Qt::white);
        QPainter p(&screen);
        reportengine::paintPage(p, prepared, 0, devicePerUnit);
    });
    std::printf("first page drawn:                  %.3f s   (goal <= 0.3 s)\n", first);

    bench::Memory::resetPeak();
    const long long before = bench::Memory::resident();
    for (int page = 0; page < prepared.pageCount(); ++page) {
        screen.fill(Qt::white);
        QPainter p(&screen);
        reportengine::paintPage(p, prepared, page, devicePerUnit);
    }
    const long long after = bench::Memory::resident();
    std::printf("resident memory before/after drawing every page: %.1f / %.1f MB\n", before / 1048576.0,
        after / 1048576.0);

    const QString csv = folder + QStringLiteral("out.csv");
    const QString xlsx = folder + QStringLiteral("out.xlsx");
    const double csvTime = bench::bestOf(3, [&] { reportengine::writeCsv(prepared, csv); });
    std::printf("CSV export:                        %.3f s   (goal <= 1 s)\n", csvTime);
    const double xlsxTime = bench::bestOf(3, [&] { reportengine::writeXlsx(prepared, xlsx); });
    std::printf("XLSX export:                       %.3f s   (goal <= 1 s)\n", xlsxTime);
    const QString pdf = folder + QStringLiteral("out.pdf");
    const double pdfTime = bench::bestOf(1, [&] { reportengine::writePdf(prepared, pdf); });
    std::printf("PDF of every page (for reference): %.3f s\n", pdfTime);
    return 0;
}
