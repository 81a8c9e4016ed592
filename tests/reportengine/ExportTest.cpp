#include "FlatFixture.h"
#include "support/GuiApplication.h"

#include "reportengine/PreparedReport.h"
#include "reportengine/SpreadsheetExport.h"

#include <QFile>
#include <cmath>

using namespace kyo;
using kyo::test::FlatFixture;

namespace {


// Twelve lines: ten vouchers, a group heading, an empty line and a rule.
void fill(FlatFixture& f)
{
    f.addRow(1, 0, QStringLiteral("Travel, \"far\""), QStringLiteral("{N00000200"));
    for (int n = 2; n <= 11; ++n)
        f.addRow(n, n * 10.5, QStringLiteral("Voucher %1").arg(n));
    f.addRow(12, 0, QString(), QStringLiteral("{E"));
    f.addRow(13, 0, QString(), QStringLiteral("{l"));
}

TEST(Export, CsvHasOneRowPerPrintedLineInPrintOrder)
{
    kyo::test::guiApplication();
    FlatFixture f;
    fill(f);
    const char* captions[] = { "No", "Date", "Description", "Amount", "Cur", "Book", "Ref" };
    for (std::size_t k = 0; k < std::size(FlatFixture::kCols); ++k)
        f.layout.header(FlatFixture::kCols[k]).caption = QString::fromLatin1(captions[k]);
    // print order differs from field order: move the description first
    f.layout.header(5).left = -1;
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const QString path = f.folder + QStringLiteral("out.csv");
    ASSERT_TRUE(reportengine::writeCsv(prepared, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList rows = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.takeLast(), QString()); // ends with CRLF
    ASSERT_EQ(rows.size(), 1 + 1 + 10);    // header, heading, vouchers; empty line and rule dropped
    EXPECT_EQ(rows[0], QStringLiteral("Kind,Description,No,Date,Amount,Cur,Book,Ref"));
    // the {N marker makes the line a heading
    EXPECT_EQ(rows[1], QStringLiteral("heading,\"Travel, \"\"far\"\"\",,,,,,"));
    double sum = 0;
    for (int n = 2; n <= 11; ++n) {
        QStringList cells = rows[n].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 8) << rows[n].toStdString();
        EXPECT_EQ(cells.takeFirst(), QStringLiteral("detail"));
        EXPECT_EQ(cells[0], QStringLiteral("Voucher %1").arg(n));
        EXPECT_EQ(cells[1], QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        EXPECT_EQ(cells[2], QDate(2005, 1, 1).addDays(n).toString(Qt::ISODate));
        sum += cells[3].toDouble();
    }
    double expected = 0;
    for (int n = 2; n <= 11; ++n)
        expected += n * 10.5;
    EXPECT_DOUBLE_EQ(sum, expected);
}

TEST(Export, XlsxKeepsNumbersAndDatesTypedWithFrozenBoldHeader)
{
    kyo::test::guiApplication();
    FlatFixture f;
    fill(f);
    for (int c : FlatFixture::kCols)
        f.layout.header(c).caption = QStringLiteral("C%1").arg(c);
    reportengine::Report& r = f.layout.report();
    r.title = QStringLiteral("Vouchers: [all]");
    r.exportInfo.project = QStringLiteral("Demo project");
    r.exportInfo.period = QStringLiteral("01.01.2005 to 31.12.2005");
    r.exportInfo.currency = QStringLiteral("Currency = EUR");
    r.exportInfo.printDate = QStringLiteral("Print Date 03 January 2027");
    reportengine::PreparedReport prepared = reportengine::Prepare(r);
    const QString path = f.folder + QStringLiteral("out.xlsx");
    QString error;
    ASSERT_TRUE(reportengine::writeXlsx(prepared, path, &error)) << error.toStdString();
    // read the sheet back with an independent reader
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import zipfile,sys,re\n"
                           "z=zipfile.ZipFile(sys.argv[1])\n"
                           "s=z.read('xl/worksheets/sheet1.xml').decode()\n"
                           "st=z.read('xl/styles.xml').decode()\n"
                           "nums=re.findall(r'<c r=\"E(\\d+)\"[^>]*><v>([^<]*)</v>',s)\n"
                           "print(sum(float(v) for r,v in nums))\n"
                           "print('frozen' if 'state=\"frozen\"' in s else 'loose')\n"
                           "print('bold' if '<b/>' in st else 'plain')\n"
                           "print('0.00' in st)\n"
                           "print(len(re.findall(r'<row ',s)))\n"
                           "w=z.read('xl/workbook.xml').decode()\n"
                           "print(re.search(r'<sheet name=\"([^\"]*)\"',w).group(1))\n"
                           "print(re.search(r'<autoFilter ref=\"([^\"]*)\"',s).group(1))\n"
                           "print(re.search(r'<pane [^>]*topLeftCell=\"([^\"]*)\"',s).group(1))\n"
                           "c=z.read('docProps/custom.xml').decode()\n"
                           "print('Project' in c and 'Demo project' in c and 'EUR' in c)\n"
                           "print(len(re.findall(r'<col ',s)))\n"),
            path });
    ASSERT_TRUE(py.waitForFinished(30000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 11) << py.readAllStandardError().toStdString();
    double expected = 0;
    for (int n = 2; n <= 11; ++n)
        expected += n * 10.5;
    EXPECT_DOUBLE_EQ(out[0].toDouble(), expected);
    EXPECT_EQ(out[1], QStringLiteral("frozen"));
    EXPECT_EQ(out[2], QStringLiteral("bold"));
    EXPECT_EQ(out[3], QStringLiteral("True")); // the amount column's two decimals
    // the report's name and four lines about it, (an empty row,) the
    // header, eleven lines
    EXPECT_EQ(out[4].toInt(), 5 + 12);
    EXPECT_EQ(out[5], QStringLiteral("Vouchers all")); // no [ ] : in a sheet's name
    EXPECT_EQ(out[6], QStringLiteral("A7:H18"));          // the header and the lines
    EXPECT_EQ(out[7], QStringLiteral("A8"));              // frozen below the header
    EXPECT_EQ(out[8], QStringLiteral("True"));
    EXPECT_EQ(out[9].toInt(), 8); // every column has its width
}

