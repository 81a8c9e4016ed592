#include "FlatFixture.h"
#include "support/GuiApplication.h"

#include "reportengine/PreparedReport.h"
#include "reportengine/SpreadsheetExport.h"

#include <QFile>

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
    EXPECT_EQ(rows[0], QStringLiteral("Description,No,Date,Amount,Cur,Book,Ref"));
    EXPECT_EQ(rows[1], QStringLiteral("\"Travel, \"\"far\"\"\",,,,,,"));
    double sum = 0;
    for (int n = 2; n <= 11; ++n) {
        const QStringList cells = rows[n].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 7) << rows[n].toStdString();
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
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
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
                           "nums=re.findall(r'<c r=\"D(\\d+)\"[^>]*><v>([^<]*)</v>',s)\n"
                           "print(sum(float(v) for r,v in nums if int(r)>1))\n"
                           "print('frozen' if 'state=\"frozen\"' in s else 'loose')\n"
                           "print('bold' if '<b/>' in st else 'plain')\n"
                           "print('0.00' in st)\n"
                           "print(len(re.findall(r'<row ',s)))\n"),
            path });
    ASSERT_TRUE(py.waitForFinished(30000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 5) << py.readAllStandardError().toStdString();
    double expected = 0;
    for (int n = 2; n <= 11; ++n)
        expected += n * 10.5;
    EXPECT_DOUBLE_EQ(out[0].toDouble(), expected);
    EXPECT_EQ(out[1], QStringLiteral("frozen"));
    EXPECT_EQ(out[2], QStringLiteral("bold"));
    EXPECT_EQ(out[3], QStringLiteral("True")); // the amount column's two decimals
    EXPECT_EQ(out[4].toInt(), 12);
}

TEST(Export, FormattedAmountsInTextColumnsExportAsNumbers)
{
    kyo::test::guiApplication();
    FlatFixture f;
    // a builder that prints amounts through a text column (VOUB2C, column 12)
    f.addRow(1, 0, QStringLiteral("a"));
    f.addRow(2, 0, QStringLiteral("b"));
    f.layout.table().first();
    for (const char* text : { "1,234.50", "(20.25)" }) {
        f.layout.table().edit();
        f.layout.table().field(u"VOUB2C").setString(QString::fromLatin1(text));
        f.layout.table().post();
        f.layout.table().next();
    }
    f.layout.data(12).exportsNumber = true;
    f.layout.header(12).caption = QStringLiteral("Book");
    reportengine::PreparedReport prepared = reportengine::Prepare(f.layout.report());
    const reportengine::ExportTable table = reportengine::exportTable(prepared);
    const auto column = table.captions.indexOf(QStringLiteral("Book"));
    ASSERT_GE(column, 0);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(table.rows[0][std::size_t(column)].value.toDouble(), 1234.5);
    EXPECT_DOUBLE_EQ(table.rows[1][std::size_t(column)].value.toDouble(), -20.25);
    EXPECT_EQ(table.columnDecimals[std::size_t(column)], 2);
    EXPECT_EQ(table.rows[0][std::size_t(column)].text, QStringLiteral("1,234.50")); // printed as it was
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
