// kyo --balance through its binary, on a sample project it must not change.
#include "PeriodsFixture.h"

#include "FolderState.h"
#include "store/PendingOperation.h"
#include "engine/Query.h"
#include "tools/sample/SampleProject.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;
using namespace kyo::test;

namespace
{

struct KyoRun {
    int status = -1;
    QString out;
    QString err;
};

KyoRun kyo(const QStringList& args, const QString& password = QStringLiteral("demo"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYO_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KYO_BINARY), args);
    p.waitForFinished(60000);
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
}

std::map<QString, QByteArray> hashes(const QString& folder)
{
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot))
        out[name] = fileHash(folder + name);
    return out;
}

// The rate of the currency table's last row for the code dated on or before
// the date, dates before the first row's counting as that day; 1 without one.
double walkRate(const std::vector<Row>& rates, const QString& code, QDate date)
{
    if (!rates.empty() && date < rates.front()[store::CurrencyField::CURDAT].toDate())
        date = rates.front()[store::CurrencyField::CURDAT].toDate();
    double rate = 1.0;
    for (const Row& r : rates)
        if (r[store::CurrencyField::CURNAM].toString().trimmed() == code && r[store::CurrencyField::CURDAT].toDate() <= date)
            rate = r[store::CurrencyField::CURRAT].toDouble();
    return rate;
}

struct Sample {
    QTemporaryDir root;
    QString folder;
    sample::SampleSummary summary;
    Sample()
    {
        folder = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = 1500;
        options.userName = QStringLiteral("DEMO");
        options.password = QStringLiteral("demo");
        summary = sample::writeSampleProject(folder, options);
    }
};

TEST(BalanceCommand, PrintsEveryAccountsPeriodAmountAndChangesNothing)
{
    Sample s;
    const auto before = hashes(s.folder);
    const QDate from = s.summary.currentPeriodFirstDay.addMonths(-4);
    const QDate until = s.summary.currentPeriodLastDay;
    const KyoRun run = kyo({ QStringLiteral("--balance"), s.folder, QStringLiteral("--user"), QStringLiteral("demo"),
        QStringLiteral("--from"), from.toString(Qt::ISODate), QStringLiteral("--until"), until.toString(Qt::ISODate) });
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(hashes(s.folder), before);

    // the figures, summed here from the tables in mode A by voucher date
    const std::vector<Row> accounts = readTable(s.folder + QStringLiteral("KyoAcc.dbf"));
    const std::vector<Row> rates = readTable(s.folder + QStringLiteral("KyoCur.dbf"));
    std::map<QString, int> perSeries;
    std::map<QString, QString> currencyOf;
    for (const Row& a : accounts) {
        ++perSeries[a[store::AccountField::ACCSER].toString()];
        currencyOf[a[store::AccountField::ACCSER].toString() + QLatin1Char(':') + a[store::AccountField::ACCCOD].toString().trimmed()]
            = a[store::AccountField::ACCCUR].toString().trimmed();
    }
    std::map<QString, long double> expected;
    int used = 0;
    for (const char* table : { "KyoVob.dbf", "KyoVou.dbf" }) {
        for (const Row& v : readTable(s.folder + QString::fromLatin1(table))) {
            const QDate date = v[store::VoucherField::VOUDAT].toDate();
            if (date < from || date > until)
                continue;
            ++used;
            const QString cur = v[store::VoucherField::VOUCUR].toString().trimmed();
            const QDate value = v[store::VoucherField::VOUVAL].toDate();
            for (int series = 0; series < 5; ++series) {
                if (perSeries[QString::number(series)] == 1)
                    continue; // a series of its system account alone
                for (int side = 0; side < 2; ++side) {
                    const int field = side == 0 ? store::VoucherField::debitAccount(series) : store::VoucherField::creditAccount(series);
                    const QString key = QString::number(series) + QLatin1Char(':') + v[static_cast<size_t>(field)].toString().trimmed();
                    const auto account = currencyOf.find(key);
                    if (account == currencyOf.end())
                        continue;
                    const long double factor = account->second == cur
                        ? 1.0L
                        : static_cast<long double>(walkRate(rates, cur, value)) / walkRate(rates, account->second, value);
                    expected[key] += (side == 0 ? -1 : 1) * static_cast<long double>(v[store::VoucherField::VOUAMT].toDouble()) * factor;
                }
            }
        }
    }
    ASSERT_GT(used, 100);

    QStringList lines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(accounts.size() + 1));
    EXPECT_EQ(lines.front(), QStringLiteral("series,account,description,type,currency,period"));
    int nonZero = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(','));
        ASSERT_GE(f.size(), 6) << lines[i].toStdString();
        const Row& a = accounts[static_cast<size_t>(i - 1)];
        EXPECT_EQ(f[0], a[store::AccountField::ACCSER].toString());
        EXPECT_EQ(f[1], a[store::AccountField::ACCCOD].toString().trimmed()); // in table order
        const QString key = f[0] + QLatin1Char(':') + f[1];
        EXPECT_NEAR(f.back().toDouble(), static_cast<double>(expected[key]), 0.0001) << key.toStdString();
        nonZero += expected[key] != 0 ? 1 : 0;
    }
    EXPECT_GT(nonZero, 10);
}

