// Statements on a table are all-or-nothing: a writer killed at every write
// system call of a statement, cut short in the middle of a write, refused
// space or a flush leaves each table, once opened again, exactly as it was
// before the statement or as the statement leaves it.
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FieldDef.h"
#include "engine/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo::engine;
using kyo::engine::AtomicFile::IoCall;

namespace {

constexpr int kRecords = 1000;

// The records of a table as the next open sees them.
struct State {
    std::uint32_t count = 0;
    QByteArray records;
    bool operator==(const State& o) const { return count == o.count && records == o.records; }
};

// Folders on a memory file system where there is one, so the many flushes
// of the kill loops cost nothing.
class Folder {
public:
    Folder() : dir_(QDir(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                             : QDir::tempPath())
                        .filePath(QStringLiteral("kyo-change-XXXXXX")))
    {
        EXPECT_TRUE(dir_.isValid());
    }
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const char* name) const { return path() + QLatin1String(name); }

private:
    QTemporaryDir dir_;
};

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

FieldList layout()
{
    return {FieldDef::character(QStringLiteral("CODE"), 6), FieldDef::numeric(QStringLiteral("AMT"), 10, 2),
            FieldDef::character(QStringLiteral("NOTE"), 20)};
}

void fill(const QString& path, int from, int to)
{
    DbfFile::create(path, layout());
    auto f = DbfFile::open(path);
    std::vector<char> all;
    std::vector<char> rec(static_cast<size_t>(f->recordLength()));
    for (int i = from; i < to; ++i) {
        f->blankRecord(rec.data());
        f->setValue(rec.data(), 0, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
        f->setValue(rec.data(), 1, static_cast<double>(i % 100) + 0.25);
        f->setValue(rec.data(), 2, QStringLiteral("note %1").arg(i));
        all.insert(all.end(), rec.begin(), rec.end());
    }
    if (to > from)
        f->append(all.data(), static_cast<std::uint32_t>(to - from));
}

// Opens the table (which plays back what a killed writer left) and reads it;
// no journal and no transaction mark may stay behind.
State stateOf(const QString& path)
{
    State s;
    {
        auto f = DbfFile::open(path);
        s.count = f->recordCount();
        s.records.resize(static_cast<qsizetype>(s.count) * f->recordLength());
        f->readRecords(0, s.count, s.records.data());
        EXPECT_FALSE(QFileInfo::exists(f->journalPath()));
    }
    const QByteArray bytes = readBytes(path);
    EXPECT_EQ(bytes.at(14), 0) << "transaction mark left set";
    // An outside reader reads records up to the end mark, whatever the
    // header counts: the file ends right after the counted records with it.
    const auto u8 = [&](int at) { return static_cast<qsizetype>(static_cast<unsigned char>(bytes.at(at))); };
    const qsizetype headerLength = u8(8) | u8(9) << 8;
    const qsizetype recordLength = u8(10) | u8(11) << 8;
    std::uint32_t outside = 0;
    for (qsizetype at = headerLength; at < bytes.size() && bytes.at(at) != '\x1a'; at += recordLength)
        ++outside;
    EXPECT_EQ(outside, s.count) << "records an outside reader sees";
    EXPECT_EQ(bytes.size(), headerLength + qsizetype(s.count) * recordLength + 1) << "bytes beyond the count";
    EXPECT_EQ(bytes.at(bytes.size() - 1), '\x1a') << "no end mark";
    return s;
}

struct WriterRun {
    int exitCode = 0;
    bool killed = false;
    QString out;
    QString err;
};

WriterRun runWriter(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KYO_CHANGE_WRITER), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    WriterRun r;
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return r;
}

// One folder with the source t (1000 records) and the target c (3
// records), restored before each run.
class ChangeFaults : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        fill(dir.file("t.dbf"), 0, kRecords);
        fill(dir.file("c.dbf"), 5000, 5003);
        t0 = readBytes(dir.file("t.dbf"));
        c0 = readBytes(dir.file("c.dbf"));
        before = {stateOf(dir.file("t.dbf")), stateOf(dir.file("c.dbf"))};
        restore();
        const WriterRun clean = run({});
        ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
        after = {stateOf(dir.file("t.dbf")), stateOf(dir.file("c.dbf"))};
        ASSERT_FALSE(after == before);
        restore();
        const WriterRun counted = run(QStringLiteral("count"));
        // the number of calls, then the calls that are flushes
        const QStringList figures = counted.out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        points = figures.value(0).toInt();
        for (qsizetype i = 1; i < figures.size(); ++i)
            syncs.push_back(figures[i].toInt());
        RecordProperty("writePoints", points);
        // one append of all records is a single write and its count
        ASSERT_GT(points, std::string(GetParam()) == "appendall" ? 1 : 10) << counted.out.toStdString();
    }

    void restore()
    {
        writeBytes(dir.file("t.dbf"), t0);
        writeBytes(dir.file("c.dbf"), c0);
        QFile::remove(dir.file("t.dbf") + QStringLiteral("-journal"));
        QFile::remove(dir.file("c.dbf") + QStringLiteral("-journal"));
    }

    WriterRun run(const QString& fault)
    {
        QStringList args{dir.path(), QString::fromLatin1(GetParam())};
        if (!fault.isEmpty())
            args << fault;
        return runWriter(args);
    }

    std::pair<State, State> now() { return {stateOf(dir.file("t.dbf")), stateOf(dir.file("c.dbf"))}; }

    Folder dir;
    QByteArray t0;
    QByteArray c0;
    std::pair<State, State> before;
    std::pair<State, State> after;
    int points = 0;
    std::vector<int> syncs;
};

