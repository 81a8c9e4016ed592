#include "core/OutputFile.h"

#include "core/EngineMessages.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyo::platform {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuse(const QString& target, const QString& why)
{
    throw engine::EngineError(kyo::tr(N_("%1 cannot be written: %2")).arg(QDir::toNativeSeparators(target), why),
        target);
}

bool isStandardOutput(const QString& target)
{
    return target == QLatin1String("-");
}

// /dev/stdout, /dev/fd/3, /proc/self/fd/1: a stream the process was given,
// whatever is behind it (a file a shell redirected it to is written, not
// replaced, so ">>" keeps what it held)
bool isGivenStream(const QString& target)
{
    const QString path = QFileInfo(target).absoluteFilePath();
    return path.startsWith(QLatin1String("/dev/")) || path.startsWith(QLatin1String("/proc/"));
}

// The last target of a chain of symbolic links, which does not exist.
QString danglingTarget(const QString& link)
{
    QString path = link;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(native(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        const QString next = QFile::symLinkTarget(path);
        if (next.isEmpty())
            return path;
        path = next;
    }
    refuse(link, errnoText(ELOOP));
}

} // namespace

bool OutputFile::writesDirectly(const QString& target)
{
    if (isStandardOutput(target))
        return true;
    struct stat st {};
    return ::stat(native(target).constData(), &st) == 0
        && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || (S_ISREG(st.st_mode) && isGivenStream(target)));
}

OutputFile::OutputFile(const QString& target)
    : target_(target)
{
    if (target.isEmpty())
        refuse(target, kyo::tr(N_("no file is named")));
    struct stat st {};
    if (isStandardOutput(target)) {
        stream_ = true;
        finalPath_ = target;
    } else if (::stat(native(target).constData(), &st) == 0) {
        if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || (S_ISREG(st.st_mode) && isGivenStream(target))) {
            stream_ = true;
            finalPath_ = target;
        } else if (S_ISREG(st.st_mode)) {
            // through any symbolic links to the file itself
            finalPath_ = QFileInfo(target).canonicalFilePath();
            if (finalPath_.isEmpty())
                finalPath_ = target;
            oldMode_ = st.st_mode & 07777;
        } else if (S_ISDIR(st.st_mode)) {
            refuse(target, kyo::tr(N_("it is a folder")));
        } else {
            refuse(target, kyo::tr(N_("it is neither a file nor a stream")));
        }
    } else if (errno == ENOENT) {
        finalPath_ = danglingTarget(target);
    } else {
        refuse(target, errnoText(errno));
    }

    if (stream_) {
        QString folder = QDir::tempPath();
        QByteArray name = native(folder) + "/kyo-output-XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            refuse(target, errnoText(errno));
        ::close(fd);
        writePath_ = QFile::decodeName(name);
    } else {
        writePath_ = engine::AtomicFile::besideName(finalPath_);
    }
}

OutputFile::~OutputFile()
{
    if (!committed_ && !writePath_.isEmpty())
        ::unlink(native(writePath_).constData());
}

void OutputFile::commit()
{
    const int in = ::open(native(writePath_).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        refuse(target_, errnoText(errno));
    if (!stream_) {
        if (::fsync(in) != 0) {
            const int error = errno;
            ::close(in);
            refuse(target_, errnoText(error));
        }
        if (oldMode_ != 0)
            ::fchmod(in, oldMode_ & modeMask_);
        ::close(in);
        try {
            engine::AtomicFile::commit(writePath_, finalPath_);
        } catch (const engine::EngineError& e) {
            refuse(target_, engineReason(e.message()));
        }
        committed_ = true;
        return;
    }
    const int out = isStandardOutput(target_) ? ::dup(STDOUT_FILENO)
                                              : ::open(native(finalPath_).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        refuse(target_, errnoText(error));
    }
    char buffer[1 << 16];
    int failure = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                failure = errno;
                break;
            }
            done += w;
        }
        if (failure)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && !failure && errno != EINTR)
        failure = errno;
    if (failure)
        refuse(target_, errnoText(failure));
    committed_ = false; // the temporary copy goes with the destructor
}

bool OutputFile::write(const QString& target, const std::function<bool(const QString& path, QString& error)>& writer,
    QString* error)
{
    QString message;
    try {
        OutputFile file(target);
        if (!writer(file.writePath(), message)) {
            if (message.isEmpty())
                message = kyo::tr(N_("%1 cannot be written")).arg(QDir::toNativeSeparators(target));
        } else {
            file.commit();
            return true;
        }
    } catch (const engine::EngineError& e) {
        message = engineReason(e.message());
    }
    if (error)
        *error = message;
    return false;
}

} // namespace kyo::platform
