// Several copies of KYO share one project folder; these tests run the other
// copy as a forked process.
#include "TestFolder.h"

#include "engine/AtomicFile.h"
#include "engine/EngineError.h"

#include <QDir>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo::engine;
using kyo::test::TestFolder;
using kyo::test::appendSample;
using kyo::test::sampleFields;

namespace {

// Runs body in a child process; returns its pid. The child exits 0 when body
// returns and 1 when it throws.
template <typename Body>
pid_t spawn(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 1;
        }
        _exit(code);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe the child writes one byte to when it is ready, so the parent acts
// while the child holds the table.
struct Signal {
    int fds[2];
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal() { close(fds[0]); close(fds[1]); }
    void raise() { char c = 1; EXPECT_EQ(write(fds[1], &c, 1), 1); }
    void await() { char c; EXPECT_EQ(read(fds[0], &c, 1), 1); }
};

} // namespace

TEST(Sharing, TwoProcessesAppendingAtOnceLoseNothing)
{
    TestFolder dir;
    const QString path = dir.file("KyoVou.dbf");
    DbfFile::create(path, sampleFields());
    auto appender = [&](const QString& who) {
        return spawn([&, who] {
            auto f = DbfFile::open(path);
            for (int i = 0; i < 1000; ++i)
                appendSample(*f, who, QDate(2005, 1, 1).addDays(i), i, QStringLiteral("%1 %2").arg(who).arg(i));
        });
    };
    const pid_t a = appender(QStringLiteral("A"));
    const pid_t b = appender(QStringLiteral("B"));
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);

    auto f = DbfFile::open(path);
    ASSERT_EQ(f->recordCount(), 2000u);
    std::vector<char> rec(static_cast<size_t>(f->recordLength()));
    std::map<QString, int> next = {{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}};
    for (std::uint32_t n = 0; n < 2000; ++n) {
        f->readRecord(n, rec.data());
        ASSERT_EQ(rec[0], ' ');
        const QString who = f->value(rec.data(), 0).toString();
        ASSERT_TRUE(next.count(who)) << n;
        // each writer's records are whole and in its own order
        const int i = next[who]++;
        EXPECT_EQ(f->value(rec.data(), 3).toString(), QStringLiteral("%1 %2").arg(who).arg(i));
        EXPECT_EQ(f->value(rec.data(), 2).toInt(), i);
    }
    EXPECT_EQ(next[QStringLiteral("A")], 1000);
    EXPECT_EQ(next[QStringLiteral("B")], 1000);
    EXPECT_EQ(dir.read("KyoVou.dbf").back(), '\x1A');
}

TEST(Sharing, AnExclusiveOpenFailsAtOnceWhileAnotherHolderHasTheTable)
{
    TestFolder dir;
    const QString path = dir.file("KyoCur.dbf");
    DbfFile::create(path, sampleFields());
    for (OpenMode held : {OpenMode::Shared, OpenMode::Exclusive}) {
        Signal ready, done;
        const pid_t child = spawn([&] {
            auto f = DbfFile::open(path, held);
            ready.raise();
            done.await();
        });
        ready.await();
        EXPECT_THROW(DbfFile::open(path, OpenMode::Exclusive), EngineError);
        if (held == OpenMode::Exclusive) {
            EXPECT_THROW(DbfFile::open(path, OpenMode::Shared), EngineError);
            EXPECT_THROW(DbfFile::open(path, OpenMode::SqlShared), EngineError);
        } else {
            EXPECT_NO_THROW(DbfFile::open(path, OpenMode::Shared));
        }
        done.raise();
        EXPECT_EQ(waitFor(child), 0);
    }
    // once the other holder is gone the table opens exclusively
    EXPECT_NO_THROW(DbfFile::open(path, OpenMode::Exclusive));
}

