// What a German session prints: month names and number separators of the
// program's language in the PDF, the machine form in the spreadsheet export,
// and typed amounts read with the same separators.
#include "FlatFixture.h"
#include "support/GuiApplication.h"

#include "core/DateFormats.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"
#include "reportengine/SpreadsheetExport.h"

using namespace kyo;

namespace {

struct Language {
    explicit Language(const char* code) { translation::selectLanguage(QStringLiteral(KYO_PROGRAM_DIR), QString::fromLatin1(code)); }
    ~Language() { translation::selectLanguage(QStringLiteral(KYO_PROGRAM_DIR), QStringLiteral("EN")); }
};

TEST(LanguageInPrint, AGermanReportPrintsGermanAndExportsTheMachineForm)
{
    test::guiApplication();
    const Language german("DE");
    test::FlatFixture f;
    f.addRow(1, -1696.95, QStringLiteral("Miete"));
    f.addRow(2, 124712, QStringLiteral("Spende"));
    f.layout.data(3).mask = QStringLiteral("#,##0.00");
    f.layout.data(3).alignment = reportengine::HAlign::Right;
    f.layout.data(1).dateFormat = QStringLiteral("dd MMMM yyyy");
    f.layout.header(1).width = 120; // room for the month's name
    f.layout.header(3).caption = QStringLiteral("Betrag");
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const QString pdf = f.folder + QStringLiteral("de.pdf");
    ASSERT_TRUE(reportengine::writePdf(prepared, pdf));
    QStringList words;
    for (const auto& w : test::pdfWords(pdf))
        words << w.text;
    EXPECT_TRUE(words.contains(QStringLiteral("-1.696,95"))) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("124.712,00"))) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Januar"))) << words.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("January")));

    // the export keeps the numbers and dates as a spreadsheet reads them
    const QString csv = QString::fromUtf8(reportengine::csvText(reportengine::exportTable(prepared)));
    EXPECT_TRUE(csv.contains(QStringLiteral(",-1696.95,"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",124712.00,"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("2005-01-02"))) << csv.toStdString();

    // the long date of a header, and the amounts a German user types
    EXPECT_EQ(app::formatDate(QDate(2027, 1, 3), QStringLiteral("dd MMMM yyyy")), QStringLiteral("03 Januar 2027"));
    struct Typed {
        const char* text;
        double value;
    };
    for (const Typed& t : { Typed { "-1.696,95", -1696.95 }, Typed { "1.000", 1000 }, Typed { "2,5", 2.5 },
             Typed { "1.234.567,891", 1234567.891 }, Typed { "0,05", 0.05 } }) {
        const std::optional<double> n = platform::parseNumber(QString::fromLatin1(t.text));
        ASSERT_TRUE(n.has_value()) << t.text;
        EXPECT_DOUBLE_EQ(*n, t.value) << t.text;
        // what the program shows reads back as what it is
        EXPECT_DOUBLE_EQ(*platform::parseNumber(platform::formatNumber(t.value, QStringLiteral("#,##0.000"))), t.value);
    }
}

TEST(LanguageInPrint, EnglishReadsGroupedThousandsAsThousands)
{
    const Language english("EN");
    EXPECT_EQ(platform::formatNumber(-1696.95, QStringLiteral("#,##0.00")), QStringLiteral("-1,696.95"));
    struct Typed {
        const char* text;
        double value;
    };
    for (const Typed& t : { Typed { "124,712", 124712 }, Typed { "1,234.50", 1234.5 }, Typed { "1,5", 1.5 },
             Typed { "12,3456", 12.3456 }, Typed { "-7", -7 }, Typed { "1.234,5", 1234.5 } }) {
        const std::optional<double> n = platform::parseNumber(QString::fromLatin1(t.text));
        ASSERT_TRUE(n.has_value()) << t.text;
        EXPECT_DOUBLE_EQ(*n, t.value) << t.text;
    }
    EXPECT_FALSE(platform::parseNumber(QStringLiteral("12a")).has_value());
    EXPECT_EQ(app::formatDate(QDate(2027, 1, 3), QStringLiteral("dd MMMM yyyy")), QStringLiteral("03 January 2027"));
}

} // namespace
