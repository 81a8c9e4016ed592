#include "FileLock.h"

#include "EngineError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kyo::engine::FileLock {

namespace {

struct flock region(long long offset, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    fl.l_pid = 0;
    return fl;
}

short typeOf(Kind kind) { return kind == Kind::Shared ? F_RDLCK : F_WRLCK; }

struct InodeKey {
    dev_t dev;
    ino_t ino;
    bool operator<(const InodeKey& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::map<InodeKey, int>& registry()
{
    static std::map<InodeKey, int> r;
    return r;
}

bool keyOf(int fd, InodeKey& key)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    key = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

bool tryLock(int fd, long long offset, Kind kind)
{
    struct flock fl = region(offset, typeOf(kind));
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw EngineError(QStringLiteral(N_("cannot lock: ")) + QString::fromLocal8Bit(std::strerror(errno)));
    }
    return true;
}

void lockWait(int fd, long long offset, Kind kind)
{
    struct flock fl = region(offset, typeOf(kind));
    while (fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
        if (errno == EINTR)
            continue;
        throw EngineError(QStringLiteral(N_("cannot lock: ")) + QString::fromLocal8Bit(std::strerror(errno)));
    }
}

void unlock(int fd, long long offset)
{
    struct flock fl = region(offset, F_UNLCK);
    while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
}

void registerExclusive(int fd)
{
    InodeKey key;
    if (!keyOf(fd, key))
        return;
    std::lock_guard guard(registryMutex());
    ++registry()[key];
}

void unregisterExclusive(int fd)
{
    InodeKey key;
    if (!keyOf(fd, key))
        return;
    std::lock_guard guard(registryMutex());
    auto it = registry().find(key);
    if (it != registry().end() && --it->second <= 0)
        registry().erase(it);
}

bool heldExclusiveInProcess(int fd)
{
    InodeKey key;
    if (!keyOf(fd, key))
        return false;
    std::lock_guard guard(registryMutex());
    return registry().count(key) != 0;
}

} // namespace kyo::engine::FileLock
