#pragma once

#include <QString>

namespace kyo::engine {

// Byte-range locks beyond the end of any table file, after the xBase
// convention, taken as open-file-description locks so that two handles of
// one process exclude each other just as two processes do:
//   offset 1,000,000,000        the header/append lock, held for one write;
//   offset 1,000,000,001        the open-mode region: shared for a shared
//                               open, exclusive for an exclusive open;
//   offset 1,000,000,002 + n    record n, held while a copy edits it.
namespace FileLock {

constexpr long long kHeaderLockOffset = 1000000000LL;
constexpr long long kOpenLockOffset = 1000000001LL;
constexpr long long kRecordLockBase = 1000000002LL;

enum class Kind { Shared, Exclusive };

// Non-blocking; false when another holder conflicts.
bool tryLock(int fd, long long offset, Kind kind);
// Waits for the lock (the header lock is held only for the span of one write).
void lockWait(int fd, long long offset, Kind kind);
void unlock(int fd, long long offset);

// The process holds an exclusive open of the file of this fd (see
// DbfFile's SQL borrow): registered so the SQL layer of the same process may
// still read and write the table its own table object holds exclusively.
void registerExclusive(int fd);
void unregisterExclusive(int fd);
bool heldExclusiveInProcess(int fd);

class HeaderLock {
public:
    explicit HeaderLock(int fd) : fd_(fd) { lockWait(fd_, kHeaderLockOffset, Kind::Exclusive); }
    ~HeaderLock() { unlock(fd_, kHeaderLockOffset); }
    HeaderLock(const HeaderLock&) = delete;
    HeaderLock& operator=(const HeaderLock&) = delete;

private:
    int fd_;
};

} // namespace FileLock

} // namespace kyo::engine
