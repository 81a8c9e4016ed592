#include "FlatFixture.h"
#include "support/GuiApplication.h"

#include "reportengine/PagePainter.h"
#include "reportengine/PdfWriter.h"
#include "reportengine/PreparedReport.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

// fontconfig keeps the patterns of Qt's font fallback (for a character the
// report's font lacks) to the process's end and never frees them
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

using namespace kyo;
using kyo::test::FlatFixture;
using kyo::test::PdfWord;
using kyo::test::pdfWords;

namespace {

// What a PDF checker says of the file: empty when it finds nothing wrong.
QString structureFaults(const QString& pdf)
{
    QProcess p;
#ifdef KYO_QPDF
    p.start(QStringLiteral(KYO_QPDF), { QStringLiteral("--check"), pdf });
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 && out.contains(QLatin1String("No syntax or stream encoding errors")) ? QString() : out;
#else
    // pdfinfo repairs a broken file quietly but says so on its error output
    p.start(QStringLiteral("pdfinfo"), { pdf });
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode() == 0 && err.isEmpty() ? QString() : err;
#endif
}

QString pdfInfo(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { pdf });
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QFont pixelFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace

// The report's own PDF sets every word where Qt's PDF engine set it before:
// the same words, on the same pages, at the same places within a fraction of
// a point; texts that fit, texts cut at their control's edge, wrapped texts,
// German and other non-Latin-1 characters and PDF's special characters.
TEST(PdfWriter, ReportWordsStandWhereQtsPdfEngineSetThem)
{
    kyo::test::guiApplication();
    FlatFixture f;
    const QString texts[] = {
        QStringLiteral("Müller Straße Größe"),
        QStringLiteral("€ 12,50 für Äpfel"),
        QStringLiteral("(bracket) back\\slash"),
        QStringLiteral("Œuvre naïve – „Zitat“"),
        QStringLiteral("a description far too long for its column, cut at the column's right edge"),
    };
    for (int n = 1; n <= 120; ++n)
        f.addRow(n, n * 1234.5 - 70000, texts[n % std::size(texts)]);
    f.layout.report().control(QStringLiteral("LblPrj")).caption = QStringLiteral("Projekt Übersicht (2005) \\ € Русский ąčęė");
    // a text that wraps within its control, cut below its second line
    f.layout.report().control(QStringLiteral("LblFlt")).caption = QStringLiteral(
        "Filter: Währung = EUR und Konto zwischen 1000 und 1999 oder Beschreibung enthält „Miete“ und der Betrag "
        "liegt über 100,00 € oder unter −50,00 €, dazu alle Buchungen mit Referenz (R1) bis (R9) \\ Ende der "
        "Bedingung, die länger ist als zwei Zeilen");
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    ASSERT_GE(prepared.pageCount(), 2);

    const QString own = f.folder + QStringLiteral("own.pdf");
    QString error;
    ASSERT_TRUE(reportengine::writePdf(prepared, own, &error)) << error.toStdString();
    const QString qt = f.folder + QStringLiteral("qt.pdf");
    {
        QPdfWriter writer(qt);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        ASSERT_TRUE(reportengine::paintPages(writer, prepared));
    }
    EXPECT_EQ(structureFaults(own), QString());
    // written by the own writer, not handed to Qt's engine for a missing glyph
    EXPECT_TRUE(pdfInfo(own).contains(QRegularExpression(QStringLiteral("Producer:\\s+KYO\\n"))));
    EXPECT_FALSE(pdfInfo(qt).contains(QRegularExpression(QStringLiteral("Producer:\\s+KYO\\n"))));
    const std::vector<PdfWord> ours = pdfWords(own);
    const std::vector<PdfWord> theirs = pdfWords(qt);
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_GT(ours.size(), 1000u);
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const PdfWord& a = ours[i];
        const PdfWord& b = theirs[i];
        ASSERT_EQ(a.page, b.page) << i;
        ASSERT_EQ(a.text, b.text) << i;
        worst = std::max({ worst, std::abs(a.xMin - b.xMin), std::abs(a.xMax - b.xMax), std::abs(a.yMin - b.yMin),
            std::abs(a.yMax - b.yMax) });
    }
    EXPECT_LT(worst, 0.05) << "points";
    std::printf("largest difference from Qt's PDF: %.4f pt over %zu words\n", worst, ours.size());
    // the words asked for are all there, read back through the font's encoding
    QString all;
    for (const PdfWord& w : ours)
        all += w.text + QLatin1Char(' ');
    for (const char* word : { "Müller", "Straße", "€", "Äpfel", "(bracket)", "back\\slash", "Übersicht", "Русский",
             "ąčęė", "(2005)", "Œuvre", "„Zitat“", "–", "Währung", "„Miete“" })
        EXPECT_TRUE(all.contains(QString::fromUtf8(word))) << word;
}

