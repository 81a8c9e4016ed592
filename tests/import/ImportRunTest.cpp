#include "KillSeed.h"
#include "ImportFixture.h"

#include "engine/EngineError.h"
#include "import/SourceCheck.h"
#include "store/PendingOperation.h"
#include "tools/sample/SampleProject.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;
using namespace kyo::test;
using import::ImportSettings;
namespace VF = store::VoucherField;
namespace IF = store::ImportField;

namespace
{

// A source and a target whose scratch tables go to a folder of their own,
// as an open project's do.
struct RunProjects {
    Folder root;
    QString source = root.file(QStringLiteral("source/"));
    QString target = root.file(QStringLiteral("target/"));
    QString scratch = root.file(QStringLiteral("scratch/"));

    explicit RunProjects(int sourceVouchers = 30, std::vector<Row> targetVouchers = {})
    {
        writeProject(source, QStringLiteral("SRC"), runChart(), runVouchers(sourceVouchers));
        writeProject(target, QStringLiteral("TGT"), runChart(), {});
        writeTable(target + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), targetVouchers);
        QDir().mkpath(scratch);
        engine::FolderPath::setScratchFolder(target, scratch);
    }
    ~RunProjects() { engine::FolderPath::setScratchFolder(target, QString()); }
};

QStringList numbers(const std::vector<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r[VF::VOUNUM].toString();
    return out;
}

} // namespace

// A first import takes the source's whole range after the target's last
// voucher; the next takes only the newer vouchers, continuing the history.
TEST(ImportRun, NumbersAfterTheLastVoucherAndRecordsTheHistory)
{
    RunProjects p(4, { importVoucher(1, "1", "BANK"), importVoucher(2, "1", "BANK") });
    std::vector<ImportSettings> rows { settingsFor(p.source, 1, 4) };
    ASSERT_EQ(importInto(p.target, rows, 2, QStringLiteral("This voucher was IMPORTED on 1 July 2024")), std::nullopt);
    EXPECT_EQ(rows[0].targetFirst, QStringLiteral("00003"));
    EXPECT_EQ(rows[0].targetLast, QStringLiteral("00006"));

    std::vector<Row> vouchers = readTable(p.target + QStringLiteral("KyoVou.dbf"));
    EXPECT_EQ(numbers(vouchers), QStringList({ "00001", "00002", "00003", "00004", "00005", "00006" }));
    const std::vector<Row> source = readTable(p.source + QStringLiteral("KyoVou.dbf"));
    for (int i = 2; i < 6; ++i) {
        EXPECT_EQ(vouchers[i][VF::VOUDAT].toDate(), QDate(2024, 6, 30));
        EXPECT_EQ(vouchers[i][VF::VOUVAL].toDate(), source[i - 2][VF::VOUVAL].toDate());
        EXPECT_EQ(vouchers[i][VF::VOUUSR].toInt(), 3);
        EXPECT_EQ(vouchers[i][VF::VOUAMT].toDouble(), source[i - 2][VF::VOUAMT].toDouble());
    }
    const std::vector<Row> queue = readTable(p.target + QStringLiteral("KyoVpr.dbf"));
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[0][0].toString(), QStringLiteral("00003"));
    EXPECT_EQ(queue[0][2].toString(), QStringLiteral("This voucher was IMPORTED on 1 July 2024"));
    EXPECT_EQ(queue[3][3].toString(), QStringLiteral("From SRC"));

    // the source grows; the next check offers only the new numbers
    writeTable(p.source + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), runVouchers(7));
    std::vector<ImportSettings> history = import::readHistory(p.target + QStringLiteral("KyoImp.dbf"));
    const import::SourceInfo info = import::checkSource(p.source, p.target, history);
    EXPECT_EQ(std::make_pair(info.next, info.last), std::make_pair(5, 7));
    std::vector<ImportSettings> again { settingsFor(p.source, info.next, info.last) };
    ASSERT_EQ(importInto(p.target, again, 6), std::nullopt);

    const std::vector<Row> rowsOfHistory = readTable(p.target + QStringLiteral("KyoImp.dbf"));
    ASSERT_EQ(rowsOfHistory.size(), 2u);
    EXPECT_EQ(rowsOfHistory[0][IF::IMPSEQ].toInt(), 1);
    EXPECT_EQ(rowsOfHistory[1][IF::IMPSEQ].toInt(), 2);
    EXPECT_EQ(rowsOfHistory[1][IF::IMPVS0].toString(), QStringLiteral("00005"));
    EXPECT_EQ(rowsOfHistory[1][IF::IMPVT0].toString(), QStringLiteral("00007"));
    EXPECT_EQ(rowsOfHistory[1][IF::IMPVT1].toString(), QStringLiteral("00009"));
    EXPECT_EQ(rowsOfHistory[1][IF::IMPPRJ].toString(), QStringLiteral("SRC"));
    EXPECT_EQ(rowsOfHistory[1][IF::TAGFLD].toString(), QString());
    EXPECT_EQ(readTable(p.target + QStringLiteral("KyoVou.dbf")).size(), 9u);
    EXPECT_TRUE(store::pendingOperationFiles(p.target).isEmpty());
}

