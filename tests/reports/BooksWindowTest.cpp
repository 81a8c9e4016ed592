// The books in the preview window (a screenshot per variant) and through
// kyo --report into PDF, CSV and XLSX files.
#define KYO_GUI_TEST
#include "currency/Currencies.h"
#include "support/GuiTestSupport.h"
#include "RunFixture.h"

#include "reportengine/PreviewWindow.h"
#include "reports/ReportBuilders.h"

#include <QCryptographicHash>
#include <QLocale>
#include <cmath>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTest>

using namespace kyo;

namespace {

// Shows each prepared report in the preview window and keeps a picture.
struct PreviewOutput : reports::ReportOutput {
    platform::Dialogs& dialogs;
    QString name;
    int pages = 0;
    QString pageLabel;
    explicit PreviewOutput(platform::Dialogs& d) : dialogs(d) {}
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString& caption, int) override
    {
        reportengine::PreviewWindow preview(prepared, { dialogs, {} });
        preview.setWindowTitle(caption);
        preview.resize(900, test::kTallestWindow);
        preview.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
        pages = prepared.pageCount();
        pageLabel = preview.findChild<QLabel*>(QStringLiteral("LblPage"))->text();
        test::saveScreenshot(&preview, name);
        preview.accept();
        return true;
    }
};

definition::ReportDefinition booksDefinition(char variant, const QString& currency = QStringLiteral("EURC"))
{
    definition::ReportDefinition d;
    d.option = QLatin1Char('1');
    d.setSeries(0, 1);
    d.setTypes(true, true, true);
    d.verticalLevel = QLatin1Char('0');
    d.horizontalLevel = QLatin1Char(variant);
    d.currency = currency.left(3);
    d.currencyMode = currency.at(3);
    d.period = definition::Period::of(QLatin1Char('T'), QDate(2024, 7, 1), QDate(2026, 12, 31));
    d.savedUnder = QLatin1Char('.');
    d.setSides({});
    return d;
}

TEST(BooksWindow, EachVariantInThePreview)
{
    test::RunFixture f(200);
    PreviewOutput out(f.dialogs);
    // three currencies: the books name theirs in the header
    currency::Currencies three { f.dm->TblCur, f.session->header.currency };
    for (const char* code : { "EUR", "USD", "CHF" })
        three.CurList.push_back({ QString::fromLatin1(code), QLatin1Char('2') });
    f.makeRun(reports::reportBuilders(), &out, &three);
    for (char variant : { '0', '1', '2' }) {
        SCOPED_TRACE(variant);
        out.name = QStringLiteral("Preview-books-%1").arg(variant == '0' ? QStringLiteral("standard")
                : variant == '1'                                       ? QStringLiteral("extended1")
                                                                       : QStringLiteral("extended2"));
        out.pages = 0;
        f.definition = booksDefinition(variant);
        f.run->RunReport();
        EXPECT_GT(out.pages, 1) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(out.pageLabel, QStringLiteral("Page 1 / %1").arg(out.pages));
    }
}

struct Outcome {
    int code = -1;
    QString err;
};

Outcome kyoRun(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYO_PASSWORD"), QStringLiteral("secret"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return { p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()) };
}

std::map<QString, QByteArray> digest(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
        if (!fi.fileName().startsWith(QStringLiteral("Nix"), Qt::CaseInsensitive)) {
            QFile file(fi.filePath());
            file.open(QIODevice::ReadOnly);
            out[fi.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
    return out;
}

TEST(BooksWindow, WithoutAWindowIntoEveryFormat)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/P/");
    sample::SampleOptions options;
    options.vouchers = 60;
    options.userName = QStringLiteral("BOSS");
    options.password = QStringLiteral("secret");
    sample::writeSampleProject(folder, options);
    const auto before = digest(folder);
    const QStringList base { QStringLiteral("--report"), folder, QStringLiteral("--user"), QStringLiteral("BOSS"),
        QStringLiteral("--definition"), booksDefinition('0').stored() };
    const QString csv = root.path() + QStringLiteral("/books.csv");
    for (const QString& target : QStringList { root.path() + QStringLiteral("/books.pdf"), csv, root.path() + QStringLiteral("/books.xlsx") }) {
        const QString option = QStringLiteral("--") + target.section(QLatin1Char('.'), -1);
        const Outcome r = kyoRun(base + QStringList { option, target });
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_GT(QFileInfo(target).size(), 100) << target.toStdString();
    }
    EXPECT_EQ(digest(folder), before);

    // the spreadsheet rows: the captions, then the book's lines; the
    // amounts as plain numbers
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 10);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("Debit,Credit"))) << rows[0].toStdString();
    int brought = 0, carried = 0;
    for (const QString& row : rows) {
        brought += row.contains(QStringLiteral("BALANCE BROUGHT FORWARD"));
        carried += row.contains(QStringLiteral("BALANCE CARRIED FORWARD"));
        EXPECT_FALSE(row.contains(QRegularExpression(QStringLiteral("\"-?[\\d,]+\\.\\d\\d\"")))) << row.toStdString();
    }
    EXPECT_GT(carried, 10);
    EXPECT_GT(brought, 0);
    EXPECT_LE(brought, carried);

    // the book of the yen account in its own currency, which has no
    // decimals: every figure of the spreadsheet is the number the page
    // prints, thousands separator and all ("755,630" is 755630, never 755.63)
    const QStringList own = base.mid(0, base.size() - 1) + QStringList { booksDefinition('0', QStringLiteral("EURA")).stored() };
    const QString yenCsv = root.path() + QStringLiteral("/yen.csv");
    const QString yenPdf = root.path() + QStringLiteral("/yen.pdf");
    for (const QString& target : { yenCsv, yenPdf }) {
        const Outcome r = kyoRun(own + QStringList { QStringLiteral("--") + target.section(QLatin1Char('.'), -1), target });
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    QFile yen(yenCsv);
    ASSERT_TRUE(yen.open(QIODevice::ReadOnly));
    const QStringList yenRows = QString::fromUtf8(yen.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(yenRows.size(), 10);
    const QStringList captions = yenRows[0].split(QLatin1Char(','));
    const auto debit = captions.indexOf(QStringLiteral("Debit"));
    const auto credit = captions.indexOf(QStringLiteral("Credit"));
    ASSERT_GE(debit, 0);
    ASSERT_GE(credit, 0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), { yenPdf, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    bool inYen = false;
    int figures = 0, grouped = 0;
    for (const QString& row : yenRows.mid(1)) {
        const QStringList cells = row.split(QLatin1Char(','));
        if (cells.size() != captions.size())
            continue; // a description with a comma
        if (cells.at(debit).startsWith(QStringLiteral("Account ")))
            inYen = cells.at(debit) == QLatin1String("Account 1610");
        if (!inYen)
            continue;
        for (const auto column : { debit, credit }) {
            bool number = false;
            const double value = cells.at(column).toDouble(&number);
            if (!number || cells.at(column).isEmpty())
                continue;
            ++figures;
            EXPECT_FALSE(cells.at(column).contains(QLatin1Char('.'))) << row.toStdString();
            const QString shown = english.toString(qint64(std::llround(value)));
            grouped += shown.contains(QLatin1Char(','));
            EXPECT_TRUE(printed.contains(shown)) << shown.toStdString() << " is not printed; row " << row.toStdString();
        }
    }
    EXPECT_GT(figures, 3);
    EXPECT_GT(grouped, 0); // figures of a thousand and more are among them
}

} // namespace