// A character the report's font has no glyph for is taken from another
// font, as on screen: the file is written, every other word where it was.
TEST(PdfWriter, ACharacterTheFontLacksStillPrints)
{
    kyo::test::guiApplication();
    FlatFixture f;
    f.addRow(1, 10, QStringLiteral("plain"));
    const QString snowman = QString(QChar(0x2603));
    f.layout.report().control(QStringLiteral("LblPrj")).caption = QStringLiteral("Projekt ") + snowman;
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const QString pdf = f.folder + QStringLiteral("snow.pdf");
    QString error;
    ASSERT_TRUE(reportengine::writePdf(prepared, pdf, &error)) << error.toStdString();
    EXPECT_EQ(structureFaults(pdf), QString());
    QString all;
    for (const PdfWord& w : pdfWords(pdf))
        all += w.text + QLatin1Char(' ');
    EXPECT_TRUE(all.contains(QStringLiteral("Projekt"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("plain"))) << all.toStdString();
    // where some font of the system has the character, it reads back
    QFont any(QStringLiteral("Arial"));
    if (QFontMetricsF(any).inFontUcs4(0x2603)) {
        EXPECT_TRUE(all.contains(snowman)) << all.toStdString();
    }
}

// The writer on its own: many pages, two faces at two sizes, each face
// embedded once; every text read back as written, at the widths
// QFontMetricsF gives; paths beside the texts.
TEST(PdfWriter, ManyPagesWithTwoFacesEachEmbeddedOnce)
{
    kyo::test::guiApplication();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("w.pdf"));
    const QFont regular = pixelFont(133);
    const QFont large = pixelFont(200);
    const QFont bold = pixelFont(133, true);
    const int pages = 250;
    const double dpi = 1200;
    const double pt = 72.0 / dpi;
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        reportengine::PdfDocument doc(file, dpi);
        doc.setTitle(QStringLiteral("Prüfung (1) \\ €"));
        for (int p = 1; p <= pages; ++p) {
            doc.beginPage(QSizeF(595, 842));
            doc.text(regular, QPointF(600, 1000), QStringLiteral("Seite %1").arg(p), Qt::black);
            doc.text(bold, QPointF(600, 1400), QStringLiteral("Grüße (aus) \\ Köln"), Qt::black);
            doc.text(large, QPointF(600, 1800), QStringLiteral("Summe €"), QColor(200, 0, 0));
            QPainterPath box;
            box.addRect(QRectF(500, 500, 4000, 1600));
            QPen pen(Qt::black);
            pen.setWidthF(10);
            doc.path(box, &pen, nullptr);
            // a clipped text: only its clip's part shows, the words stay whole in the file
            QPainterPath clip;
            clip.addRect(QRectF(600, 2000, 300, 300));
            doc.text(regular, QPointF(600, 2200), QStringLiteral("clipped"), Qt::black, &clip);
            // a control character prints as a blank
            doc.text(regular, QPointF(600, 2400), QStringLiteral("Tab\there"), Qt::black);
            // right behind a text, at its width: the two words touch
            const QString first = QStringLiteral("Anfang");
            doc.text(regular, QPointF(600, 2600), first, Qt::black);
            doc.text(regular, QPointF(600 + QFontMetricsF(regular).horizontalAdvance(first), 2600),
                QStringLiteral("Ende"), Qt::black);
        }
        ASSERT_TRUE(doc.finish());
    }
    EXPECT_EQ(structureFaults(pdf), QString());
    const QString info = pdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Prüfung (1) \\ €"))) << info.toStdString();

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("/FontFile2"), 2) << "one font file a face";
    EXPECT_EQ(bytes.count("/Subtype /Type0"), 3) << "a font a face and size";
    // every font embedded as a subset with its Unicode: the file needs no font of the reader's
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), { pdf });
    ASSERT_TRUE(fonts.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + 3) << lines.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+ +CID TrueType +Identity-H +yes yes yes"))))
            << lines[i].toStdString();

    const std::vector<PdfWord> words = pdfWords(pdf);
    std::vector<QString> onPage(pages + 1);
    for (const PdfWord& w : words)
        onPage[size_t(w.page)] += w.text + QLatin1Char(' ');
    for (int p = 1; p <= pages; ++p)
        ASSERT_EQ(onPage[size_t(p)],
            QStringLiteral("Seite %1 Grüße (aus) \\ Köln Summe € clipped Tab here AnfangEnde ").arg(p))
            << p;
    // the word's box: from its start at the width the metrics give, its
    // height from the face's ascent and descent
    const QFontMetricsF metrics(regular);
    for (const PdfWord& w : words) {
        if (w.page != 1 || w.text != QLatin1String("AnfangEnde"))
            continue;
        EXPECT_NEAR(w.xMin, 600 * pt, 0.02);
        EXPECT_NEAR(w.xMax, (600 + metrics.horizontalAdvance(QStringLiteral("AnfangEnde"))) * pt, 0.02);
        EXPECT_NEAR(w.yMax - w.yMin, (metrics.ascent() + metrics.descent()) * pt, 0.2);
    }
}

// Pages as they come: the file grows with each page ended, and a failed
// write is told.
TEST(PdfWriter, PagesAreWrittenAsTheyEndAndAFailedWriteIsTold)
{
    kyo::test::guiApplication();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("g.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    reportengine::PdfDocument doc(file, 1200);
    qint64 before = file.size();
    for (int p = 0; p < 3; ++p) {
        doc.beginPage(QSizeF(595, 842));
        doc.text(pixelFont(133), QPointF(600, 1000), QStringLiteral("page %1").arg(p), Qt::black);
        doc.endPage();
        EXPECT_GT(file.size(), before);
        before = file.size();
    }
    file.close();
    doc.beginPage(QSizeF(595, 842));
    doc.endPage();
    EXPECT_FALSE(doc.finish());
    EXPECT_TRUE(doc.failed());
}