// Converted figures against exact decimal sums made by an independent reader
// of the tables (Python's decimal over dbfread).
TEST(BalanceCommand, AgreesWithAnExactDecimalSum)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no python3";
    Sample s;
    struct Case {
        const char* mode;
        const char* currency;
        const char* dates;
    };
    for (const Case& c : { Case { "C", "USD", "value" }, Case { "A", "EUR", "voucher" }, Case { "S", "EUR", "voucher" } }) {
        SCOPED_TRACE(c.mode);
        const KyoRun run = kyo({ QStringLiteral("--balance"), s.folder, QStringLiteral("--user"), QStringLiteral("DEMO"),
            QStringLiteral("--mode"), QString::fromLatin1(c.mode), QStringLiteral("--currency"), QString::fromLatin1(c.currency),
            QStringLiteral("--dates"), QString::fromLatin1(c.dates), QStringLiteral("--from"), QStringLiteral("2000-01-01"),
            QStringLiteral("--until"), QStringLiteral("2030-12-31") });
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        if (QLatin1String(c.mode) == QLatin1String("S"))
            continue; // the reader has no currency selection; the run itself must still succeed
        const QString csv = s.root.path() + QStringLiteral("/balances.csv");
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(run.out.toUtf8());
        out.close();
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), { QString::fromUtf8(KYO_EXACT_BALANCES), s.folder, QStringLiteral("2000-01-01"),
            QStringLiteral("2030-12-31"), QString::fromLatin1(c.mode), QString::fromLatin1(c.currency), QString::fromLatin1(c.dates), csv });
        ASSERT_TRUE(python.waitForFinished(120000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString() << python.readAllStandardError().toStdString();
    }
}

TEST(BalanceCommand, DefaultsToTheCurrentPeriodAndRefusesBadInputInOneLine)
{
    Sample s;
    const QStringList base = { QStringLiteral("--balance"), s.folder, QStringLiteral("--user"), QStringLiteral("DEMO") };
    const KyoRun period = kyo(base);
    const KyoRun explicitPeriod = kyo(base
        + QStringList { QStringLiteral("--from"), s.summary.currentPeriodFirstDay.toString(Qt::ISODate), QStringLiteral("--until"),
            s.summary.currentPeriodLastDay.toString(Qt::ISODate), QStringLiteral("--mode"), QStringLiteral("a"),
            QStringLiteral("--dates"), QStringLiteral("voucher") });
    ASSERT_EQ(period.status, 0) << period.err.toStdString();
    EXPECT_EQ(period.out, explicitPeriod.out);

    struct Case {
        QStringList args;
        QString password;
        const char* says;
        int status = 1;
    };
    const std::vector<Case> cases = {
        { base, QStringLiteral("wrong"), "wrong user name or password" },
        { base + QStringList { QStringLiteral("--currency"), QStringLiteral("XYZ") }, QStringLiteral("demo"), "no currency XYZ" },
        { { QStringLiteral("--balance"), s.root.path() + QStringLiteral("/none/"), QStringLiteral("--user"), QStringLiteral("DEMO") },
            QStringLiteral("demo"), "KYO data files not found" },
        // command lines that make no sense: the reason and the usage
        { base + QStringList { QStringLiteral("--mode"), QStringLiteral("Q") }, QStringLiteral("demo"), "--mode", 2 },
        { base + QStringList { QStringLiteral("--from"), QStringLiteral("2025-13-01"), QStringLiteral("--until"), QStringLiteral("2025-12-01") },
            QStringLiteral("demo"), "YYYY-MM-DD", 2 },
        { base + QStringList { QStringLiteral("--from"), QStringLiteral("2025-01-01") }, QStringLiteral("demo"),
            "--from and --until go together", 2 },
        { { QStringLiteral("--balance"), s.folder }, QStringLiteral("demo"), "--user NAME is missing", 2 },
        { base + QStringList { QStringLiteral("--pdf"), QStringLiteral("x.pdf") }, QStringLiteral("demo"),
            "--pdf does not go with --balance", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const KyoRun r = kyo(c.args, c.password);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("kyo: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        if (c.status == 1)
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(QStringLiteral("\nUsage:\n"))) << r.err.toStdString();
    }
}

} // namespace

