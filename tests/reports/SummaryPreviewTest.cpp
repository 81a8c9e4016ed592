#define KYO_GUI_TEST
#include "support/GuiTestSupport.h"
#include "SummaryFixture.h"

#include "reportengine/PreviewWindow.h"
#include "tools/sample/SampleProject.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace kyo;
using namespace kyo::test;

namespace {

// Shows each report in the preview window as the program does, and keeps a
// picture of its first page.
struct PreviewOutput : reports::ReportOutput {
    platform::Dialogs* dialogs = nullptr;
    QString shot;
    int pages = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString& caption, int) override
    {
        reportengine::PreviewWindow preview(prepared, { *dialogs, {} });
        preview.setWindowTitle(caption);
        preview.resize(900, test::kTallestWindow);
        preview.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
        pages = prepared.pageCount();
        saveScreenshot(&preview, shot);
        return true;
    }
};

TEST(SummaryPreview, EveryFamilyInThePreview)
{
    SummaryFixture f(200);
    PreviewOutput out;
    out.dialogs = &f.dialogs;
    f.deliverTo(out);
    const QString period = definition::StoredDate(QDate(2024, 7, 1)).stored()
        + definition::StoredDate(QDate(2025, 2, 15)).stored();
    const std::pair<const char*, QString> cases[] = {
        { "Summary", QStringLiteral("S10011119EURCT") + period + QStringLiteral("K ") },
        { "Analytical", QStringLiteral("A10011119EURCT") + period + QStringLiteral("K ") },
        { "Balances", QStringLiteral("L10011119EURCT") + period + QStringLiteral("K ") },
        { "Operational", QStringLiteral("O10011111EURCT") + period + QStringLiteral("K ") },
        { "Special", QStringLiteral("E10000019EURCT") + period + QStringLiteral("K @T  C04100  L04200  A04300  ") },
    };
    for (const auto& [title, definition] : cases) {
        out.shot = QStringLiteral("Preview-") + QLatin1String(title);
        out.pages = 0;
        f.definition = definition;
        f.run->RunReport();
        EXPECT_GE(out.pages, 1) << title << " " << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    }
}

// kyo --report runs these families without a window: the file is written,
// the project's files stay as they were.
TEST(SummaryCommand, WritesCsvAndXlsxAndChangesNoProjectFile)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/P/");
    sample::SampleOptions options;
    options.vouchers = 60;
    options.userName = QStringLiteral("BOSS");
    options.password = QStringLiteral("secret");
    sample::writeSampleProject(folder, options);
    auto digest = [&] {
        std::map<QString, QByteArray> out;
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                out[info.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return out;
    };
    const auto before = digest();
    auto kyo = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KYO_PASSWORD"), QStringLiteral("secret"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
    };
    const QString csv = root.path() + QStringLiteral("/balances.csv");
    const auto [code, err] = kyo({ QStringLiteral("--report"), folder, QStringLiteral("--user"), QStringLiteral("boss"),
        QStringLiteral("--definition"), QStringLiteral("L00011119EURCT01-01-2431-03-25  "), QStringLiteral("--from"),
        QStringLiteral("2024-01-01"), QStringLiteral("--until"), QStringLiteral("2025-03-31"), QStringLiteral("--csv"), csv });
    ASSERT_EQ(code, 0) << err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 10);
    EXPECT_TRUE(rows.front().startsWith(QStringLiteral("Kind,Account,Description,Currency,Debit,Credit,Budget")))
        << rows.front().toStdString();
    // one row per account line and the total; the debit and credit totals
    // are the sums of the rows above them
    // (the rows show two decimals of amounts kept to four)
    double debit = 0, credit = 0;
    int accounts = 0;
    bool sawTotal = false;
    for (const QString& row : rows.mid(1)) {
        QStringList cells = row.split(QLatin1Char(','));
        ASSERT_FALSE(cells.isEmpty());
        const QString kind = cells.takeFirst(); // what the line is
        EXPECT_EQ(kind, cells.at(1) == QLatin1String("Total") ? QStringLiteral("total") : QStringLiteral("detail"))
            << row.toStdString();
        ASSERT_GE(cells.size(), 4) << row.toStdString();
        if (cells.at(1) == QLatin1String("Total")) {
            EXPECT_NEAR(cells.at(3).toDouble(), debit, 0.005 * accounts + 0.005);
            EXPECT_NEAR(cells.at(4).toDouble(), credit, 0.005 * accounts + 0.005);
            sawTotal = true;
            break;
        }
        debit += cells.at(3).toDouble();
        credit += cells.at(4).toDouble();
        ++accounts;
    }
    EXPECT_TRUE(sawTotal);

    const QString xlsx = root.path() + QStringLiteral("/special.xlsx");
    const auto [code2, err2] = kyo({ QStringLiteral("--report"), folder, QStringLiteral("--user"), QStringLiteral("boss"),
        QStringLiteral("--definition"), QStringLiteral("E00000019EURCT01-01-2431-03-25  @T  A04000  "),
        QStringLiteral("--xlsx"), xlsx });
    EXPECT_EQ(code2, 0) << err2.toStdString();
    EXPECT_TRUE(QFile::exists(xlsx));
    EXPECT_EQ(digest(), before);
}

} // namespace
