// kyosql run as a user runs it: the built binary on a small folder.

#include "engine/DbfFile.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo::engine;

namespace
{

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class Kyosql : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path() + QLatin1Char('/');
        DbfFile::create(folder_ + QStringLiteral("KyoVou.dbf"),
            { FieldDef::character(QStringLiteral("VOUNUM"), 5), FieldDef::date(QStringLiteral("VOUDAT")),
                FieldDef::numeric(QStringLiteral("VOUAMT"), 15, 2), FieldDef::character(QStringLiteral("VOUWHO"), 20),
                FieldDef::logical(QStringLiteral("VOUOK")) });
        auto f = DbfFile::open(folder_ + QStringLiteral("KyoVou.dbf"));
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        auto add = [&](const char* num, QDate day, Value amount, const QString& who, Value ok) {
            f->blankRecord(rec.data());
            f->setValue(rec.data(), 0, Value(num));
            f->setValue(rec.data(), 1, Value(day));
            f->setValue(rec.data(), 2, amount);
            f->setValue(rec.data(), 3, Value(who));
            f->setValue(rec.data(), 4, ok);
            f->append(rec.data());
        };
        add("00001", QDate(2005, 1, 3), Value(100.0), QStringLiteral("Rent, \"May\""), Value(true));
        add("00002", QDate(2005, 2, 14), Value(0.1), QStringLiteral("Müller"), Value(false));
        add("00003", QDate(), Value(), QString(), Value());
    }

    ToolRun kyosql(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(KYOSQL_BINARY), args);
        EXPECT_TRUE(p.waitForFinished(30000)) << "kyosql did not finish";
        return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
    }

    QTemporaryDir dir_;
    QString folder_;
};

TEST_F(Kyosql, QueryPrintsCsvWithHeaderQuotingDatesNumbersLogicalsAndNulls)
{
    // sorted through SQLite, and streamed straight from the records
    for (const char* order : { " ORDER BY VOUNUM", "" }) {
        const ToolRun r = kyosql({ folder_,
            QStringLiteral("SELECT VOUNUM, VOUDAT, VOUAMT, VOUWHO, VOUOK FROM KyoVou") + QLatin1String(order) });
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(),
            "VOUNUM,VOUDAT,VOUAMT,VOUWHO,VOUOK\r\n"
            "00001,2005-01-03,100,\"Rent, \"\"May\"\"\",T\r\n"
            "00002,2005-02-14,0.1,Müller,F\r\n"
            "00003,,,,\r\n")
            << order;
    }
}

TEST_F(Kyosql, ParametersFromTheCommandLineAreDatesNumbersOrText)
{
    const ToolRun dated = kyosql({ QStringLiteral("--param"), QStringLiteral("dDat1=2005-02-01"), folder_,
        QStringLiteral("SELECT VOUNUM FROM KyoVou WHERE VOUDAT >= :dDat1") });
    EXPECT_EQ(dated.exitCode, 0) << dated.err.toStdString();
    EXPECT_EQ(dated.out.toStdString(), "VOUNUM\r\n00002\r\n");

    const ToolRun mixed = kyosql({ QStringLiteral("--param"), QStringLiteral("nMin=50"), QStringLiteral("--param"),
        QStringLiteral("sWho=Müller"), folder_,
        QStringLiteral("SELECT VOUNUM FROM KyoVou WHERE VOUAMT > :nMin OR VOUWHO = :sWho") });
    EXPECT_EQ(mixed.exitCode, 0) << mixed.err.toStdString();
    EXPECT_EQ(mixed.out.toStdString(), "VOUNUM\r\n00001\r\n00002\r\n");
}

TEST_F(Kyosql, CommandRunsSilentlyAndChangesTheTable)
{
    const ToolRun r = kyosql({ folder_, QStringLiteral("DELETE FROM KyoVou WHERE VOUNUM = '00002'") });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
    const ToolRun after = kyosql({ folder_, QStringLiteral("SELECT VOUNUM FROM KyoVou") });
    EXPECT_EQ(after.out.toStdString(), "VOUNUM\r\n00001\r\n00003\r\n");
}

TEST_F(Kyosql, AStatementPrintsRowsByWhatItReturnsNotByItsFirstWord)
{
    for (const char* statement : { "/* n */ SELECT COUNT(*) AS N FROM KyoVou", "-- count\nSELECT COUNT(*) AS N FROM KyoVou" }) {
        const ToolRun r = kyosql({ folder_, QString::fromUtf8(statement) });
        EXPECT_EQ(r.exitCode, 0) << statement << ": " << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), "N\r\n3\r\n") << statement;
    }
    // the vouchers survived the refused statements of the error cases
    EXPECT_EQ(kyosql({ folder_, QStringLiteral("CREATE TABLE KyoVou (A CHAR(1))") }).exitCode, 1);
    EXPECT_EQ(kyosql({ folder_, QStringLiteral("SELECT VOUNUM FROM KyoVou") }).out.toStdString(),
        "VOUNUM\r\n00001\r\n00002\r\n00003\r\n");
}

TEST_F(Kyosql, DescribeShowsVersionCodePageCountAndFields)
{
    const ToolRun r = kyosql({ QStringLiteral("--describe"), folder_ + QStringLiteral("KyoVou.dbf") });
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const char* wanted : { "version: 0x03", "code page: 1252", "records: 3", "VOUNUM     C   5",
             "VOUDAT     D   8", "VOUAMT     N  15 2", "VOUOK      L   1" })
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(wanted))) << wanted << " missing in\n" << r.out.toStdString();
}

