#include "KillSeed.h"
#include "MoveFixture.h"

#include "store/PendingOperation.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;
using namespace kyo::test;

namespace
{

// A child process running the mover; its stdout is a pipe that carries one
// byte per step it passes.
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
            static const std::string program = KYO_PERIOD_MOVER;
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
    // Reads up to n bytes; false at the end of the output.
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
    int killNow()
    {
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

// The kill loop runs many short moves: on a memory file system where there
// is one, as flushing to a disk is what the loop would otherwise wait for.
class LoopFolder
{
public:
    LoopFolder()
        : dir_(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/kyo-loop-XXXXXX") : QString())
    {
        EXPECT_TRUE(dir_.isValid());
    }
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir_;
};

QStringList recover(const QString& folder)
{
    store::PendingRecovery recovery;
    const auto handler = [](const store::PendingRecord& r) { return periods::recoverPeriodMove(r, QDate(2025, 2, 10)); };
    recovery.add(QString::fromLatin1(periods::kClosingKind), handler);
    recovery.add(QString::fromLatin1(periods::kOpeningKind), handler);
    return recovery.recover(folder);
}

TEST(PeriodMove, ClosingAndOpeningEndWholeInOneRun)
{
    Folder f;
    const QString folder = f.path();
    MoveProject::write(folder, false);
    MoveProject::step(folder);
    EXPECT_EQ(standOf(MoveState::read(folder), false, MoveProject::expectedBalances(false)), Stand::After);
    MoveProject::step(folder);
    EXPECT_EQ(standOf(MoveState::read(folder), true, MoveProject::expectedBalances(true)), Stand::After);
    EXPECT_TRUE(QDir(folder).entryList({ QStringLiteral("KyoOp-*") }).isEmpty());
}

// Kills a process that closes and opens periods at many points of its work;
// after each kill the next opening's recovery leaves the project as it was
// before the step or as it is after it, with every voucher exactly once.
TEST(PeriodMove, AKillAtAnyMomentLeavesBeforeOrAfter)
{
    LoopFolder root;
    const QString pristine[2] = { root.file(QStringLiteral("open/")), root.file(QStringLiteral("closed/")) };
    MoveProject::write(pristine[0], false);
    MoveProject::write(pristine[1], true);
    const std::map<QString, double> expected[2] = { MoveProject::expectedBalances(false), MoveProject::expectedBalances(true) };

    // how many signals a whole run gives
    int probes[2];
    for (int kind = 0; kind < 2; ++kind) {
        const QString work = root.file(QStringLiteral("work/"));
        copyFolder(pristine[kind], work);
        Child child({ "step", work.toStdString() });
        int n = 0;
        while (child.read(1))
            ++n;
        ASSERT_EQ(child.wait(), 0);
        probes[kind] = n;
    }
    ASSERT_GT(probes[1], MoveProject::kCurrent / 7);

    QRandomGenerator rng(kyo::test::killSeed());
    int finished = 0;
    int undone = 0;
    int killed = 0;
    // a child that ends before the kill lands counts as a whole run, not a kill
    for (int i = 0; killed < 120 && i < 1000; ++i) {
        const int kind = i % 4 == 0 ? 0 : 1; // the opening has far more moments
        SCOPED_TRACE("kill " + std::to_string(i));
        const QString work = root.file(QStringLiteral("work/"));
        copyFolder(pristine[kind], work);
        Child child({ "step", work.toStdString() });
        const int at = static_cast<int>(rng.bounded(probes[kind]));
        child.read(at);
        const int status = child.killNow();
        killed += status == -SIGKILL ? 1 : 0;
        const QStringList messages = recover(work);
        for (const QString& m : messages)
            (m.contains(QLatin1String("undone")) ? undone : finished) += 1;
        const Stand stand = standOf(MoveState::read(work), kind == 1, expected[kind]);
        ASSERT_NE(stand, Stand::Neither) << messages.join(QLatin1Char('|')).toStdString();
        if (!messages.isEmpty()) {
            // a recovered move is the move: the project is after it when it was finished
            EXPECT_EQ(stand == Stand::After, !messages.front().contains(QLatin1String("undone")));
        }
    }
    EXPECT_GE(killed, 120);
    EXPECT_GT(finished, 0);
    EXPECT_GT(undone, 0);
}

// The archive cannot grow as far as the move needs: the opening fails, says
// why, and the project is exactly as before, with no intent file left.
TEST(PeriodMove, AFullFileSystemLeavesTheProjectAsItWas)
{
    Folder f;
    const QString folder = f.path();
    MoveProject::write(folder, true);
    const QString archive = folder + QStringLiteral("KyoVob.dbf");
    const qint64 size = QFileInfo(archive).size();
    const qint64 record = engine::DbfFile::open(archive)->recordLength();
    QByteArray before[3];
    const char* files[] = { "KyoVob.dbf", "KyoVou.dbf", "KyoAcc.dbf" };
    for (int i = 0; i < 3; ++i)
        before[i] = fileHash(folder + QString::fromLatin1(files[i]));
    Child child({ "limited", std::to_string(size + record * MoveProject::kCurrent / 2), folder.toStdString() });
    while (child.read(1)) { }
    EXPECT_EQ(child.wait(), 5);
    EXPECT_EQ(standOf(MoveState::read(folder), true, {}), Stand::Before);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fileHash(folder + QString::fromLatin1(files[i])), before[i]) << files[i];
    EXPECT_EQ(QFileInfo(archive).size(), size);
}

// A copy that dies right after a step: the recovery finishes the move once
// the step that decides it is recorded, and undoes it before.
TEST(PeriodMove, RecoveryFinishesOrUndoesByTheLastStepRecorded)
{
    struct Case {
        bool closed;
        const char* dieAt;
        Stand stand;
    };
    const std::vector<Case> cases = {
        { false, "prepared", Stand::After },
        { false, "balances", Stand::After },
        { true, "block", Stand::Before },
        { true, "prepared", Stand::Before },
        { true, "archived", Stand::After },
        { true, "balances", Stand::After },
        { true, "emptied", Stand::After },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.closed ? "opening, " : "closing, ") + c.dieAt);
        Folder f;
        const QString folder = f.path();
        MoveProject::write(folder, c.closed);
        Child mover({ "die-at", c.dieAt, folder.toStdString() });
        while (mover.read(1)) { }
        ASSERT_EQ(mover.wait(), -SIGKILL);
        ASSERT_EQ(MoveState::read(folder).intentFiles, 1);
        const QStringList messages = recover(folder);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.front().contains(QLatin1String("undone")), c.stand == Stand::Before);
        EXPECT_EQ(standOf(MoveState::read(folder), c.closed, MoveProject::expectedBalances(c.closed)), c.stand);
    }
}

// An orphaned opening is left for a later opening while another user holds
// a voucher table.
TEST(PeriodMove, RecoveryWaitsForTablesHeldByAnotherUser)
{
    Folder f;
    const QString folder = f.path();
    MoveProject::write(folder, true);
    Child mover({ "die-at", "archived", folder.toStdString() });
    while (mover.read(1)) { }
    ASSERT_EQ(mover.wait(), -SIGKILL);

    Child holder({ "hold", QString(folder + QStringLiteral("KyoVou.dbf")).toStdString() });
    ASSERT_TRUE(holder.read(5)); // "held\n"
    const QStringList refused = recover(folder);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.front().contains(QLatin1String("could not be completed"))) << refused.front().toStdString();
    EXPECT_EQ(MoveState::read(folder).intentFiles, 1);
    EXPECT_EQ(MoveState::read(folder).current.size(), size_t(MoveProject::kCurrent)); // nothing was touched
    ::kill(holder.pid, SIGTERM);
    holder.wait();

    EXPECT_EQ(recover(folder).size(), 1);
    EXPECT_EQ(standOf(MoveState::read(folder), true, MoveProject::expectedBalances(true)), Stand::After);
}

} // namespace