TEST(Sharing, HandlesOfOneProcessExcludeEachOtherButTheSqlLayerMayBorrow)
{
    TestFolder dir;
    const QString path = dir.file("KyoAcc.dbf");
    DbfFile::create(path, sampleFields());
    auto exclusive = DbfFile::open(path, OpenMode::Exclusive);
    EXPECT_THROW(DbfFile::open(path, OpenMode::Exclusive), EngineError);
    EXPECT_THROW(DbfFile::open(path, OpenMode::Shared), EngineError);
    auto borrowed = DbfFile::open(path, OpenMode::SqlShared);
    appendSample(*borrowed, QStringLiteral("1"), QDate(2005, 1, 1), 1, QString());
    EXPECT_EQ(exclusive->recordCount(), 1u);
    exclusive.reset();
    borrowed.reset();
    auto shared = DbfFile::open(path, OpenMode::Shared);
    EXPECT_NO_THROW(DbfFile::open(path, OpenMode::Shared));
    EXPECT_THROW(DbfFile::open(path, OpenMode::Exclusive), EngineError);
}

TEST(Sharing, AKillDuringAReplacementLeavesTheOldFileOrTheNew)
{
    TestFolder dir;
    const QByteArray oldBytes(300000, 'o');
    const QByteArray newBytes(500000, 'n');
    dir.write("old.bin", oldBytes);
    dir.write("new.bin", newBytes);
    for (int round = 0; round < 20; ++round) {
        dir.write("KyoAcc.dbf", oldBytes);
        const pid_t child = spawn([&] {
            for (;;) {
                AtomicFile::copy(dir.file("new.bin"), dir.file("KyoAcc.dbf"));
                AtomicFile::copy(dir.file("old.bin"), dir.file("KyoAcc.dbf"));
            }
        });
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(child, SIGKILL);
        waitFor(child);
        const QByteArray now = dir.read("KyoAcc.dbf");
        ASSERT_TRUE(now == oldBytes || now == newBytes) << "round " << round << ": " << now.size() << " bytes";
        // a killed writer leaves at most its unfinished file beside, never in place
        for (const QString& leftover : QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files))
            QFile::remove(dir.file(leftover));
    }
}

TEST(Sharing, ARecordWrittenByAHandleThatMissedAnAppendKeepsTheAppend)
{
    TestFolder dir;
    const QString path = dir.file("KyoVou.dbf");
    DbfFile::create(path, sampleFields());
    {
        auto seed = DbfFile::open(path);
        appendSample(*seed, QStringLiteral("1"), QDate(2005, 1, 1), 1, QString());
        appendSample(*seed, QStringLiteral("2"), QDate(2005, 1, 2), 2, QString());
    }
    // the editor reads the table first; another holder appends after that
    auto editor = DbfFile::open(path);
    ASSERT_EQ(editor->recordCount(), 2u);
    auto appender = DbfFile::open(path);
    appendSample(*appender, QStringLiteral("3"), QDate(2005, 1, 3), 3, QString());
    std::vector<char> record(static_cast<size_t>(editor->recordLength()));
    editor->readRecord(0, record.data());
    std::vector<char> original = record;
    editor->setValue(record.data(), 0, Value(QStringLiteral("9")));
    editor->writeRecord(0, record.data(), original.data());
    EXPECT_EQ(DbfFile::open(path)->recordCount(), 3u);
}

TEST(Sharing, ARecordLockExcludesOtherHandlesAndProcessesUntilReleasedOrClosed)
{
    TestFolder dir;
    const QString path = dir.file("KyoVou.dbf");
    DbfFile::create(path, sampleFields());
    auto first = DbfFile::open(path);
    auto second = DbfFile::open(path);
    ASSERT_TRUE(first->tryLockRecord(4));
    EXPECT_FALSE(second->tryLockRecord(4));
    EXPECT_TRUE(second->tryLockRecord(5)); // one record, not the table
    // clear of the open-mode and header locks: the table still opens, appends and opens exclusively elsewhere
    EXPECT_NO_THROW(appendSample(*second, QStringLiteral("1"), QDate(2005, 1, 1), 1, QString()));
    Signal done;
    const pid_t child = spawn([&] {
        auto other = DbfFile::open(path);
        if (other->tryLockRecord(4) || !other->tryLockRecord(6))
            throw 1;
        done.raise();
    });
    done.await();
    EXPECT_EQ(waitFor(child), 0);
    first->unlockRecord(4);
    EXPECT_TRUE(second->tryLockRecord(4));
    second.reset(); // closing drops its locks
    EXPECT_TRUE(first->tryLockRecord(4));
    EXPECT_TRUE(first->tryLockRecord(5));
}