TEST_F(Kyosql, FailuresExitOneAndUsageErrorsTwoOnStandardError)
{
    struct Case {
        QStringList args;
        int status;
    };
    const QList<Case> cases = {
        { { folder_, QStringLiteral("SELECT * FROM nosuchtable") }, 1 },
        { { folder_, QStringLiteral("SELECT FROM WHERE") }, 1 },
        { { QStringLiteral("--describe"), folder_ + QStringLiteral("missing.dbf") }, 1 },
        // a table is never replaced, nor a file that is not a dBase table made
        { { folder_, QStringLiteral("CREATE TABLE KyoVou (A CHAR(1))") }, 1 },
        { { folder_, QStringLiteral("CREATE TABLE \"KyoMem.ini\" (A CHAR(1))") }, 1 },
        // functions beyond the dialect's are refused
        { { folder_, QStringLiteral("SELECT fts3_tokenizer('simple') FROM KyoVou") }, 1 },
        { { folder_, QStringLiteral("SELECT load_extension('x') FROM KyoVou") }, 1 },
        // command lines that make no sense
        { { folder_ }, 2 },
        { {}, 2 },
        { { QStringLiteral("--param"), QStringLiteral("novalue"), folder_, QStringLiteral("SELECT * FROM KyoVou") }, 2 },
        { { QStringLiteral("--bogus"), folder_, QStringLiteral("SELECT * FROM KyoVou") }, 2 },
        { { QStringLiteral("--describe") }, 2 },
        { { QStringLiteral("--describe"), folder_ + QStringLiteral("KyoVou.dbf"), folder_ }, 2 },
        { { folder_, QStringLiteral("SELECT * FROM KyoVou"), QStringLiteral("extra") }, 2 },
    };
    for (const Case& c : cases) {
        const ToolRun r = kyosql(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("kyosql: "))) << c.args.join(QLatin1Char(' ')).toStdString();
        // a failure is one line; a usage error adds the usage
        EXPECT_EQ(r.err.contains(QStringLiteral("Usage:")), c.status == 2) << r.err.toStdString();
    }
}

TEST_F(Kyosql, TableHeldExclusivelyByAnotherProgramIsAnError)
{
    auto held = DbfFile::open(folder_ + QStringLiteral("KyoVou.dbf"), OpenMode::Exclusive);
    const ToolRun r = kyosql({ folder_, QStringLiteral("SELECT * FROM KyoVou") });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("KyoVou"), Qt::CaseInsensitive)) << r.err.toStdString();
}

TEST_F(Kyosql, DamagedFileIsAnErrorNotACrash)
{
    QFile damaged(folder_ + QStringLiteral("Broken.dbf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("\x03\x69\x01\x01\xff\xff\xff\x7f\x21\x00", 10) + QByteArray(40, '\xee'));
    damaged.close();
    for (const QStringList& args : QList<QStringList> { { QStringLiteral("--describe"), damaged.fileName() },
             { folder_, QStringLiteral("SELECT * FROM Broken") } }) {
        const ToolRun r = kyosql(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(Kyosql, HelpExplainsUsage)
{
    const ToolRun r = kyosql({ QStringLiteral("--help") });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("kyosql [--param NAME=VALUE]... FOLDER STATEMENT")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("--describe FILE")));
    EXPECT_TRUE(r.err.isEmpty());
    for (const QString& option : { QStringLiteral("--version"), QStringLiteral("-V") }) {
        const ToolRun v = kyosql({ option });
        EXPECT_EQ(v.exitCode, 0);
        EXPECT_TRUE(v.out.startsWith(QStringLiteral("kyosql (KYO) "))) << v.out.toStdString();
    }
}

} // namespace

// A text that does not fit its field is refused as a number that does not
// fit is, naming the field, and the table stays as it was.
TEST_F(Kyosql, AValueThatDoesNotFitItsFieldIsRefusedNamingIt)
{
    const QByteArray before = [&] {
        QFile f(folder_ + QStringLiteral("KyoVou.dbf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const struct {
        const char* statement;
        const char* says;
    } cases[] = {
        { "INSERT INTO KyoVou (VOUNUM) VALUES ('1234567')", "VOUNUM" },
        { "UPDATE KyoVou SET VOUNUM = '1234567'", "VOUNUM" },
        { "UPDATE KyoVou SET VOUAMT = 12345678901234567", "VOUAMT" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const ToolRun r = kyosql({ folder_, QString::fromLatin1(c.statement) });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        QFile f(folder_ + QStringLiteral("KyoVou.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // blanks beyond the width are no characters lost
    EXPECT_EQ(kyosql({ folder_, QStringLiteral("UPDATE KyoVou SET VOUNUM = '00009   ' WHERE VOUNUM = '00003'") }).exitCode, 0);
}

// A folder where an operation of KYO over several tables is unfinished is
// refused until the operation is finished, saying how.
TEST_F(Kyosql, RefusesAFolderWithAnUnfinishedOperation)
{
    QFile intent(folder_ + QStringLiteral("KyoOp-restore-elsewhere-7-0.ini"));
    ASSERT_TRUE(intent.open(QIODevice::WriteOnly));
    intent.write("[Operation]\r\nkind=restore\r\n");
    intent.close();
    for (const char* statement : { "SELECT * FROM KyoVou", "INSERT INTO KyoVou (VOUNUM) VALUES ('00004')" }) {
        const ToolRun r = kyosql({ folder_, QString::fromLatin1(statement) });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("KyoOp-restore-elsewhere-7-0.ini"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("open the project in KYO"))) << r.err.toStdString();
    }
    QFile::remove(intent.fileName());
    EXPECT_EQ(kyosql({ folder_, QStringLiteral("SELECT * FROM KyoVou") }).exitCode, 0);
}
