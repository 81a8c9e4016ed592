#include "AtomicFile.h"

#include "EngineError.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kyo::engine::AtomicFile {

namespace {
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }
QByteArray native(const QString& path) { return QFile::encodeName(path); }
} // namespace

QString besideName(const QString& target)
{
    static std::atomic<unsigned> counter{0};
    return target + QStringLiteral(".kyo%1-%2.tmp").arg(getpid()).arg(counter++);
}

void writeAll(int fd, const char* data, size_t size, long long offset, const QString& file)
{
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EngineError(QStringLiteral("write failed: ") + errnoText(), file);
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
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
        throw EngineError(QStringLiteral("cannot replace the file: ") + why, target);
    }
    syncFolderOf(target);
}

void write(const QString& target, const std::function<void(int fd)>& writer)
{
    const QString temp = besideName(target);
    const int fd = ::open(native(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EngineError(QStringLiteral("cannot create a file beside it: ") + errnoText(), target);
    try {
        writer(fd);
        if (fsync(fd) != 0)
            throw EngineError(QStringLiteral("cannot flush: ") + errnoText(), target);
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
        throw EngineError(QStringLiteral("cannot read: ") + errnoText(), source);
    try {
        write(target, [&](int out) {
            std::vector<char> buf(1 << 20);
            long long offset = 0;
            for (;;) {
                const ssize_t n = ::read(in, buf.data(), buf.size());
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    throw EngineError(QStringLiteral("read failed: ") + errnoText(), source);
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
