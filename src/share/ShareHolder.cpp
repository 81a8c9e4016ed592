#include "share/ShareCheck.h"
#include "share/ShareFiles.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/FolderPath.h"
#include "engine/RecordScan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kyo::share {

using engine::DbfFile;
using engine::FileLock::Kind;
using engine::OpenMode;
using files::Step;

qint64 systemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

namespace {

constexpr int kBeatMs = 250;
constexpr int kDataBytes = 256 * 1024;
constexpr int kTableRecords = 3;

// A copy of KYO that holds a lock and then dies: a child process that locks
// the file the way an operation locks its intent file, says so through a
// pipe, and waits to be killed. Between fork and its death it calls only
// what is safe in a child of a process with threads.
class DyingCopy {
public:
    explicit DyingCopy(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // never outlives the holder, even one that is killed
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() == 1)
                ::_exit(1);
            ::close(ready[0]);
            const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
            bool locked = false;
            try {
                locked = fd >= 0 && engine::FileLock::tryLock(fd, engine::FileLock::kOpenLockOffset, Kind::Exclusive);
            } catch (...) {
                locked = false;
            }
            const char c = locked ? '1' : '0';
            (void)!::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = '0';
        if (pid_ > 0) {
            while (::read(ready[0], &c, 1) < 0 && errno == EINTR) {
            }
        }
        ::close(ready[0]);
        locked_ = c == '1';
    }
    ~DyingCopy() { kill(); }
    DyingCopy(const DyingCopy&) = delete;
    DyingCopy& operator=(const DyingCopy&) = delete;

    bool locked() const { return locked_; }
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

class Holder {
public:
    Holder(const HolderOptions& options, const Say& say)
        : o_(options), say_(say), folder_(engine::FolderPath::withSlash(QFileInfo(options.folder).absoluteFilePath()))
    {
    }

    int run();

private:
    QString file(const QString& name) const { return folder_ + name; }
    bool cancelled() const { return o_.cancel && o_.cancel->load(); }
    void prepare();
    void publish(Step step);
    // Waits for the prober's answer to step, beating the token meanwhile and
    // calling meanwhile() on every round.
    bool awaitAnswer(Step step, int timeoutMs, const std::function<void()>& meanwhile = {});
    bool hold(Step step, const Text& what, const std::function<void()>& meanwhile = {});
    bool anotherCheckAtWork();

