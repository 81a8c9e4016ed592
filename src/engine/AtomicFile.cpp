#include "AtomicFile.h"

#include "EngineError.h"
#include "FileLock.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace kyo::engine::AtomicFile {

namespace {
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
QByteArray native(const QString& path) { return QFile::encodeName(path); }
std::atomic<FaultHook> faultHook{nullptr};

// 0, or the errno the hook makes the call fail with.
int askHook(IoCall call, size_t& size)
{
    const FaultHook hook = faultHook.load(std::memory_order_relaxed);
    return hook ? hook(call, size) : 0;
}
} // namespace

void setFaultHook(FaultHook hook)
{
    faultHook.store(hook);
}

QString besideName(const QString& target)
{
    static std::atomic<unsigned> counter{0};
    return target + QStringLiteral(".kyo%1-%2.tmp").arg(getpid()).arg(counter++);
}

void writeAll(int fd, const char* data, size_t size, long long offset, const QString& file)
{
    while (size > 0) {
        size_t piece = size;
        const int injected = askHook(IoCall::Write, piece);
        if (injected)
            errno = injected;
        const ssize_t n = injected ? -1 : pwrite(fd, data, std::min(piece, size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EngineError(QStringLiteral(N_("write failed: ")) + errnoText(), file);
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
}

void syncFile(int fd, const QString& file)
{
    size_t none = 0;
    const int injected = askHook(IoCall::Sync, none);
    if (injected)
        errno = injected;
    // a failed flush may have dropped written pages: what was written is not
    // known to be on disk, so the caller must not go on as if it were
    if (injected || fsync(fd) != 0)
        throw EngineError(QStringLiteral(N_("cannot flush to disk: ")) + errnoText(), file);
}

void truncateFile(int fd, long long size, const QString& file)
{
    size_t none = 0;
    const int injected = askHook(IoCall::Truncate, none);
    if (injected)
        errno = injected;
    if (injected || ftruncate(fd, size) != 0)
        throw EngineError(QStringLiteral(N_("cannot truncate: ")) + errnoText(), file);
}

int removeLeftovers(const QString& target)
{
    const QFileInfo info(target);
    QDir folder = info.dir();
    const QString prefix = info.fileName() + QStringLiteral(".kyo");
    int removed = 0;
    const QStringList names = folder.entryList(QStringList{prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        // only this system's own pattern: NAME.kyoPID-N.tmp
        const QString middle = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        const int dash = static_cast<int>(middle.indexOf(QLatin1Char('-')));
        bool pidOk = false;
        bool nOk = false;
        if (dash <= 0)
            continue;
        middle.left(dash).toLongLong(&pidOk);
        middle.mid(dash + 1).toLongLong(&nOk);
        if (!pidOk || !nOk)
            continue;
        const QByteArray path = native(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // a writer still at work holds its file locked
        if (FileLock::tryLock(fd, FileLock::kOpenLockOffset, FileLock::Kind::Shared) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void syncFolderOf(const QString& path)
{
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

void commit(const QString& written, const QString& target)
{
    if (::rename(native(written).constData(), native(target).constData()) != 0) {
        const QString why = errnoText();
        ::unlink(native(written).constData());
        throw EngineError(QStringLiteral(N_("cannot replace the file: ")) + why, target);
    }
    syncFolderOf(target);
}

void write(const QString& target, const std::function<void(int fd)>& writer)
{
    const QString temp = besideName(target);
    const int fd = ::open(native(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EngineError(QStringLiteral(N_("cannot create a file beside it: ")) + errnoText(), target);
    // held while the file is written, so that removeLeftovers tells a file
    // being written from one a killed writer left behind
    FileLock::tryLock(fd, FileLock::kOpenLockOffset, FileLock::Kind::Exclusive);
    // the file replaced keeps its mode and group: a private header stays private
    struct stat old {};
    if (::stat(native(target).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    }
    try {
        writer(fd);
        syncFile(fd, target);
    } catch (...) {
        ::close(fd);
        ::unlink(native(temp).constData());
        throw;
    }
    ::close(fd);
    commit(temp, target);
}

void writeBytes(const QString& target, const QByteArray& bytes)
{
    write(target, [&](int fd) { writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0, target); });
}

void copy(const QString& source, const QString& target)
{
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw EngineError(QStringLiteral(N_("cannot read: ")) + errnoText(), source);
    try {
        write(target, [&](int out) {
            std::vector<char> buf(1 << 20);
            long long offset = 0;
            for (;;) {
                const ssize_t n = ::read(in, buf.data(), buf.size());
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    throw EngineError(QStringLiteral(N_("read failed: ")) + errnoText(), source);
                }
                if (n == 0)
                    break;
                writeAll(out, buf.data(), static_cast<size_t>(n), offset, target);
                offset += n;
            }
        });
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
}

} // namespace kyo::engine::AtomicFile