// Another copy that saved a voucher after this copy's last number: the
// import numbers after the table's last voucher, never over it.
TEST(ImportRun, NumbersAfterAVoucherAnotherCopySaved)
{
    RunProjects p(2, { importVoucher(1, "1", "BANK"), importVoucher(2, "1", "BANK") });
    std::vector<ImportSettings> rows { settingsFor(p.source, 1, 2) };
    ASSERT_EQ(importInto(p.target, rows, 1), std::nullopt);
    EXPECT_EQ(numbers(readTable(p.target + QStringLiteral("KyoVou.dbf"))), QStringList({ "00001", "00002", "00003", "00004" }));
}

// A conversion error stops before anything of the project changes; a
// table another user holds stops the run before it starts.
TEST(ImportRun, AFailedConversionOrAHeldTableLeavesTheProjectUntouched)
{
    RunProjects p(3, { importVoucher(1, "1", "BANK") });
    Row bad = importVoucher(3, "1", "BANK", 5.0, "GBP");
    std::vector<Row> source = runVouchers(2);
    source.push_back(bad);
    writeTable(p.source + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), source);
    const auto targetBefore = folderHashes(p.target);
    const auto sourceBefore = folderHashes(p.source);

    std::vector<ImportSettings> rows { settingsFor(p.source, 1, 3) };
    const std::optional<QString> failed = importInto(p.target, rows, 1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, QStringLiteral("ERROR! Voucher No. 00003\n\rCurrency GBP"));
    EXPECT_TRUE(folderHashes(p.target) == targetBefore);
    EXPECT_TRUE(folderHashes(p.source) == sourceBefore);

    std::vector<ImportSettings> own { settingsFor(p.target, 1, 3) };
    EXPECT_EQ(importInto(p.target, own, 1), std::optional<QString>(QStringLiteral("Cannot import from destination")));

    auto held = engine::DbfFile::open(p.target + QStringLiteral("KyoVou.dbf"));
    std::vector<ImportSettings> good { settingsFor(p.source, 1, 2) };
    EXPECT_THROW(importInto(p.target, good, 1), engine::EngineError);
    held.reset();
    EXPECT_TRUE(folderHashes(p.target) == targetBefore);
}

// A failing write in the middle of Proceed (the history's running number
// no longer fits its field) undoes the vouchers already appended.
TEST(ImportRun, AFailureInProceedUndoesTheAppendedVouchers)
{
    RunProjects p(3, { importVoucher(1, "1", "BANK") });
    Row full(store::ImportField::Count);
    full[IF::IMPSEQ] = 99999999;
    writeTable(p.target + QStringLiteral("KyoImp.dbf"), store::importHistoryLayout(), { full });
    const auto before = folderHashes(p.target);
    std::vector<ImportSettings> rows { settingsFor(p.source, 1, 3) };
    EXPECT_THROW(importInto(p.target, rows, 1), engine::EngineError);
    EXPECT_TRUE(folderHashes(p.target) == before);
    EXPECT_TRUE(store::pendingOperationFiles(p.target).isEmpty());
}

namespace
{

struct Child {
    pid_t pid = -1;
    int out = -1;

    explicit Child(const std::vector<std::string>& args)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            static const std::string program = KYO_IMPORTER;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    bool read(int n)
    {
        char buf[64];
        while (n > 0) {
            const ssize_t got = ::read(out, buf, static_cast<size_t>(std::min(n, 64)));
            if (got <= 0)
                return false;
            n -= static_cast<int>(got);
        }
        return true;
    }
    int wait()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    int killAfter(int microseconds)
    {
        if (microseconds > 0) {
            // a busy wait, not a sleep: the kill lands between the steps
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        ::kill(pid, SIGKILL);
        return wait();
    }
};

void copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + name, to + name));
}

} // namespace