namespace
{

// A restore a killed copy left half switched: its staging folder holds a
// payers table that the intent file says is verified and still to move.
QString leaveUnfinishedRestore(const QString& folder)
{
    const QString staging = QStringLiteral(".restore-elsewhere-1-0");
    QDir().mkpath(folder + staging);
    QFile::copy(folder + QStringLiteral("KyoPyr.dbf"), folder + staging + QStringLiteral("/KyoPyr.dbf"));
    QFile payers(folder + staging + QStringLiteral("/KyoPyr.dbf"));
    EXPECT_TRUE(payers.open(QIODevice::ReadWrite));
    payers.seek(payers.size() - 2);
    payers.write("X"); // the restored table differs from the old one in a byte
    payers.close();
    const pid_t child = fork();
    if (child == 0) {
        store::PendingOperation operation(folder, QStringLiteral("restore"), { { QStringLiteral("staging"), staging } });
        operation.setFact(QStringLiteral("new"), QStringLiteral("KyoPyr.dbf"));
        operation.setFact(QStringLiteral("old"), QString());
        operation.step(QStringLiteral("verified"));
        _exit(0); // dies before the switch
    }
    int status = 0;
    waitpid(child, &status, 0);
    return folder + staging + QStringLiteral("/KyoPyr.dbf");
}

// Every command opens a project the way the windows do: a caller whose
// login fails changes nothing (an unfinished operation stays for the next
// opening), one who logs in has it finished and hears of it, and a damaged
// table stops the command as it stops the opening.
TEST(BalanceCommand, OpensAsTheWindowsDoAndALoginThatFailsChangesNothing)
{
    Sample s;
    const QString restored = leaveUnfinishedRestore(s.folder);
    const QByteArray restoredPayers = readFile(restored);
    const QStringList before = folderSnapshot(s.folder);
    const QStringList base = { QStringLiteral("--balance"), s.folder, QStringLiteral("--user"), QStringLiteral("DEMO") };
    for (const char* user : { "DEMO", "NOBODY" }) {
        SCOPED_TRACE(user);
        const KyoRun refused = kyo({ QStringLiteral("--balance"), s.folder, QStringLiteral("--user"), QLatin1String(user) },
            QStringLiteral("wrong"));
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, QStringLiteral("kyo: wrong user name or password\n"));
        EXPECT_EQ(folderSnapshot(s.folder), before);
    }

    const KyoRun run = kyo(base);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("The restore into ") + s.folder + QStringLiteral(" was completed.")))
        << run.err.toStdString();
    EXPECT_EQ(readFile(s.folder + QStringLiteral("KyoPyr.dbf")), restoredPayers);
    EXPECT_TRUE(store::pendingOperationFiles(s.folder).isEmpty());

    // the vouchers cut to half their length
    QFile vouchers(s.folder + QStringLiteral("KyoVou.dbf"));
    ASSERT_TRUE(vouchers.resize(vouchers.size() / 2));
    const KyoRun damaged = kyo(base);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.out.isEmpty());
    EXPECT_TRUE(damaged.err.startsWith(QStringLiteral("kyo: The table KyoVou.dbf is damaged: its header counts")))
        << damaged.err.toStdString();
}

// The series the calculation walks are counted from the project's accounts:
// a series left with a single account is not walked, whatever its vouchers
// say, and the others are.
TEST(BalanceCommand, ASeriesOfOneAccountIsLeftOut)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/Demo/");
    sample::SampleOptions options;
    options.vouchers = 200;
    options.userName = QStringLiteral("DEMO");
    options.password = QStringLiteral("demo");
    sample::writeSampleProject(folder, options);
    auto exec = [&](const QString& sql) {
        engine::Query q;
        q.setFolder(folder);
        q.setSql(sql);
        q.exec();
    };
    struct Case {
        const char* keep; // the accounts of series 4 that stay
        bool walked;
    };
    for (const Case& c : { Case { "'R100', 'R200'", true }, Case { "'R100'", false } }) {
        SCOPED_TRACE(c.keep);
        exec(QStringLiteral("DELETE FROM KyoAcc WHERE AccSer = '4' AND AccCod NOT IN (%1)").arg(QLatin1String(c.keep)));
        // every series-4 booking debits R100 alone
        for (const char* table : { "KyoVou", "KyoVob" })
            exec(QStringLiteral("UPDATE %1 SET VouA4D = 'R100', VouA4C = '' WHERE VouA4D <> '' OR VouA4C <> ''")
                     .arg(QLatin1String(table)));
        double expected = 0;
        for (const char* table : { "KyoVob.dbf", "KyoVou.dbf" })
            for (const Row& v : readTable(folder + QString::fromLatin1(table)))
                if (v[store::VoucherField::VOUA4D].toString().trimmed() == QLatin1String("R100")
                    && v[store::VoucherField::VOUCUR].toString().trimmed() == QLatin1String("EUR"))
                    expected -= v[store::VoucherField::VOUAMT].toDouble();
        ASSERT_NE(expected, 0.0);
        // in mode S only the euro vouchers count: no rate comes into it
        const KyoRun run = kyo({ QStringLiteral("--balance"), folder, QStringLiteral("--user"), QStringLiteral("DEMO"),
            QStringLiteral("--mode"), QStringLiteral("S"), QStringLiteral("--currency"), QStringLiteral("EUR"),
            QStringLiteral("--from"), QStringLiteral("2000-01-01"), QStringLiteral("--until"), QStringLiteral("2030-12-31") });
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        bool seen = false;
        for (const QString& line : run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 6 || f[0] != QLatin1String("4") || f[1] != QLatin1String("R100"))
                continue;
            seen = true;
            EXPECT_NEAR(f.back().toDouble(), c.walked ? expected : 0.0, 0.0001);
        }
        EXPECT_TRUE(seen) << run.out.toStdString();
    }
}

} // namespace
