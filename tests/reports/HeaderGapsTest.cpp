// The labels of the report headers and footers keep their own room and a
// gap, read back from the printed page with pdftotext -bbox: the project
// code never runs into the print date, a column caption never into the
// next column's, the crosstab's page counters stand apart, and a project
// code too long for its room ends in an ellipsis within it.
#include "reportengine/FlatFixture.h"

#include "core/IniFile.h"
#include "engine/CodePage.h"
#include "tools/sample/SampleProject.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;
using test::PdfWord;

namespace {

struct Printed {
    QTemporaryDir root;
    QString folder;
    explicit Printed(const QString& projectCode = {})
    {
        folder = root.path() + QStringLiteral("/P/");
        sample::SampleOptions options;
        options.vouchers = 400;
        options.userName = QStringLiteral("BOSS");
        options.password = QStringLiteral("secret");
        sample::writeSampleProject(folder, options);
        if (!projectCode.isEmpty()) {
            app::IniFile header;
            EXPECT_TRUE(header.load(folder + QStringLiteral("KyoMem.ini"), &engine::CodePage::windows1252()));
            header.setValue(QStringLiteral("Project"), QStringLiteral("h_Fosc"), projectCode);
            EXPECT_TRUE(header.save(folder + QStringLiteral("KyoMem.ini"), &engine::CodePage::windows1252()));
        }
    }
    // The words of the first page of the definition's PDF.
    std::vector<PdfWord> firstPage(const QString& definition)
    {
        const QString out = root.path() + QStringLiteral("/out.pdf");
        QFile::remove(out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KYO_PASSWORD"), QStringLiteral("secret"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"),
            { QStringLiteral("--report"), folder, QStringLiteral("--user"), QStringLiteral("BOSS"),
                QStringLiteral("--definition"), definition, QStringLiteral("--pdf"), out });
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::vector<PdfWord> words;
        for (const PdfWord& w : test::pdfWords(out))
            if (w.page == 1)
                words.push_back(w);
        return words;
    }
};

const PdfWord* find(const std::vector<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

// The word that follows w on its line, nullptr at the line's end.
const PdfWord* next(const std::vector<PdfWord>& words, const PdfWord& w)
{
    const PdfWord* best = nullptr;
    for (const PdfWord& o : words)
        if (std::abs(o.yMin - w.yMin) < 1 && o.xMin > w.xMin && (!best || o.xMin < best->xMin))
            best = &o;
    return best;
}

// Two labels side by side: a gap of at least a few points, more than the
// space between the words of one label.
constexpr double kLabelGap = 4;

} // namespace

TEST(HeaderGaps, TheProjectCodeAndThePrintDateStandApartInEveryFamily)
{
    Printed p;
    const char* definitions[] = {
        "S10010129EURCC01-01-2531-03-25A ", // summary
        "A10010129EURCC01-01-2531-03-25A ", // analytical
        "L00011129EURCT01-01-2531-03-25E ", // balances
        "C11300122EURCT01-01-2531-03-25C \\vh/", // crosstab
        "V0B@10100EURST01-01-2531-03-25D abcdefht", // vouchers
        "B00001000EURAT01-01-2531-03-25B ", // books
    };
    for (const char* definition : definitions) {
        SCOPED_TRACE(definition);
        const std::vector<PdfWord> words = p.firstPage(QString::fromLatin1(definition));
        const PdfWord* code = find(words, QStringLiteral("KYO-SAMPLE"));
        ASSERT_NE(code, nullptr) << "the project code is not a word of its own";
        const PdfWord* after = next(words, *code);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->text, QStringLiteral("Print"));
        EXPECT_GE(after->xMin - code->xMax, kLabelGap);
        for (const PdfWord& w : words) {
            EXPECT_FALSE(w.text.contains(QStringLiteral("Print")) && w.text != QStringLiteral("Print")) << w.text.toStdString();
        }
    }
}

TEST(HeaderGaps, ColumnCaptionsAndPageCountersKeepTheirOwnRoom)
{
    Printed p;
    // the vouchers report: the number column's caption stops short of the date's
    const std::vector<PdfWord> vouchers = p.firstPage(QStringLiteral("V0B@10100EURST01-01-2531-03-25D abcdefht"));
    const PdfWord* date = find(vouchers, QStringLiteral("Date"));
    ASSERT_NE(date, nullptr) << "the date column's caption is run into its neighbour";
    for (const PdfWord& w : vouchers)
        if (std::abs(w.yMin - date->yMin) < 1 && w.xMax <= date->xMin + 1) {
            EXPECT_GE(date->xMin - w.xMax, 2.0) << w.text.toStdString();
        }

    // the crosstab's footer: "Page", the slice and the page in the slice apart
    const std::vector<PdfWord> crosstab = p.firstPage(QStringLiteral("C11300122EURCT01-01-2531-03-25C \\vh/"));
    const PdfWord* page = nullptr;
    for (const PdfWord& w : crosstab)
        if (w.text == QStringLiteral("Page") && (!page || w.yMin > page->yMin))
            page = &w;
    ASSERT_NE(page, nullptr);
    const PdfWord* slice = next(crosstab, *page);
    ASSERT_NE(slice, nullptr);
    EXPECT_TRUE(slice->text.startsWith(QLatin1Char('H'))) << slice->text.toStdString();
    EXPECT_GE(slice->xMin - page->xMax, kLabelGap);
    const PdfWord* inSlice = next(crosstab, *slice);
    while (inSlice && !inSlice->text.startsWith(QLatin1Char('V')))
        inSlice = next(crosstab, *inSlice);
    ASSERT_NE(inSlice, nullptr);
    const PdfWord* sliceEnd = slice;
    while (next(crosstab, *sliceEnd) && next(crosstab, *sliceEnd) != inSlice)
        sliceEnd = next(crosstab, *sliceEnd);
    EXPECT_GE(inSlice->xMin - sliceEnd->xMax, kLabelGap);
}

TEST(HeaderGaps, AProjectCodeTooLongForItsRoomEndsInAnEllipsis)
{
    Printed p(QStringLiteral("WWWWWWWWWWWW"));
    const std::vector<PdfWord> words = p.firstPage(QStringLiteral("S10010129EURCC01-01-2531-03-25A "));
    const PdfWord* code = nullptr;
    for (const PdfWord& w : words)
        if (w.text.startsWith(QStringLiteral("WWW")))
            code = &w;
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->text.endsWith(QChar(0x2026))) << code->text.toStdString();
    const PdfWord* after = next(words, *code);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text, QStringLiteral("Print"));
    EXPECT_GE(after->xMin - code->xMax, kLabelGap);
}