TEST(Export, AmountsInTextColumnsPrintGroupedAndExportAsTheNumbers)
{
    kyo::test::guiApplication();
    FlatFixture f;
    // a builder that prints amounts through a text column (VOUB2C, column
    // 12) keeps them in machine form; other texts there print as they stand
    struct Case {
        const char* stored;
        const char* printed;
        double number; // NAN: stays a text
        int decimals;
    };
    const Case cases[] = {
        { "124712", "124,712", 124712, 0 },       // no decimals, one separator
        { "-1696.95", "-1,696.95", -1696.95, 2 },
        { "1234567.5", "1,234,567.5", 1234567.5, 1 },
        { "0.00", "0.00", 0, 2 },
        { "Account 1000", "Account 1000", NAN, -1 },
        { " 2024", " 2024", NAN, -1 },          // a description behind a blank
        { "1,234.50", "1,234.50", NAN, -1 },      // already formatted: a text
    };
    for (int n = 1; n <= int(std::size(cases)); ++n)
        f.addRow(n, 0, QStringLiteral("line %1").arg(n));
    f.layout.table().first();
    for (const Case& c : cases) {
        f.layout.table().edit();
        f.layout.table().field(u"VOUB2C").setString(QString::fromLatin1(c.stored));
        f.layout.table().post();
        f.layout.table().next();
    }
    f.layout.data(12).exportsNumber = true;
    f.layout.header(12).caption = QStringLiteral("Book");
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const reportengine::ExportTable table = reportengine::exportTable(prepared);
    const auto column = std::size_t(table.captions.indexOf(QStringLiteral("Book")));
    ASSERT_LT(column, std::size_t(table.captions.size()));
    ASSERT_EQ(table.rows.size(), std::size(cases));
    const QByteArray csv = reportengine::csvText(table);
    const QList<QByteArray> lines = csv.split('\n');
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const reportengine::ExportTable::Cell& cell = table.rows[k][column];
        EXPECT_EQ(cell.text.trimmed(), QString::fromLatin1(c.printed).trimmed()) << c.stored;
        if (std::isnan(c.number)) {
            EXPECT_FALSE(cell.value.isNumber()) << c.stored;
        } else {
            ASSERT_TRUE(cell.value.isNumber()) << c.stored;
            EXPECT_DOUBLE_EQ(cell.value.toDouble(), c.number);
            EXPECT_EQ(cell.decimals, c.decimals) << c.stored;
        }
    }
    // the CSV has the plain number, never the grouped text
    EXPECT_TRUE(lines[1].contains(",124712,") || lines[1].endsWith(",124712\r")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("-1696.95")) << lines[2].toStdString();
}

TEST(Export, TextsThatLookLikeFormulasStayTexts)
{
    kyo::test::guiApplication();
    FlatFixture f;
    const char* texts[] = { "=1+2", "+49 30 1234", "-5 rent", "@SUM(A1:A9)", "plain, text" };
    int n = 0;
    for (const char* t : texts) {
        ++n;
        f.addRow(n, 1, QString::fromLatin1(t));
    }
    for (int c : FlatFixture::kCols)
        f.layout.header(c).caption = QStringLiteral("C%1").arg(c);
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const QString csv = QString::fromUtf8(reportengine::csvText(reportengine::exportTable(prepared)));
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"'=1+2\","))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"'+49 30 1234\","))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"'-5 rent\","))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"'@SUM(A1:A9)\","))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"plain, text\","))) << csv.toStdString();
    // numbers, negative ones too, stay numbers
    EXPECT_FALSE(csv.contains(QStringLiteral("'1"))) << csv.toStdString();
}

TEST(Export, UnwritableTargetLeavesNothing)
{
    kyo::test::guiApplication();
    FlatFixture f;
    fill(f);
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const QString dirPath = f.folder + QStringLiteral("none/");
    EXPECT_FALSE(reportengine::writeCsv(prepared, dirPath + QStringLiteral("a.csv")));
    EXPECT_FALSE(reportengine::writeXlsx(prepared, dirPath + QStringLiteral("a.xlsx")));
    EXPECT_FALSE(QFile::exists(dirPath + QStringLiteral("a.csv")));
    EXPECT_FALSE(QFile::exists(dirPath + QStringLiteral("a.xlsx")));
}

} // namespace
