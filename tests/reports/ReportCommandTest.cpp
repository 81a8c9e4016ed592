#include "core/AppState.h"
#include "support/GuiApplication.h"
#include "app/ReportCommand.h"
#include "engine/DbfFile.h"
#include "reportengine/PreparedReport.h"
#include "store/ScratchTables.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace kyo;

namespace {


// A sample project with the user BOSS (level 5, password "secret").
struct Project {
    QTemporaryDir root;
    QString folder;
    Project()
    {
        folder = root.path() + QStringLiteral("/P/");
        sample::SampleOptions options;
        options.vouchers = 60;
        options.userName = QStringLiteral("BOSS");
        options.password = QStringLiteral("secret");
        sample::writeSampleProject(folder, options);
    }
    // Every project file's bytes, to show that a run changes none.
    std::map<QString, QByteArray> digest() const
    {
        std::map<QString, QByteArray> out;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
            if (!f.fileName().startsWith(QStringLiteral("Nix"), Qt::CaseInsensitive)) {
                QFile file(f.filePath());
                file.open(QIODevice::ReadOnly);
                out[f.fileName()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
            }
        return out;
    }
};

struct Outcome {
    int code = -1;
    QString err;
    QByteArray out;
};

Outcome kyo(const QStringList& args, const QString& password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYO_PASSWORD"), password);
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return { p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()), p.readAllStandardOutput() };
}

TEST(ReportCommand, RefusalsExitOneWithOneLineUsageErrorsTwoAndNoFile)
{
    Project project;
    const auto before = project.digest();
    const QString out = project.root.path() + QStringLiteral("/out.pdf");
    const QString valid = QStringLiteral("S00011100EURST01-01-2431-12-24  ");
    struct Case {
        QStringList args;
        const char* password;
        const char* says;
        int status = 1;
    };
    const QStringList base { QStringLiteral("--report"), project.folder, QStringLiteral("--user"), QStringLiteral("BOSS") };
    const Case cases[] = {
        { base + QStringList { QStringLiteral("--definition"), valid, QStringLiteral("--pdf"), out }, "wrong",
            "wrong user name or password" },
        // the dialog would refuse it: no account type chosen
        { base + QStringList { QStringLiteral("--definition"), QStringLiteral("S00000000EURST01-01-2431-12-24  "),
                     QStringLiteral("--pdf"), out },
            "secret", "no account type is chosen" },
        { base + QStringList { QStringLiteral("--predefined"), QStringLiteral("Q"), QStringLiteral("--csv"), out },
            "secret", "no predefined report under the letter Q" },
        { base + QStringList { QStringLiteral("--definition"), valid, QStringLiteral("--from"), QStringLiteral("2024-02-30"),
                     QStringLiteral("--until"), QStringLiteral("2024-03-01"), QStringLiteral("--pdf"), out },
            "secret", "a date must be written YYYY-MM-DD: 2024-02-30", 2 },
        // a definition's impossible dates are refused the same way
        { base + QStringList { QStringLiteral("--definition"), QStringLiteral("S00011100EURST99-99-9931-12-24  "),
                     QStringLiteral("--pdf"), out },
            "secret", "invalid date in --definition (dd-mm-yy): 99-99-99", 2 },
        { base + QStringList { QStringLiteral("--definition"), QStringLiteral("S00011100EURST01-01-2430-02-24  "),
                     QStringLiteral("--pdf"), out },
            "secret", "invalid date in --definition (dd-mm-yy): 30-02-24", 2 },
        { base + QStringList { QStringLiteral("--definition"), valid, QStringLiteral("--password"), QStringLiteral("x"),
                     QStringLiteral("--pdf"), out },
            "secret", "never an argument", 2 },
        { base + QStringList { QStringLiteral("--definition"), valid }, "secret", "give one of --pdf, --csv or --xlsx", 2 },
    };
    for (const Case& c : cases) {
        const Outcome r = kyo(c.args, QString::fromLatin1(c.password));
        EXPECT_EQ(r.code, c.status) << c.says << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("kyo: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
        // a failure is one line, and nothing of Qt's own; a usage error adds the usage
        if (c.status == 1)
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(QStringLiteral("\nUsage:\n"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.says;
    }
    EXPECT_EQ(project.digest(), before);
    // nothing left beside the target either
    EXPECT_EQ(QDir(project.root.path()).entryList(QDir::Files), QStringList());
}

TEST(ReportCommand, HelpListsIt)
{
    QProcess p;
    p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"), { QStringLiteral("--help") });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("--report FOLDER --user NAME")));
}

// The run itself, in this process with a builder of its own: the same
// opening, login and checks; the file written; the project unchanged.
TEST(ReportCommand, RunsTheBuilderAndWritesTheFile)
{
    kyo::test::guiApplication();
    Project project;
    const auto before = project.digest();
    app::ReportRequest request;
    request.folder = project.folder;
    request.user = QStringLiteral("boss");
    request.password = QStringLiteral("secret");
    request.definition = QStringLiteral("V0@@00000EURST01-01-2431-12-24  ad");
    request.from = QDate(2024, 1, 1);
    request.until = QDate(2024, 6, 30);
    request.format = app::ReportRequest::Format::Csv;
    request.output = project.root.path() + QStringLiteral("/out.csv");
    QString ranWith;
    auto builder = [&](reports::ReportBuilders& builders) {
        builders[QLatin1Char('V')] = [&](reports::ReportRun& r) {
            ranWith = r.def().stored();
            const QString demo = r.context().app.projectFolder;
            store::copyTemplateToScratch(r.context().app.programFolder, QStringLiteral("KyoV1u.dbf"), demo,
                QStringLiteral("Nix3.dbf"));
            engine::Table& out = r.flat().table();
            out.close();
            out.setFolder(demo);
            out.setFileName(QStringLiteral("Nix3.dbf"));
            out.open();
            for (int n = 1; n <= 3; ++n) {
                r.row()[0] = engine::Value(QStringLiteral("0000%1").arg(n));
                r.row()[3] = engine::Value(n * 1.5);
                r.AppendRow();
            }
            r.flat().placeColumns(QStringLiteral("0003"), QStringLiteral("060100"));
            r.flat().header(0).caption = QStringLiteral("No");
            r.flat().header(3).caption = QStringLiteral("Amount");
            r.ShowFlatReport();
        };
    };
    QString error;
    EXPECT_EQ(app::runReportCommand(QStringLiteral(KYO_PROGRAM_DIR), request, &error, builder), 0) << error.toStdString();
    EXPECT_TRUE(ranWith.startsWith(QStringLiteral("V0@@00100EURST01-01-2430-06-24"))) << ranWith.toStdString();
    QFile csv(request.output);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), QByteArray("Kind,No,Amount\r\ndetail,00001,1.50\r\ndetail,00002,3.00\r\ndetail,00003,4.50\r\n"));
    EXPECT_EQ(project.digest(), before);

    // a wrong password never reaches the builder
    ranWith.clear();
    request.password = QStringLiteral("nope");
    QFile::remove(request.output);
    EXPECT_EQ(app::runReportCommand(QStringLiteral(KYO_PROGRAM_DIR), request, &error, builder), 1);
    EXPECT_TRUE(ranWith.isEmpty());
    EXPECT_FALSE(QFile::exists(request.output));
}

// Through the program: a stored vouchers report and a listing.
TEST(ReportCommand, VouchersReportAndListingsWithoutAWindow)
{
    Project project;
    const auto before = project.digest();
    const QStringList base { QStringLiteral("--report"), project.folder, QStringLiteral("--user"), QStringLiteral("BOSS") };
    // the sample's "Vouchers by date"
    const QString csv = project.root.path() + QStringLiteral("/vouchers.csv");
    Outcome r = kyo(base + QStringList { QStringLiteral("--predefined"), QStringLiteral("D"), QStringLiteral("--csv"), csv },
        QStringLiteral("secret"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile vouchers(csv);
    ASSERT_TRUE(vouchers.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(vouchers.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Kind,Voucher,Date,Cur,Amount,"))) << text.left(200).toStdString();
    EXPECT_GT(text.count(QStringLiteral("\r\n")), 10);

    // the same to standard output ("-") and through a symbolic link, which
    // stays a link to the file it names
    r = kyo(base + QStringList { QStringLiteral("--predefined"), QStringLiteral("D"), QStringLiteral("--csv"), QStringLiteral("-") },
        QStringLiteral("secret"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), text);
    EXPECT_FALSE(QFile::exists(QStringLiteral("-")));
    const QString link = project.root.path() + QStringLiteral("/link.csv");
    ASSERT_TRUE(QFile::link(csv, link));
    QFile::remove(csv);
    r = kyo(base + QStringList { QStringLiteral("--predefined"), QStringLiteral("D"), QStringLiteral("--csv"), link },
        QStringLiteral("secret"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile again(csv);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(again.readAll()), text);
    // a folder is refused with a message and exit 1
    r = kyo(base + QStringList { QStringLiteral("--predefined"), QStringLiteral("D"), QStringLiteral("--csv"), project.root.path() },
        QStringLiteral("secret"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("folder"))) << r.err.toStdString();

    const QString rates = project.root.path() + QStringLiteral("/rates.csv");
    r = kyo(base + QStringList { QStringLiteral("--listing"), QStringLiteral("currencies"), QStringLiteral("--csv"), rates },
        QStringLiteral("secret"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile listing(rates);
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
    const QString rows = QString::fromUtf8(listing.readAll());
    EXPECT_TRUE(rows.startsWith(QStringLiteral("Kind,Cur,Deci,Date,Rate\r\n"))) << rows.left(200).toStdString();
    EXPECT_TRUE(rows.contains(QRegularExpression(QStringLiteral(R"(,\d+\.\d{8}\r\n)"))));

    // an empty import history prints nothing and says so
    const QString none = project.root.path() + QStringLiteral("/imports.pdf");
    r = kyo(base + QStringList { QStringLiteral("--listing"), QStringLiteral("imports"), QStringLiteral("--pdf"), none },
        QStringLiteral("secret"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("No records"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(project.digest(), before);
}

TEST(ReportCommand, ArgumentsMakeOneRequest)
{
    QString error;
    const auto r = app::parseReportArguments({ QStringLiteral("--report"), QStringLiteral("/p"), QStringLiteral("--user"),
                                                 QStringLiteral("U"), QStringLiteral("--predefined"), QStringLiteral("b"),
                                                 QStringLiteral("--xlsx"), QStringLiteral("/tmp/x.xlsx") },
        &error);
    ASSERT_TRUE(r.has_value()) << error.toStdString();
    EXPECT_EQ(r->predefined, QLatin1Char('B'));
    EXPECT_EQ(r->format, app::ReportRequest::Format::Xlsx);
    for (const QStringList& bad : {
             QStringList { QStringLiteral("--report"), QStringLiteral("/p"), QStringLiteral("--user"), QStringLiteral("U"),
                 QStringLiteral("--pdf"), QStringLiteral("a.pdf") }, // no definition
             QStringList { QStringLiteral("--report"), QStringLiteral("/p"), QStringLiteral("--user"), QStringLiteral("U"),
                 QStringLiteral("--definition"), QStringLiteral("V"), QStringLiteral("--pdf"), QStringLiteral("a"),
                 QStringLiteral("--csv"), QStringLiteral("b") }, // two outputs
             QStringList { QStringLiteral("--report"), QStringLiteral("/p"), QStringLiteral("--user"), QStringLiteral("U"),
                 QStringLiteral("--definition"), QStringLiteral("V"), QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                 QStringLiteral("--pdf"), QStringLiteral("a") }, // from without until
             QStringList { QStringLiteral("--report"), QStringLiteral("/p"), QStringLiteral("--user"), QStringLiteral("U"),
                 QStringLiteral("--listing"), QStringLiteral("people"), QStringLiteral("--pdf"), QStringLiteral("a") },
             QStringList { QStringLiteral("--report"), QStringLiteral("/p"), QStringLiteral("--user"), QStringLiteral("U"),
                 QStringLiteral("--listing"), QStringLiteral("accounts"), QStringLiteral("--predefined"), QStringLiteral("D"),
                 QStringLiteral("--pdf"), QStringLiteral("a") }, // a listing and a report
         })
        EXPECT_FALSE(app::parseReportArguments(bad, &error).has_value()) << bad.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// A batch run without a window skips an unusable entry as the window does,
// but changes nothing in the project: the window's marking of the entry
// (its description cleared) is the window's.
TEST(ReportCommand, ABatchLeavesAnUnusableEntryAsItIs)
{
    kyo::test::guiApplication();
    Project project;
    {
        auto predefined = engine::DbfFile::open(project.folder + QStringLiteral("KyoPre.dbf"));
        std::vector<char> record(static_cast<size_t>(predefined->recordLength()));
        predefined->blankRecord(record.data());
        predefined->setValue(record.data(), store::PredefinedReportField::PRELET, engine::Value(QStringLiteral("Q")));
        predefined->setValue(record.data(), store::PredefinedReportField::PREDES, engine::Value(QStringLiteral("broken")));
        predefined->setValue(record.data(), store::PredefinedReportField::PRERPT, engine::Value(QStringLiteral("Xshort")));
        predefined->append(record.data());
    }
    const auto before = project.digest();
    app::ReportRequest request;
    request.folder = project.folder;
    request.user = QStringLiteral("boss");
    request.password = QStringLiteral("secret");
    request.definition = QStringLiteral("P00000000EURST01-01-2431-12-24  Q");
    request.format = app::ReportRequest::Format::Csv;
    request.output = project.root.path() + QStringLiteral("/out.csv");
    QString error;
    EXPECT_EQ(app::runReportCommand(QStringLiteral(KYO_PROGRAM_DIR), request, &error), 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(request.output));
    EXPECT_EQ(project.digest(), before);
}