TEST_P(ChangeFaults, AKillAtAnyWriteLeavesTheStateBeforeOrAfter)
{
    int endedBefore = 0;
    int endedAfter = 0;
    for (int n = 1; n <= points; ++n) {
        for (const char* kind : {"kill", "tear"}) {
            SCOPED_TRACE(std::string(kind) + ":" + std::to_string(n));
            restore();
            const WriterRun r = run(QStringLiteral("%1:%2").arg(QLatin1String(kind)).arg(n));
            EXPECT_TRUE(r.killed) << r.err.toStdString();
            const auto state = now();
            if (state == before)
                ++endedBefore;
            else if (state == after)
                ++endedAfter;
            else
                ADD_FAILURE() << "half a statement: " << state.first.count << " and " << state.second.count
                              << " records";
        }
    }
    // the kills fell before the statement's end and, where the change ends
    // after its commit point (removing the journal), after it as well
    EXPECT_GT(endedBefore, 0);
    const std::string op = GetParam();
    if (op == "update" || op == "delete") {
        EXPECT_GT(endedAfter, 0);
    }
}

TEST_P(ChangeFaults, AHolderThatHadTheTableOpenPlaysBackBeforeItWrites)
{
    // A copy that opened the tables before the writer died goes on writing
    // through its old handles: its first write puts the table back first.
    const int step = std::max(1, points / 40);
    for (int n = 1; n <= points; n += step) {
        SCOPED_TRACE("kill:" + std::to_string(n));
        restore();
        auto t = DbfFile::open(dir.file("t.dbf"));
        auto c = DbfFile::open(dir.file("c.dbf"));
        const WriterRun r = run(QStringLiteral("kill:%1").arg(n));
        EXPECT_TRUE(r.killed);
        std::vector<char> rec(static_cast<size_t>(t->recordLength()));
        t->blankRecord(rec.data());
        t->setValue(rec.data(), 0, QStringLiteral("LATE"));
        const std::uint32_t at = t->append(rec.data());
        c->append(rec.data());
        t.reset();
        c.reset();
        auto state = now();
        // the appended record follows the state the statement left
        const auto length = static_cast<qsizetype>(rec.size());
        ASSERT_EQ(state.first.records.right(length), QByteArray(rec.data(), length));
        ASSERT_EQ(state.second.records.right(length), QByteArray(rec.data(), length));
        EXPECT_EQ(at + 1, state.first.count);
        for (State* s : {&state.first, &state.second}) {
            --s->count;
            s->records.chop(length);
        }
        EXPECT_TRUE(state == before || state == after);
    }
}

TEST_P(ChangeFaults, AFullDiskOrAFailedFlushFailsTheStatementAndChangesNothing)
{
    std::vector<QString> faults;
    for (int n = 1; n <= points; n += 4)
        faults.push_back(QStringLiteral("nospace:%1").arg(n));
    for (int n : syncs)
        faults.push_back(QStringLiteral("syncfail:%1").arg(n));
    int failed = 0;
    for (const QString& fault : faults) {
        SCOPED_TRACE(fault.toStdString());
        restore();
        const WriterRun r = run(fault);
        ASSERT_FALSE(r.killed);
        if (r.exitCode == 0) {
            // the fault fell after the statement's commit point
            EXPECT_TRUE(now() == after);
            continue;
        }
        ++failed;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(fault.startsWith(QLatin1Char('n')) ? QStringLiteral("No space left on device")
                                                                      : QStringLiteral("cannot flush")))
            << r.err.toStdString();
        EXPECT_TRUE(now() == before);
        // and running it again does it once, not twice
        const WriterRun again = run({});
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_TRUE(now() == after);
    }
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Statements, ChangeFaults,
                         ::testing::Values("copy", "insert", "update", "updatesqlite", "updatewhere", "delete", "appendall"),
                         [](const auto& p) { return std::string(p.param); });

TEST(ChangeFaults, AStatementFailingOnALateRowChangesNoRow)
{
    // through SQLite, and run by the engine itself
    for (const char* op : {"failrow", "failrownative"}) {
        SCOPED_TRACE(op);
        Folder dir;
        fill(dir.file("t.dbf"), 0, kRecords);
        const State before = stateOf(dir.file("t.dbf"));
        const WriterRun r = runWriter({dir.path(), QString::fromLatin1(op)});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("AMT"))) << r.err.toStdString();
        EXPECT_TRUE(stateOf(dir.file("t.dbf")) == before);
    }
}

