// books_bench: the books report (Standard) of every series-0 account, from
// the definition to a prepared report with its page count, as the program
// runs it: the scratch copy of the accounts, the balance calculation of the
// opening balances, the period's vouchers, the book lines and the pages.
// Two sizes, the second twice the first in accounts and in vouchers, so the
// ratio of their times shows whether the work grows linearly (about 2x) or
// with accounts x vouchers (about 4x). Goal: 2,000 accounts over 100,000
// vouchers in at most 2 s. The vouchers of the project's first quarter make
// the opening balances, the later ones (four fifths) are printed. Each size runs once to warm up, then three times;
// the best run counts.
//
//   ninja -C build books_bench && build/bin/books_bench [--vouchers N]
#include "core/AppState.h"
#include "engine/DbfFile.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reports/ReportBuilders.h"
#include "ReportServices.h"
#include "reports/ReportRun.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "support/ScriptedDialogs.h"
#include "tools/sample/SampleProject.h"

#include "Measure.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace kyo;

namespace {

struct PageCount : reports::ReportOutput {
    int pages = 0;
    QString pdf; // with --pdf: the file the pages are written to
    double pdfSeconds = 0;
    // with --pdf, the reference (left out of the run's time): the same pages
    // through Qt's PDF engine
    double qtPdfSeconds = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        pages = prepared.pageCount();
        if (pdf.isEmpty())
            return true;
        QElapsedTimer t;
        t.start();
        if (!reportengine::writePdf(prepared, pdf))
            return false;
        pdfSeconds = double(t.nsecsElapsed()) / 1e9;
        t.start();
        QPdfWriter writer(pdf + QStringLiteral(".qt.pdf"));
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
            prepared.orientation() == reportengine::Orientation::Landscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait,
            QMarginsF()));
        const bool ok = reportengine::paintPages(writer, prepared);
        qtPdfSeconds = double(t.nsecsElapsed()) / 1e9;
        return ok;
    }
};

bool withPdf = false;

// A sample project with extra series-0 expense accounts under 6500 up to
// the count, and the vouchers' series-0 accounts spread over all of them.
sample::SampleSummary writeProject(const QString& folder, int accounts, int vouchers)
{
    sample::SampleOptions options;
    options.vouchers = vouchers;
    const sample::SampleSummary summary = sample::writeSampleProject(folder, options);

    auto acc = engine::DbfFile::open(folder + QStringLiteral("KyoAcc.dbf"), engine::OpenMode::Exclusive);
    std::vector<char> rec(std::size_t(acc->recordLength()));
    int series0 = 0;
    for (std::uint32_t i = 0; i < acc->recordCount(); ++i) {
        acc->readRecord(i, rec.data());
        series0 += acc->value(rec.data(), store::AccountField::ACCSER).toString() == QLatin1String("0");
    }
    std::vector<QString> codes;
    for (int n = 0; series0 + n < accounts; ++n) {
        const QString code = QString::number(70000 + n);
        acc->blankRecord(rec.data());
        using namespace store::AccountField;
        acc->setValue(rec.data(), ACCSER, engine::Value(QStringLiteral("0")));
        acc->setValue(rec.data(), ACCTYP, engine::Value(QStringLiteral("E")));
        acc->setValue(rec.data(), ACCCOD, engine::Value(code));
        acc->setValue(rec.data(), ACCSUB, engine::Value(QStringLiteral("6500")));
        acc->setValue(rec.data(), ACCLEV, engine::Value(2));
        acc->setValue(rec.data(), ACCDES, engine::Value(QStringLiteral("Cost centre ") + code));
        acc->setValue(rec.data(), ACCCUR, engine::Value(QStringLiteral("EUR")));
        acc->setValue(rec.data(), ACCHSB, engine::Value(false));
        acc->append(rec.data());
        codes.push_back(code);
    }
    acc.reset();

    // every fifth voucher, archived or current, debits one of the new accounts instead
    std::size_t next = 0;
    for (const char* table : { "KyoVob.dbf", "KyoVou.dbf" }) {
        auto vou = engine::DbfFile::open(folder + QLatin1String(table), engine::OpenMode::Exclusive);
        const int debit = vou->fieldIndex(u"VOUA0D");
        std::vector<char> before(std::size_t(vou->recordLength())), after(before.size());
        for (std::uint32_t i = 0; i < vou->recordCount() && !codes.empty(); i += 5) {
            vou->readRecord(i, before.data());
            after = before;
            vou->setValue(after.data(), debit, engine::Value(codes[next++ % codes.size()]));
            vou->writeRecord(i, after.data(), before.data());
        }
    }
    return summary;
}