    const HolderOptions& o_;
    const Say& say_;
    QString folder_;
    files::KeyValues token_;
    int beat_ = 0;
    bool first_ = true;
    QString proberHost_;
};

bool Holder::anotherCheckAtWork()
{
    files::KeyValues seen;
    if (!files::readKeyValues(file(files::kToken), &seen))
        return false;
    QElapsedTimer timer;
    timer.start();
    // as long as a prober waits before it takes a token for a dead holder's
    while (timer.elapsed() < ProberOptions().staleAfterMs) {
        files::KeyValues now;
        if (files::readKeyValues(file(files::kToken), &now) && now != seen)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void Holder::prepare()
{
    files::removeCheckFiles(folder_);
    const QString session = QString::number(QRandomGenerator::global()->generate64(), 16);
    token_[QStringLiteral("session")] = session;
    token_[QStringLiteral("host")] = QSysInfo::machineHostName();
    token_[QStringLiteral("pid")] = QString::number(QCoreApplication::applicationPid());

    engine::DbfFile::create(file(files::kTable), {engine::FieldDef::character(QStringLiteral("TEXT"), 40)});
    {
        auto table = DbfFile::open(file(files::kTable));
        {
            engine::RecordAppender out(*table);
            for (int i = 0; i < kTableRecords; ++i)
                out.add().set(0, QStringLiteral("record %1").arg(i));
            out.flush();
        }
        table->sync();
    }
    // names the prober must find spelled as they were written
    QStringList written;
    for (const QString& name : files::nameProbes()) {
        QFile probe(file(files::kHolderNames + name));
        if (probe.open(QIODevice::WriteOnly) && probe.write(name.toUtf8()) >= 0 && probe.flush())
            written << name;
    }
    token_[QStringLiteral("names")] = written.join(QLatin1Char('/'));
    engine::AtomicFile::writeBytes(file(files::kData), files::dataContent(session + QStringLiteral("-old"), kDataBytes));
    engine::AtomicFile::writeBytes(file(files::kRename), files::renameContent(0));
    engine::AtomicFile::writeBytes(file(files::kDeadCopy), QByteArray("kind share-check\n"));
}

void Holder::publish(Step step)
{
    token_[QStringLiteral("step")] = files::stepName(step);
    token_[QStringLiteral("beat")] = QString::number(++beat_);
    const qint64 before = o_.clock();
    files::writeKeyValues(file(files::kToken), token_);
    if (first_) {
        // the share's clock against this machine's: the time the server
        // gave the token against the middle of the write
        first_ = false;
        const qint64 after = o_.clock();
        const qint64 stamped = QFileInfo(file(files::kToken)).lastModified().toMSecsSinceEpoch();
        token_[QStringLiteral("clock-offset")] = QString::number(stamped - (before + after) / 2);
        files::writeKeyValues(file(files::kToken), token_);
    }
}

bool Holder::awaitAnswer(Step step, int timeoutMs, const std::function<void()>& meanwhile)
{
    QElapsedTimer timer;
    timer.start();
    qint64 lastBeat = 0;
    while (!cancelled()) {
        files::KeyValues answer;
        if (files::readKeyValues(file(files::kAnswer), &answer)
            && answer.value(QStringLiteral("session")) == token_.value(QStringLiteral("session"))
            && answer.value(QStringLiteral("step")) == files::stepName(step)) {
            proberHost_ = answer.value(QStringLiteral("host"));
            return true;
        }
        if (timer.elapsed() > timeoutMs)
            return false;
        if (timer.elapsed() - lastBeat >= kBeatMs) {
            lastBeat = timer.elapsed();
            token_[QStringLiteral("beat")] = QString::number(++beat_);
            files::writeKeyValues(file(files::kToken), token_);
        }
        if (meanwhile)
            meanwhile();
        else
            QThread::msleep(5);
    }
    return false;
}

bool Holder::hold(Step step, const Text& what, const std::function<void()>& meanwhile)
{
    publish(step);
    if (!what.isEmpty())
        say_(Text(N_("Holding: ")) + what);
    const int timeout = step == Step::SharedOpen ? o_.startTimeoutMs : o_.stepTimeoutMs;
    if (awaitAnswer(step, timeout, meanwhile))
        return true;
    if (!cancelled())
        say_(Text(N_("No prober answered within %1 seconds.")).arg(timeout / 1000));
    return false;
}

int Holder::run()
{
    if (!QFileInfo(folder_).isDir()) {
        say_(Text(N_("The folder does not exist: ")) + folder_);
        return 1;
    }
    if (anotherCheckAtWork()) {
        say_(Text(N_("Another check of this folder is at work; wait until it has ended.")));
        return 1;
    }
    try {
        prepare();
        say_(Text(N_("Waiting for the prober: run kyo --check-share on another machine with this folder as it mounts it.")));
        const QString table = file(files::kTable);
        bool ok = false;
        [&] {
            {
                auto shared = DbfFile::open(table, OpenMode::Shared);
                if (!hold(Step::SharedOpen, Text(N_("a table's shared open"))))
                    return;
            }
            {
                auto exclusive = DbfFile::open(table, OpenMode::Exclusive);
                if (!hold(Step::ExclusiveOpen, Text(N_("a table's exclusive open"))))
                    return;
            }
            {
                auto shared = DbfFile::open(table, OpenMode::Shared);
                DbfFile::Change append(*shared);  // holds the header lock throughout
                if (!hold(Step::AppendLock, Text(N_("the header lock of an append"))))
                    return;
            }
            {
                // the lock a backup reads a table under
                const int fd = ::open(QFile::encodeName(table).constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    throw engine::EngineError(QStringLiteral("cannot open"), table);
                engine::FileLock::lockWait(fd, engine::FileLock::kHeaderLockOffset, Kind::Shared);
                const bool answered = hold(Step::ReadLock, Text(N_("the read lock of a backup")));
                ::close(fd);
                if (!answered)
                    return;
            }
            auto shared = DbfFile::open(table, OpenMode::Shared);
            {
                if (!shared->tryLockRecord(1))
                    throw engine::EngineError(QStringLiteral("cannot lock record 2"), table);
                const bool answered = hold(Step::RecordLock, Text(N_("the edit lock of a record")));
                shared->unlockRecord(1);
                if (!answered)
                    return;
            }
            {
                // an edit and an append, flushed, as a posted voucher is
                const QString session = token_.value(QStringLiteral("session"));
                if (!shared->tryLockRecord(0))
                    throw engine::EngineError(QStringLiteral("cannot lock record 1"), table);
                engine::StoredRecord edited(*shared);
                edited.read(0).set(0, QString(QStringLiteral("edited ") + session));
                edited.write();
                std::vector<char> record(static_cast<size_t>(shared->recordLength()));
                shared->blankRecord(record.data());
                shared->setValue(record.data(), 0, QString(QStringLiteral("appended ") + session));
                const std::uint32_t n = shared->append(record.data());
                shared->sync();
                shared->unlockRecord(0);
                const QByteArray data = files::dataContent(session, kDataBytes);
                const int fd = ::open(QFile::encodeName(file(files::kData)).constData(), O_RDWR | O_CLOEXEC);
                if (fd < 0)
                    throw engine::EngineError(QStringLiteral("cannot open"), file(files::kData));
                try {
                    engine::AtomicFile::writeAll(fd, data.constData(), static_cast<size_t>(data.size()), 0, file(files::kData));
                    engine::AtomicFile::syncFile(fd, file(files::kData));
                } catch (...) {
                    ::close(fd);
                    throw;
                }
                ::close(fd);
                token_[QStringLiteral("count")] = QString::number(n + 1);
                token_[QStringLiteral("first")] = QStringLiteral("edited ") + session;
                token_[QStringLiteral("last")] = QStringLiteral("appended ") + session;
                token_[QStringLiteral("data")] = files::hashOf(data);
                if (!hold(Step::Writes, Text(N_("an edit and an append, written and flushed"))))
                    return;
            }
            int version = 0;
            const auto replace = [&] {
                engine::AtomicFile::writeBytes(file(files::kRename), files::renameContent(++version));
            };
            if (!hold(Step::Rename, Text(N_("a file replaced by rename again and again")), replace))
                return;
            {
                DyingCopy dying(file(files::kDeadCopy));
                if (!dying.locked())
                    throw engine::EngineError(QStringLiteral("the dying copy could not lock its file"), file(files::kDeadCopy));
                if (!hold(Step::DeadCopyAlive, Text(N_("a lock of another copy, which is then killed"))))
                    return;
                dying.kill();
                if (!hold(Step::DeadCopyGone, Text()))
                    return;
            }
            ok = hold(Step::Done, Text());
        }();
        files::removeCheckFiles(folder_);
        if (!ok)
            return 1;
        say_(Text(N_("The prober on %1 has seen every lock; its report says which guarantees hold.")).arg(proberHost_));
        return 0;
    } catch (const engine::EngineError& e) {
        files::removeCheckFiles(folder_);
        say_(Text(N_("The check could not go on: ")) + QString(e.message() + QStringLiteral(" (") + e.file() + QLatin1Char(')')));
        return 1;
    }
}

} // namespace

int runHolder(const HolderOptions& options, const Say& say)
{
    Holder holder(options, say);
    return holder.run();
}

} // namespace kyo::share
