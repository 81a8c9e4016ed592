#include "store/PendingOperation.h"

#include "core/EngineMessages.h"
#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/Folder.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <optional>
#include <time.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kyo::store {

namespace {

constexpr const char* kMagic = "KYO pending operation 1";
// The whole-file lock an operation holds while it runs; far beyond any
// byte the file will ever hold.
constexpr long long kLiveLockOffset = engine::FileLock::kOpenLockOffset;

QAtomicInt g_sequence;

QByteArray native(const QString& path) { return QFile::encodeName(path); }
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray encode(const QString& text) { return QUrl::toPercentEncoding(text, QByteArray("-_.:;/@[]()"), QByteArray(" ")); }
QString decode(const QByteArray& token) { return QString::fromUtf8(QByteArray::fromPercentEncoding(token)); }

QString safeToken(QString text)
{
    for (QChar& c : text)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('-');
    return text.left(40);
}

void flush(int fd, const QString& file)
{
    if (fsync(fd) != 0)
        throw engine::EngineError(QStringLiteral(N_("cannot flush: ")) + errnoText(), file);
}

// The bytes of the operations lock: one an operation, all of them a backup.
constexpr off_t kOperationSlots = 4096;
std::atomic<int> g_operationWaitMs{30000};

bool lockRange(int fd, short type, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether a backup (a shared lock) holds the byte.
bool heldByBackup(int fd, off_t start)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_RDLCK;
}

void pause20ms()
{
    const struct timespec step {0, 20 * 1000 * 1000};
    nanosleep(&step, nullptr);
}

} // namespace

OperationSlot::OperationSlot(const QString& projectFolder, int wait)
{
    const QString path = engine::Folder(projectFolder).exactly(QLatin1String(kOperationsLockFile));
    fd_ = ::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw engine::EngineError(QStringLiteral("cannot open the operations lock: ") + errnoText(), path);
    const off_t start = static_cast<off_t>((static_cast<unsigned>(getpid()) * 131u
                                            + static_cast<unsigned>(g_sequence.loadRelaxed()))
                                           % static_cast<unsigned>(kOperationSlots));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (off_t i = 0; i < kOperationSlots; ++i) {
            const off_t slot = (start + i) % kOperationSlots;
            if (lockRange(fd_, F_WRLCK, slot, 1))
                return;
            if (heldByBackup(fd_, slot))
                break; // a backup holds them all: wait for it
            // another operation's byte: the next one
        }
        if (clock.elapsed() >= wait) {
            ::close(fd_);
            fd_ = -1;
            throw engine::EngineError(kyo::tr(N_("A backup of the project is being written; try again when it is done.")),
                                      path, {}, engine::EngineError::Kind::Locked);
        }
        pause20ms();
    }
}

OperationSlot::~OperationSlot()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void OperationSlot::setWaitMs(int ms) { g_operationWaitMs.store(ms); }
int OperationSlot::waitMs() { return g_operationWaitMs.load(); }

bool OperationsPause::acquire(const QString& projectFolder, int wait)
{
    const QString path = engine::Folder(projectFolder).exactly(QLatin1String(kOperationsLockFile));
    fd_ = ::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fd_ = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC); // a backup needs no write access
    if (fd_ < 0)
        return true; // a folder nobody may write to runs no operation
    QElapsedTimer clock;
    clock.start();
    while (!lockRange(fd_, F_RDLCK, 0, kOperationSlots)) {
        if (clock.elapsed() >= wait)
            return false;
        pause20ms();
    }
    return true;
}

void removeOperationsLock(const QString& folder)
{
    QFile::remove(engine::Folder(folder).exactly(QLatin1String(kOperationsLockFile)));
}

OperationsPause::~OperationsPause()
{
    if (fd_ >= 0)
        ::close(fd_);
}

PendingOperation::PendingOperation(const QString& projectFolder, const QString& kind,
                                   const QMap<QString, QString>& facts)
    : slot_(projectFolder, OperationSlot::waitMs())
{
    record_.kind = kind;
    record_.facts = facts;
    record_.started = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    const QString name = QStringLiteral("KyoOp-%1-%2-%3-%4.ini")
                             .arg(safeToken(kind), safeToken(QSysInfo::machineHostName()))
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_sequence.fetchAndAddRelaxed(1) + 1);
    record_.path = engine::Folder(projectFolder).exactly(name);

    // Written and locked under a temporary name first, so no opening ever
    // sees the intent file unlocked or half written while this copy lives.
    const QString temp = engine::AtomicFile::besideName(record_.path);
    fd_ = ::open(native(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw engine::EngineError(QStringLiteral(N_("cannot create the intent file: ")) + errnoText(), record_.path);
    try {
        if (!engine::FileLock::tryLock(fd_, kLiveLockOffset, engine::FileLock::Kind::Exclusive))
            throw engine::EngineError(QStringLiteral(N_("cannot lock the intent file")), record_.path);
        QByteArray text = QByteArray(kMagic) + '\n';
        text += "kind " + encode(kind) + '\n';
        text += "started " + encode(record_.started) + '\n';
        for (auto it = facts.cbegin(); it != facts.cend(); ++it)
            text += "fact " + encode(it.key()) + ' ' + encode(it.value()) + '\n';
        engine::AtomicFile::writeAll(fd_, text.constData(), static_cast<size_t>(text.size()), 0, record_.path);
        flush(fd_, record_.path);
        if (::rename(native(temp).constData(), native(record_.path).constData()) != 0)
            throw engine::EngineError(QStringLiteral(N_("cannot put the intent file in place: ")) + errnoText(),
                                      record_.path);
        engine::AtomicFile::syncFolderOf(record_.path);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(native(temp).constData());
        throw;
    }
}

PendingOperation::~PendingOperation()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void PendingOperation::append(const QByteArray& line)
{
    if (fd_ < 0 || committed_)
        throw engine::EngineError(QStringLiteral(N_("the operation has ended")), record_.path);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0)
        throw engine::EngineError(QStringLiteral(N_("cannot read the intent file: ")) + errnoText(), record_.path);
    const QByteArray whole = line + '\n';
    engine::AtomicFile::writeAll(fd_, whole.constData(), static_cast<size_t>(whole.size()), end, record_.path);
    flush(fd_, record_.path);
}