struct Figures {
    double seconds = 0;
    int pages = 0;
    int accounts = 0;
    long long memory = 0; // the largest growth of the peak resident set over a run
    double pdfSeconds = 0;
    double qtPdfSeconds = 0;
};

Figures measure(int accounts, int vouchers)
{
    QTemporaryDir root;
    const QString demo = root.path() + QStringLiteral("/Demo/");
    const sample::SampleSummary summary = writeProject(demo, accounts, vouchers);

    app::AppState app;
    app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
    app.today = summary.workingDate;
    app.projectName = QStringLiteral("Demo");
    app.userLevel = 14;
    QFile ini(app.settingsFile);
    ini.open(QIODevice::WriteOnly);
    ini.write("[Prjs]\r\nDemo=" + demo.toUtf8() + "\r\n");
    ini.close();
    platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true); // the sample's numbers pass 99999 at this size and the opening says so
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    if (!session.OpenProject()) {
        std::fprintf(stderr, "the project does not open: %s\n", qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
        return {};
    }
    definition::ReportDefinition definition;
    PageCount out;
    if (withPdf)
        out.pdf = root.path() + QStringLiteral("/books.pdf");
    bench::ReportServices services;
    reports::ReportRun run({ app, dm, session, dialogs, definition }, services.to(out), reports::reportBuilders());
    auto d = definition::ReportDefinition::fromStored(QStringLiteral("B00011100EURA"));
    // the first quarter gives the opening balances, the rest is the period
    d.period = definition::Period::of(QLatin1Char('T'), summary.startDate.addMonths(3), summary.currentPeriodLastDay);
    d.savedUnder = QLatin1Char('.');
    d.setSides({});

    Figures best;
    for (int pass = 0; pass < 4; ++pass) {
        definition = d;
        bench::Memory::resetPeak();
        const long long before = bench::Memory::resident();
        QElapsedTimer t;
        t.start();
        run.RunReport();
        const double s = double(t.nsecsElapsed()) / 1e9 - out.qtPdfSeconds;
        best.memory = std::max(best.memory, bench::Memory::peak() - before);
        if (out.pages == 0) {
            std::fprintf(stderr, "no report: %s\n", qPrintable(run.failure()));
            return {};
        }
        if (pass > 0 && (best.seconds == 0 || s < best.seconds)) {
            best.seconds = s;
            best.pdfSeconds = out.pdfSeconds;
            best.qtPdfSeconds = out.qtPdfSeconds;
        }
        best.pages = out.pages;
    }
    best.accounts = accounts;
    session.CloseProject();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    int vouchers = 100000;
    bool million = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vouchers") == 0 && i + 1 < argc)
            vouchers = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--million") == 0)
            million = true;
        if (std::strcmp(argv[i], "--pdf") == 0)
            withPdf = true;
    }
    if (withPdf) {
        // the books of 2,000 accounts over 100,000 vouchers, from the definition to the written PDF
        const Figures pdf = measure(2000, vouchers);
        std::printf("books to PDF, 2,000 accounts, %d vouchers: %.3f s, %d pages, %.2f ms a page (goal <= 3 s) %s\n",
            vouchers, pdf.seconds, pdf.pages, 1000 * pdf.seconds / std::max(1, pdf.pages),
            pdf.seconds > 0 && pdf.seconds <= 3 ? "PASS" : "MISS");
        std::printf("    of it the PDF %.3f s; the same pages through Qt's PDF engine %.3f s: %.2fx\n", pdf.pdfSeconds,
            pdf.qtPdfSeconds, pdf.pdfSeconds / std::max(1e-9, pdf.qtPdfSeconds));
        return pdf.seconds > 0 ? 0 : 1;
    }
    const Figures half = measure(1000, vouchers / 2);
    const Figures full = measure(2000, vouchers);
    std::printf("books, 1,000 accounts, %d vouchers: %.3f s, %d pages, %.1f MB more at the peak\n", vouchers / 2,
        half.seconds, half.pages, half.memory / 1048576.0);
    std::printf("books, 2,000 accounts, %d vouchers: %.3f s, %d pages (goal <= 2 s), %.1f MB more at the peak\n",
        vouchers, full.seconds, full.pages, full.memory / 1048576.0);
    if (million) {
        const Figures large = measure(2000, 1000000);
        std::printf("books, 2,000 accounts, 1000000 vouchers: %.3f s, %d pages, %.1f MB more at the peak "
                    "(goal <= 100 MB, as at 100,000) %s\n",
            large.seconds, large.pages, large.memory / 1048576.0, large.memory <= 100ll << 20 ? "PASS" : "MISS");
    }
    if (half.seconds > 0)
        std::printf("twice the accounts and vouchers: %.2fx the time (linear: about 2x)\n", full.seconds / half.seconds);
    return full.seconds > 0 ? 0 : 1;
}