// Kills a process that imports at many moments of its work; after each kill
// the next opening's recovery leaves the target as it was before the import
// or with every voucher and history row of it exactly once.
TEST(ImportRun, AKillAtAnyMomentLeavesBeforeOrAfter)
{
    const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    QTemporaryDir dir(shm ? QStringLiteral("/dev/shm/kyo-import-XXXXXX") : QString());
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString source = root + QStringLiteral("source/");
    const QString pristine = root + QStringLiteral("pristine/");
    writeProject(source, QStringLiteral("SRC"), runChart(), runVouchers(40));
    writeProject(pristine, QStringLiteral("TGT"), runChart(), { importVoucher(1, "1", "BANK"), importVoucher(2, "11", "BANK") });
    const QString work = root + QStringLiteral("work/");

    int probes = 0;
    {
        copyFolder(pristine, work);
        Child child({ source.toStdString(), work.toStdString(), "2" });
        while (child.read(1))
            ++probes;
        ASSERT_EQ(child.wait(), 0);
        ASSERT_EQ(readTable(work + QStringLiteral("KyoVou.dbf")).size(), 42u);
    }
    ASSERT_GE(probes, 5);

    store::PendingRecovery recovery;
    import::registerImportRecovery(recovery);
    QRandomGenerator rng(kyo::test::killSeed());
    int killed = 0, undone = 0, completed = 0, whole = 0;
    for (int i = 0; killed < 150 && i < 1500; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        copyFolder(pristine, work);
        Child child({ source.toStdString(), work.toStdString(), "2" });
        const int at = static_cast<int>(rng.bounded(probes + 1));
        child.read(at);
        const int status = child.killAfter(static_cast<int>(rng.bounded(400)));
        killed += status == -SIGKILL ? 1 : 0;
        const QStringList messages = recovery.recover(work);
        for (const QString& m : messages)
            (m.contains(QLatin1String("undone")) ? undone : completed) += 1;
        EXPECT_TRUE(store::pendingOperationFiles(work).isEmpty());
        const std::vector<Row> vouchers = readTable(work + QStringLiteral("KyoVou.dbf"));
        const std::vector<Row> history = readTable(work + QStringLiteral("KyoImp.dbf"));
        if (vouchers.size() == 2u) {
            EXPECT_TRUE(history.empty());
        } else {
            ASSERT_EQ(vouchers.size(), 42u);
            ASSERT_EQ(history.size(), 2u);
            EXPECT_EQ(history[1][IF::IMPSEQ].toInt(), 2);
            EXPECT_EQ(vouchers[41][VF::VOUNUM].toString(), QStringLiteral("00042"));
            ++whole;
        }
    }
    EXPECT_GE(killed, 150);
    EXPECT_GT(undone, 0);
    EXPECT_GT(whole, 0);
    Q_UNUSED(completed);
}

// Two sample projects imported into each other with Copy on every series
// at the deepest level: every account's total grows by exactly what the
// source booked on it, summed here from the raw tables.
TEST(ImportRun, TwoSampleProjectsImportedBothWaysKeepEveryAccountsTotals)
{
    Folder root;
    const QString a = root.file(QStringLiteral("a/"));
    const QString b = root.file(QStringLiteral("b/"));
    sample::SampleOptions options;
    options.vouchers = 300;
    sample::writeSampleProject(a, options);
    options.seed = 2; // another seed, the same charts
    sample::writeSampleProject(b, options);

    // per series, account and side: the sum of the amounts in cents
    using Totals = std::map<std::tuple<int, QString, int>, long long>;
    auto totals = [](const QString& vouchersPath, int from) {
        Totals t;
        const std::vector<Row> rows = readTable(vouchersPath);
        for (size_t i = static_cast<size_t>(from); i < rows.size(); ++i)
            for (int s = 0; s < 5; ++s)
                for (int side = 0; side < 2; ++side)
                    t[{ s, rows[i][static_cast<size_t>(VF::VOUA0D + 2 * s + side)].toString(), side }]
                        += std::llround(rows[i][VF::VOUAMT].toDouble() * 100);
        return t;
    };
    for (const auto& [from, to] : { std::pair { a, b }, std::pair { b, a } }) {
        const int before = static_cast<int>(readTable(to + QStringLiteral("KyoVou.dbf")).size());
        const import::SourceInfo info = import::checkSource(from, to, {});
        ASSERT_TRUE(info.passed());
        ImportSettings s = settingsFor(from, info.first, info.last);
        s.actions = QStringLiteral("00000");
        s.levels = QStringLiteral("99999");
        std::vector<ImportSettings> rows { s };
        const import::AccountIndex accounts = import::readAccountIndex(to + QStringLiteral("KyoAcc.dbf"));
        import::RunContext context;
        context.projectFolder = to;
        context.lastVoucherNumber = 0;
        context.workingDate = QDate(2025, 1, 15);
        context.accounts = &accounts;
        context.currencies = { QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF"), QStringLiteral("GBP"), QStringLiteral("JPY") };
        {
            import::ImportRun run(to);
            const std::optional<QString> failed = run.prepare(rows, context);
            ASSERT_EQ(failed, std::nullopt) << failed->toStdString();
            run.proceed(rows);
        }
        EXPECT_EQ(totals(to + QStringLiteral("KyoVou.dbf"), before), totals(from + QStringLiteral("KyoVou.dbf"), 0));
    }
}