void PendingOperation::step(const QString& name)
{
    append("step " + encode(name));
    record_.steps << name;
}

void PendingOperation::setFact(const QString& key, const QString& value)
{
    append("fact " + encode(key) + ' ' + encode(value));
    record_.facts.insert(key, value);
}

void PendingOperation::commit()
{
    if (committed_)
        return;
    if (::unlink(native(record_.path).constData()) != 0 && errno != ENOENT)
        throw engine::EngineError(QStringLiteral(N_("cannot remove the intent file: ")) + errnoText(), record_.path);
    engine::AtomicFile::syncFolderOf(record_.path);
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
}

bool readPendingRecord(const QString& path, PendingRecord* record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    // A last line without its newline was being written when the copy died:
    // it never counted.
    const QList<QByteArray> lines = all.left(all.lastIndexOf('\n') + 1).split('\n');
    if (lines.isEmpty() || lines.first() != kMagic)
        return false;
    PendingRecord r;
    r.path = path;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == "kind")
            r.kind = decode(parts[1]);
        else if (parts.size() == 2 && parts[0] == "started")
            r.started = decode(parts[1]);
        else if (parts.size() == 2 && parts[0] == "step")
            r.steps << decode(parts[1]);
        else if (parts.size() == 3 && parts[0] == "fact")
            r.facts.insert(decode(parts[1]), decode(parts[2]));
    }
    if (r.kind.isEmpty())
        return false;
    *record = r;
    return true;
}

QStringList pendingOperationFiles(const QString& projectFolder)
{
    const QDir dir(projectFolder);
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("KyoOp-*.ini")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

bool pendingOperationLive(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLiveLockOffset;
    fl.l_len = 1;
    // asking takes no lock, so a read-only folder can be asked too
    const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

QStringList filesNeededByPendingOperations(const QString& projectFolder)
{
    QStringList names;
    for (const QString& path : pendingOperationFiles(projectFolder)) {
        names << QFileInfo(path).fileName();
        PendingRecord record;
        if (readPendingRecord(path, &record))
            names << record.facts.value(QStringLiteral("keep")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return names;
}

void PendingRecovery::add(const QString& kind, RecoveryHandler handler) { handlers_.insert(kind, std::move(handler)); }

bool PendingRecovery::handles(const QString& kind) const { return handlers_.contains(kind); }

QStringList PendingRecovery::recover(const QString& projectFolder) const
{
    struct Orphan {
        int fd;
        PendingRecord record;
    };
    std::vector<Orphan> orphans;
    QStringList messages;
    // an intent file its copy died before putting in place held no change yet
    const QDir dir(projectFolder);
    for (const QString& name : dir.entryList({QStringLiteral("KyoOp-*.ini.kyo*.tmp")}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        try {
            if (engine::FileLock::tryLock(fd, kLiveLockOffset, engine::FileLock::Kind::Exclusive))
                ::unlink(native(path).constData());
        } catch (const engine::EngineError&) {
        }
        ::close(fd);
    }
    for (const QString& path : pendingOperationFiles(projectFolder)) {
        const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        bool orphaned = false;
        try {
            orphaned = engine::FileLock::tryLock(fd, kLiveLockOffset, engine::FileLock::Kind::Exclusive);
        } catch (const engine::EngineError&) {
        }
        PendingRecord record;
        if (!orphaned) {
            ::close(fd); // another copy is still at work on it
            continue;
        }
        if (!readPendingRecord(path, &record)) {
            // a file that never got past its first write holds no change yet
            ::close(fd);
            messages << kyo::tr("An unreadable record of an unfinished operation was found: ") + path;
            continue;
        }
        orphans.push_back({fd, record});
    }
    // finishing an operation is one as well: no backup reads it half done
    std::optional<OperationSlot> slot;
    if (!orphans.empty()) {
        try {
            slot.emplace(projectFolder, OperationSlot::waitMs());
        } catch (const engine::EngineError& e) {
            for (const Orphan& orphan : orphans)
                ::close(orphan.fd);
            messages << kyo::tr("An unfinished operation could not be completed: ") + e.message() + QLatin1Char(' ')
                    + e.file();
            return messages;
        }
    }
    std::sort(orphans.begin(), orphans.end(), [](const Orphan& a, const Orphan& b) {
        return a.record.started != b.record.started ? a.record.started < b.record.started
                                                    : a.record.path < b.record.path;
    });
    for (const Orphan& orphan : orphans) {
        const auto handler = handlers_.constFind(orphan.record.kind);
        if (handler == handlers_.cend()) {
            messages << kyo::tr("An unfinished operation was found that this program cannot complete: ") +
                            orphan.record.kind + QLatin1Char(' ') + orphan.record.path;
        } else {
            try {
                const QString message = (*handler)(orphan.record);
                ::unlink(native(orphan.record.path).constData());
                engine::AtomicFile::syncFolderOf(orphan.record.path);
                if (!message.isEmpty())
                    messages << message;
            } catch (const engine::EngineError& e) {
                messages << kyo::tr("An unfinished operation could not be completed: ") + platform::engineReason(e.message()) +
                                QLatin1Char(' ') + e.file();
            }
        }
        ::close(orphan.fd);
    }
    return messages;
}

} // namespace kyo::store
