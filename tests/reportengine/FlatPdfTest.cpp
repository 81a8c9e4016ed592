#include "FlatFixture.h"
#include "support/GuiApplication.h"

#include "core/Job.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"

#include <QDir>
#include <cmath>
#include <map>
#include <set>

using namespace kyo;
using kyo::test::FlatFixture;
using kyo::test::pdfWords;
using kyo::test::unitsToPoints;

namespace {

void app()
{
    kyo::test::guiApplication();
}

reportengine::PreparedReport prepareWithPageCount(FlatFixture& f)
{
    app();
    reportengine::Report& r = f.layout.report();
    reportengine::Control& pages = r.control(QStringLiteral("XprPag"));
    pages.left = 1232 - pages.width;
    reportengine::PreparedReport prepared = reportengine::Prepare(r);
    pages.expression = reports::ReportRun::PageCountExpr(prepared.pageCount());
    return prepared;
}

// The page count a landscape A4 page gives for lines of 14 units under
// headers of 76 + 18 units, computed here from the paper and margins.
int expectedPages(int lines, double summary)
{
    const double usable = (210.0 - 2 * 12.7) / 25.4 * 115.2;
    const int perPage = int((usable - 94) / 14);
    int pages = std::max(1, (lines + perPage - 1) / perPage);
    const int onLast = lines - (pages - 1) * perPage;
    if (lines > 0 && 94 + onLast * 14 + summary > usable)
        ++pages;
    return pages;
}

TEST(FlatPdf, EveryPageNumberedAndColumnsWhereTheirUnitsSay)
{
    FlatFixture f;
    const int lines = 300;
    for (int n = 1; n <= lines; ++n)
        f.addRow(n, n * 1.25, QStringLiteral("Line %1").arg(n));
    reportengine::PreparedReport prepared = prepareWithPageCount(f);
    const QString pdf = f.folder + QStringLiteral("flat.pdf");
    QString error;
    ASSERT_TRUE(reportengine::writePdf(prepared, pdf, &error)) << error.toStdString();

    const auto words = pdfWords(pdf);
    const int pages = expectedPages(lines, 24);
    EXPECT_EQ(prepared.pageCount(), pages);
    // "Page n / N" on every page, at the right edge of the line
    std::map<int, QString> pageTexts;
    for (const auto& w : words)
        if (w.yMin < 36 + 19 * 0.625)
            pageTexts[w.page] += w.text + QLatin1Char(' ');
    ASSERT_EQ(int(pageTexts.size()), pages);
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(pageTexts[p].contains(QStringLiteral("Page %1 / %2").arg(p).arg(pages)))
            << p << ": " << pageTexts[p].toStdString();

    // every line once, in order, its number, date and description where the
    // columns start; the amount right-aligned at its column's right edge
    int next = 1;
    int lastPage = 1;
    for (const auto& w : words) {
        if (w.text != QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0')))
            continue;
        EXPECT_NEAR(w.xMin, unitsToPoints(FlatFixture::leftOf(0)), 0.5) << next;
        EXPECT_GE(w.page, lastPage);
        lastPage = w.page;
        bool sawDate = false, sawDes = false, sawAmount = false;
        for (const auto& o : words) {
            if (o.page != w.page || std::abs(o.yMin - w.yMin) > 0.5)
                continue;
            if (o.text == QDate(2005, 1, 1).addDays(next % 300).toString(QStringLiteral("dd.MM.yyyy"))) {
                EXPECT_NEAR(o.xMin, unitsToPoints(FlatFixture::leftOf(1)), 0.5);
                sawDate = true;
            } else if (o.text == QLatin1String("Line")) {
                EXPECT_NEAR(o.xMin, unitsToPoints(FlatFixture::leftOf(5)), 0.5);
                sawDes = true;
            } else if (o.text == QString::number(next * 1.25, 'f', 2)) {
                EXPECT_NEAR(o.xMax, unitsToPoints(FlatFixture::leftOf(3) + 100), 1.0);
                sawAmount = true;
            } else if (o.text == QStringLiteral("EUR")) {
                EXPECT_NEAR(o.xMin, unitsToPoints(FlatFixture::leftOf(2)), 0.5);
            }
        }
        EXPECT_TRUE(sawDate && sawDes && sawAmount) << next;
        // nothing below the bottom margin
        EXPECT_LT(w.yMax, 595.3 - 36 + 0.5);
        ++next;
    }
    EXPECT_EQ(next, lines + 1);
}

TEST(FlatPdf, LineMarkersReshapeTheirLine)
{
    FlatFixture f;
    f.addRow(1, 1, QStringLiteral("plain"), QStringLiteral("{")); // a lone brace is no marker
    f.addRow(2, 2, QStringLiteral("emptied"), QStringLiteral("{E"));
    f.addRow(3, 3, QStringLiteral("thin"), QStringLiteral("{l"));
    f.addRow(4, 4, QStringLiteral("thick"), QStringLiteral("{L"));
    f.addRow(5, 5, QStringLiteral("Heading"), QStringLiteral("{N05000200"));
    f.addRow(6, 6, QStringLiteral("Subtotal"), QStringLiteral("{n03000150"));
    f.addRow(7, 7, QStringLiteral("Bold"), QStringLiteral("{Bhead"));
    f.addRow(8, 8, QStringLiteral("Italic"), QStringLiteral("{b"));
    f.addRow(9, 9, QStringLiteral("after"));
    reportengine::PreparedReport prepared = prepareWithPageCount(f);
    const QString pdf = f.folder + QStringLiteral("markers.pdf");
    ASSERT_TRUE(reportengine::writePdf(prepared, pdf));
    const auto words = pdfWords(pdf);
    auto find = [&](const QString& text) -> const test::PdfWord* {
        for (const auto& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    };
    ASSERT_NE(find(QStringLiteral("plain")), nullptr);
    EXPECT_NE(find(QStringLiteral("00001")), nullptr);
    // {E, {l, {L hide every field of their line
    for (const char* gone : { "emptied", "thin", "thick", "00002", "00003", "00004", "R2", "R3", "R4" })
        EXPECT_EQ(find(QString::fromLatin1(gone)), nullptr) << gone;
    // {N: only the description, moved to 500 (width 200)
    const auto* heading = find(QStringLiteral("Heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_NEAR(heading->xMin, unitsToPoints(500), 0.5);
    EXPECT_EQ(find(QStringLiteral("00005")), nullptr);
    EXPECT_EQ(find(QStringLiteral("5.00")), nullptr);
    // {n: the description at 300, with the amount and the currency
    const auto* subtotal = find(QStringLiteral("Subtotal"));
    ASSERT_NE(subtotal, nullptr);
    EXPECT_NEAR(subtotal->xMin, unitsToPoints(300), 0.5);
    EXPECT_NE(find(QStringLiteral("6.00")), nullptr);
    EXPECT_EQ(find(QStringLiteral("00006")), nullptr);
    // {B: VOURFD moved 70 units right; the next line has it back in place
    const auto* moved = find(QStringLiteral("R7"));
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->xMin, unitsToPoints(FlatFixture::leftOf(24) + 70), 0.5);
    const auto* back = find(QStringLiteral("R9"));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->xMin, unitsToPoints(FlatFixture::leftOf(24)), 0.5);
    // markers never print
    EXPECT_EQ(find(QStringLiteral("{Bhead")), nullptr);

    // the rules of {l and {L with their pen widths; bold and italic fonts
    std::vector<float> pens;
    bool bold = false, italic = false;
    for (const auto& item : prepared.page(0).items) {
        if (item.kind == reportengine::PrintedItem::Kind::Line && item.rect.width() > 1000)
            pens.push_back(item.penWidth);
        if (item.text == QLatin1String("Bold"))
            bold = prepared.fonts().at(item.font).bold;
        if (item.text == QLatin1String("B2 8"))
            italic = prepared.fonts().at(item.font).italic;
    }
    EXPECT_EQ(pens, (std::vector<float> { 1, 2 }));
    EXPECT_TRUE(bold);
    EXPECT_FALSE(italic); // column 14 is not placed: VOUB2C stays upright
}

TEST(FlatPdf, EmptyAndOneLineReportsHaveOnePage)
{
    for (int lines : { 0, 1 }) {
        FlatFixture f;
        for (int n = 1; n <= lines; ++n)
            f.addRow(n, 1, QStringLiteral("only"));
        reportengine::PreparedReport prepared = prepareWithPageCount(f);
        EXPECT_EQ(prepared.pageCount(), 1) << lines;
        const QString pdf = f.folder + QStringLiteral("small.pdf");
        ASSERT_TRUE(reportengine::writePdf(prepared, pdf));
        QString all;
        for (const auto& w : pdfWords(pdf))
            all += w.text + QLatin1Char(' ');
        EXPECT_TRUE(all.contains(QStringLiteral("Page 1 / 1"))) << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("only")), lines == 1);
    }
}

TEST(FlatPdf, FailedWriteLeavesNoFile)
{
    FlatFixture f;
    f.addRow(1, 1, QStringLiteral("x"));
    reportengine::PreparedReport prepared = prepareWithPageCount(f);
    const QString target = f.folder + QStringLiteral("missing/sub/out.pdf");
    QString error;
    EXPECT_FALSE(reportengine::writePdf(prepared, target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

// Preparing and writing as jobs, stopped at each few steps: preparing
// stops after a page, writing after a page with no file at the target and
// an older file as it was; a preparation not stopped gives every page.
TEST(FlatPdf, AStoppedPreparationOrWriteLeavesNoFile)
{
    FlatFixture f;
    for (int n = 1; n <= 300; ++n)
        f.addRow(n, n * 1.25, QStringLiteral("Line %1").arg(n));
    const reportengine::PreparedReport whole = prepareWithPageCount(f);
    ASSERT_GE(whole.pageCount(), 4);
    for (const int step : { 1, 2, 3 }) {
        SCOPED_TRACE(step);
        jobs::DirectRunner runner([step](const jobs::Progress& p) {
            if (p.step == step)
                jobs::JobControl::current()->requestStop();
        });
        const jobs::Outcome prepared = runner.run({}, [&f](jobs::JobControl&) { reportengine::Prepare(f.layout.report()); });
        EXPECT_TRUE(prepared.stopped());
    }
    const QString target = f.folder + QStringLiteral("flat.pdf");
    QFile older(target);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    const auto entries = [&f] { return QDir(f.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    const QStringList before = entries();
    for (const int step : { 1, 2, whole.pageCount() - 1 }) {
        SCOPED_TRACE(step);
        jobs::DirectRunner runner([step](const jobs::Progress& p) {
            if (p.step == step)
                jobs::JobControl::current()->requestStop();
        });
        const jobs::Outcome written = runner.run({}, [&](jobs::JobControl& control) {
            reportengine::writePdf(whole, target, nullptr, [&control](int page, int pages) {
                control.report(double(page) / pages);
                control.checkStop();
            });
        });
        EXPECT_TRUE(written.stopped());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("older"));
        EXPECT_EQ(entries(), before); // nothing written beside it is left either
    }
}

// The paper comes from the printer set-up, else from the language: a
// landscape report on Letter is a Letter page with everything on it.
TEST(FlatPdf, PaperFromTheSetUpOrTheLanguage)
{
    const struct {
        const char* language;
        const char* system;
        QPageSize::PageSizeId paper;
    } languages[] = {
        { "DE", "de_DE", QPageSize::A4 },     { "DE", "en_US", QPageSize::A4 },
        { "EN", "en_US", QPageSize::Letter }, { "EN", "en_GB", QPageSize::A4 },
        { "EN", "de_DE", QPageSize::Letter }, { "EN", "C", QPageSize::Letter },
        { "en", "en_US", QPageSize::Letter }, { "EN", "en_AU", QPageSize::A4 },
    };
    for (const auto& c : languages)
        EXPECT_EQ(platform::languagePageSize(QString::fromLatin1(c.language), QLocale(QString::fromLatin1(c.system))).id(),
            c.paper)
            << c.language << " " << c.system;
    FlatFixture f;
    platform::setPaperSize(QPageSize(QPageSize::Letter));
    struct Back {
        ~Back() { platform::setPaperSize(QPageSize(QPageSize::A4)); }
    } back;
    for (int n = 1; n <= 3; ++n)
        f.addRow(n, n, QStringLiteral("Line %1").arg(n));
    reportengine::PreparedReport prepared = prepareWithPageCount(f);
    const QString pdf = f.folder + QStringLiteral("letter.pdf");
    ASSERT_TRUE(reportengine::writePdf(prepared, pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { pdf });
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // landscape Letter: 11 x 8.5 inches
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+792(\\.0+)? x 612")))) << text.toStdString();
    double right = 0;
    QString all;
    for (const auto& w : pdfWords(pdf)) {
        right = std::max(right, w.xMax);
        all += w.text + QLatin1Char(' ');
    }
    EXPECT_TRUE(all.contains(QStringLiteral("Page 1 / 1"))) << all.toStdString();
    EXPECT_LE(right, 792.0 - 12.7 / 25.4 * 72 + 0.5); // within the right margin
}

} // namespace
