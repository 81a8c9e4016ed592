#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kyo::fuzz {

// A private folder for the files one fuzz input becomes. It lives in memory
// (/dev/shm) where that exists, so the many small writes, renames and
// flushes of a run never touch a disk; it is removed when the process ends
// normally.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* base = QDir(QStringLiteral("/dev/shm")).isReadable() ? "/dev/shm" : nullptr;
        QByteArray pattern = base ? QByteArray(base) : QFile::encodeName(QDir::tempPath());
        pattern += "/kyo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("kyo fuzz: cannot make a scratch folder");
            std::abort();
        }
        path_ = QFile::decodeName(pattern) + QLatin1Char('/');
    }
    ~ScratchFolder() { QDir(path_).removeRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends with '/'.
    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + name; }

    // Replaces the file with exactly these bytes.
    void write(const QString& name, const char* data, size_t size) const
    {
        const QByteArray native = QFile::encodeName(file(name));
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror("kyo fuzz: cannot write a scratch file");
            std::abort();
        }
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0) {
                std::perror("kyo fuzz: cannot write a scratch file");
                std::abort();
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        ::close(fd);
    }

private:
    QString path_;
};

// An engine behaviour that must hold for every input broke: stop the run so
// the fuzzer keeps the input.
[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "kyo fuzz: broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace kyo::fuzz