TEST(ChangeFaults, AFullFileSystemLeavesBothTablesAsTheyWere)
{
    // A real small file system: t and c fit, the copy of t's records does
    // not, nor the journal of an update of all of them.
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "no unshare to mount a small file system";
    Folder source;
    fill(source.file("t.dbf"), 0, kRecords);
    fill(source.file("c.dbf"), 5000, 5003);
    const State t0 = stateOf(source.file("t.dbf"));
    const State c0 = stateOf(source.file("c.dbf"));
    Folder mount;
    const QString writer = QStringLiteral(KYO_CHANGE_WRITER);
    const QString script = QStringLiteral(
        "set -e; mount -t tmpfs -o size=56k none '%1'; cp '%2t.dbf' '%2c.dbf' '%1'; "
        "for op in copy copy update; do if '%3' '%1' $op; then echo ran; else echo failed; fi; done; "
        "'%3' '%1' dump t.dbf; '%3' '%1' dump c.dbf; ls '%1'")
                               .arg(mount.path(), source.path(), writer);
    QProcess p;
    p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitCode() != 0 && lines.size() < 3)
        GTEST_SKIP() << "cannot mount a small file system here: " << err.toStdString();
    ASSERT_GE(lines.size(), 5) << err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("failed")) << err.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("failed"));
    EXPECT_EQ(lines[2], QStringLiteral("failed"));
    EXPECT_TRUE(err.contains(QStringLiteral("No space left on device"))) << err.toStdString();
    auto dumped = [](const State& s) -> QString { return QString::number(s.count) + QLatin1Char(' ') + QString::fromLatin1(s.records.toHex()); };
    EXPECT_EQ(lines[3], dumped(t0));
    EXPECT_EQ(lines[4], dumped(c0));
    // nothing stays beside the tables
    EXPECT_EQ(lines.mid(5).join(QLatin1Char(' ')).simplified(), QStringLiteral("c.dbf t.dbf"));
}

TEST(ChangeFaults, AFailedFlushIsAnError)
{
    Folder dir;
    fill(dir.file("t.dbf"), 0, 3);
    auto f = DbfFile::open(dir.file("t.dbf"));
    AtomicFile::setFaultHook([](IoCall call, size_t&) { return call == IoCall::Sync ? EIO : 0; });
    EXPECT_THROW(f->sync(), EngineError);
    EXPECT_THROW(AtomicFile::writeBytes(dir.file("x.dbf"), QByteArray("x")), EngineError);
    AtomicFile::setFaultHook(nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.file("x.dbf")));
    EXPECT_NO_THROW(f->sync());
}

} // namespace

// While one process changes every record of a table in one statement, the
// statements of another see the table before it or after it, never in
// between: a sum over the table is one of two figures.
TEST(ChangeReaders, AReaderNeverSeesHalfAStatement)
{
    Folder dir;
    constexpr int kMany = 20000;
    fill(dir.file("t.dbf"), 0, kMany);
    const auto sum = [&] {
        Query q;
        q.setFolder(dir.path());
        q.setSql(QStringLiteral("SELECT SUM(AMT) AS S FROM t"));
        double total = 0;
        Query::RowSink sink;
        sink.onRow = [&](const std::vector<Value>& row) { total = row[0].toDouble(); };
        q.run(sink);
        return total;
    };
    // the way the balance calculation reads: the records themselves, held
    const auto rawSum = [&] {
        auto file = DbfFile::open(dir.file("t.dbf"), OpenMode::SqlShared);
        file->holdForReading(30000);
        const std::uint32_t count = file->recordCount();
        std::vector<char> records(static_cast<size_t>(count) * static_cast<size_t>(file->recordLength()));
        file->readRecords(0, count, records.data());
        double total = 0;
        for (std::uint32_t r = 0; r < count; ++r)
            total += file->value(records.data() + static_cast<size_t>(r) * static_cast<size_t>(file->recordLength()), 1)
                         .toDouble();
        return total;
    };
    const double before = sum();
    const double after = before + kMany;
    EXPECT_NEAR(rawSum(), before, 1e-6);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // many small writes, so the statement takes a while and many steps
        DbfFile::setChangeBufferBytes(4096);
        Query q;
        q.setFolder(dir.path());
        q.setSql(QStringLiteral("UPDATE t SET AMT = AMT + 1"));
        const char c = 1;
        (void)!write(ready[1], &c, 1);
        q.exec();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    int reads = 0;
    int status = 0;
    int sawBefore = 0;
    while (waitpid(writer, &status, WNOHANG) == 0) {
        const double seen = reads % 2 == 0 ? sum() : rawSum();
        ++reads;
        if (std::abs(seen - before) < 1e-6)
            ++sawBefore;
        else
            EXPECT_NEAR(seen, after, 1e-6) << "a sum of half a statement after " << reads << " reads";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NEAR(sum(), after, 1e-6);
    std::printf("%d reads beside the statement, %d of them before it\n", reads, sawBefore);
}
