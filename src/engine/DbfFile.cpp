#include "DbfFile.h"

#include "AtomicFile.h"
#include "EngineError.h"
#include "FieldCodec.h"
#include "FileLock.h"
#include "FolderPath.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <map>
#include <mutex>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kyo::engine {

namespace {

constexpr char kEndOfFile = 0x1A;
// dBase IV's "incomplete transaction" byte: set while a journal guards the
// table's records, so a holder that finds it set under the header lock
// knows the writer died and plays the journal back first.
constexpr int kTransactionByte = 14;
// Journals of the first kind hold whole records hashed with FNV-1a, played
// back in the order written; those of the second hold, for each run of
// records, the bytes between the first and the last that changed, hashed
// in words, played back from the last entry to the first.
constexpr char kJournalMagic[8] = {'K', 'Y', 'O', 'J', 'R', 'N', 'L', '1'};
constexpr char kJournalMagicRanges[8] = {'K', 'Y', 'O', 'J', 'R', 'N', 'L', '2'};
constexpr size_t kJournalHead = 8 + 12 + 32 + 8;
std::atomic<size_t> changeBufferBytes{4u << 20};
// an append within a change this large is written at once rather than kept
constexpr size_t kStraightAppendBytes = 1u << 20;

// FNV-1a: tells a whole journal entry from one a kill or crash cut short.
std::uint64_t hashBytes(const char* p, size_t n, std::uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

std::uint64_t word64(const char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// The same task as hashBytes eight bytes at a time in four lanes, so a large
// entry costs little beside writing it.
std::uint64_t hashWords(const char* p, size_t n, std::uint64_t seed = 0x27D4EB2F165667C5ull)
{
    constexpr std::uint64_t k1 = 0x9E3779B185EBCA87ull;
    constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t lane[4] = {seed + k1 + k2, seed + k2, seed, seed - k1};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k)
            lane[k] = std::rotl(lane[k] + word64(p + i + 8 * k) * k2, 31) * k1;
    std::uint64_t h = std::rotl(lane[0], 1) + std::rotl(lane[1], 7) + std::rotl(lane[2], 12) + std::rotl(lane[3], 18)
        + static_cast<std::uint64_t>(n);
    for (; i + 8 <= n; i += 8)
        h = std::rotl(h ^ (std::rotl(word64(p + i) * k2, 31) * k1), 27) * k1 + k2;
    for (; i < n; ++i)
        h = std::rotl(h ^ (static_cast<unsigned char>(p[i]) * k1), 11) * k2;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

void putU32(std::vector<char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

void putU64(std::vector<char>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

std::uint64_t getLE(const char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// Reads up to size bytes; returns how many there were.
size_t readUpTo(int fd, char* buf, size_t size, long long offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, buf + done, size - done, offset + static_cast<long long>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

void readExactly(int fd, char* buf, size_t size, long long offset, const QString& file)
{
    while (size > 0) {
        const ssize_t n = pread(fd, buf, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EngineError(QStringLiteral(N_("read failed: ")) + errnoText(), file);
        }
        if (n == 0)
            throw EngineError(QStringLiteral(N_("unexpected end of file")), file);
        buf += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
}

// Today as yyyymmdd for the header's update date. The local date costs a
// look at the time zone file, so it is taken again only once a minute; an
// append must not pay for it.
int todayKey()
{
    static std::atomic<long long> nextCheck{0};
    static std::atomic<int> key{0};
    const long long now = static_cast<long long>(std::time(nullptr));
    if (now >= nextCheck.load(std::memory_order_relaxed)) {
        const QDate d = QDate::currentDate();
        key.store(d.year() * 10000 + d.month() * 100 + d.day(), std::memory_order_relaxed);
        nextCheck.store(now + 60, std::memory_order_relaxed);
    }
    return key.load(std::memory_order_relaxed);
}

// The code page a table without a language-driver byte declares in a .cpg
// file beside it ("1251", "ANSI 1251", "CP1251", "windows-1251").
int codePageFromCpg(const QString& tablePath)
{
    QString cpg = tablePath;
    const int dot = static_cast<int>(cpg.lastIndexOf(QLatin1Char('.')));
    if (dot > cpg.lastIndexOf(QLatin1Char('/')))
        cpg.truncate(dot);
    QFile file(FolderPath::resolve(cpg + QStringLiteral(".cpg")));
    if (!file.open(QIODevice::ReadOnly))
        return 1252;
    const QString text = QString::fromLatin1(file.read(64));
    static const QRegularExpression digits(QStringLiteral("(\\d{3,5})"));
    const auto match = digits.match(text);
    if (match.hasMatch() && CodePage::byNumber(match.captured(1).toInt()))
        return match.captured(1).toInt();
    return 1252;
}

} // namespace

struct DbfFile::ChangeState {
    std::uint32_t oldCount = 0;
    QByteArray oldHeader; // the first 32 bytes as they were
    // New bytes of existing records, not written yet: the record numbers in
    // the order written and their bytes one after the other; a record
    // written again takes its last bytes.
    std::vector<std::uint32_t> changed;
    std::vector<char> changedBytes;
    // The bytes each changed record has in the file, beside changedBytes,
    // while every write of the batch brought them (changeRecord): the
    // journal takes them instead of reading the records back.
    std::vector<char> originalBytes;
    bool originalsKnown = true;
    bool changedInOrder = true; // each number above the one before
    std::vector<char> appended; // appended records not written yet
    std::uint32_t appendedTotal = 0;
    std::uint32_t appendedWritten = 0;
    int journal = -1;
    long long journalSize = 0;
    bool flagged = false;
};

class DbfFile::HeaderHold {
public:
    explicit HeaderHold(DbfFile& file) : file_(file) { file_.holdHeader(); }
    ~HeaderHold() { file_.releaseHeader(); }
    HeaderHold(const HeaderHold&) = delete;
    HeaderHold& operator=(const HeaderHold&) = delete;

private:
    DbfFile& file_;
};

void DbfFile::setChangeBufferBytes(size_t bytes)
{
    changeBufferBytes.store(std::max<size_t>(bytes, 1));
}

std::unique_ptr<DbfFile> DbfFile::open(const QString& requested, OpenMode mode)
{
    const QString path = FolderPath::resolve(requested);
    const QByteArray native = QFile::encodeName(path);
    std::unique_ptr<DbfFile> f(new DbfFile);
    f->path_ = path;
    f->mode_ = mode;
    f->fd_ = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    f->writable_ = f->fd_ >= 0;
    if (f->fd_ < 0 && (errno == EACCES || errno == EROFS) && mode != OpenMode::Exclusive)
        f->fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (f->fd_ < 0)
        throw EngineError(errno == ENOENT ? QStringLiteral(N_("the table does not exist"))
                                          : QStringLiteral(N_("cannot open: ")) + errnoText(),
                          path);
    struct stat st {};
    if (fstat(f->fd_, &st) != 0 || !S_ISREG(st.st_mode))
        throw EngineError(QStringLiteral(N_("not a regular file")), path);
    f->device_ = st.st_dev;
    f->inode_ = st.st_ino;

    const bool borrow = mode == OpenMode::SqlShared && FileLock::heldExclusiveInProcess(f->fd_);
    if (!borrow) {
        const auto kind = mode == OpenMode::Exclusive ? FileLock::Kind::Exclusive : FileLock::Kind::Shared;
        if (!FileLock::tryLock(f->fd_, FileLock::kOpenLockOffset, kind))
            throw EngineError(mode == OpenMode::Exclusive
                                  ? QStringLiteral(N_("the table is in use by another user"))
                                  : QStringLiteral(N_("the table is opened exclusively by another user")),
                              path, {}, EngineError::Kind::Locked);
        f->lockedOpen_ = true;
    }
    f->readHeader();
    if (f->writable_ && f->recoverIfNeeded(false))
        f->readHeader();
    if (mode == OpenMode::Exclusive) {
        FileLock::registerExclusive(f->fd_);
        f->registeredExclusive_ = true;
        if (f->writable_)
            AtomicFile::removeLeftovers(path);
    }
    return f;
}

DbfFile::~DbfFile()
{
    if (fd_ < 0)
        return;
    abandonChange();
    endReading();
    if (registeredExclusive_)
        FileLock::unregisterExclusive(fd_);
    ::close(fd_);  // drops the open-file-description locks with it
}

void DbfFile::readHeader()
{
    const long long size = fileSize();
    QByteArray bytes(static_cast<qsizetype>(std::min<long long>(size, 32)), '\0');
    if (size >= 32)
        readExactly(fd_, bytes.data(), 32, 0, path_);
    if (size >= 32) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        const int headerLength = b[8] | b[9] << 8;
        if (headerLength > 32 && headerLength <= size) {
            bytes.resize(headerLength);
            readExactly(fd_, bytes.data() + 32, static_cast<size_t>(headerLength - 32), 32, path_);
        }
    }
    header_ = DbfHeader::parse(bytes, size, path_);
    int number = 1252;
    if (header_.languageDriver == 0)
        number = codePageFromCpg(path_);
    else if (auto named = CodePage::numberForLanguageDriver(header_.languageDriver))
        number = *named;
    codePage_ = CodePage::byNumber(number);
    if (!codePage_)
        throw EngineError(QStringLiteral("the table's code page %1 is not supported").arg(number), path_, {},
            EngineError::Kind::Unreadable);
    count_ = std::min(header_.recordCount, header_.recordsPresent(size));
}

long long DbfFile::fileSize() const
{
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        throw EngineError(QStringLiteral(N_("cannot read the file size: ")) + errnoText(), path_);
    return st.st_size;
}

int DbfFile::fieldIndex(QStringView name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (name.compare(header_.fields[static_cast<size_t>(i)].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::uint32_t DbfFile::recordCount()
{
    unsigned char b[4];
    readExactly(fd_, reinterpret_cast<char*>(b), 4, 4, path_);
    const std::uint32_t stated = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
        | std::uint32_t(b[3]) << 24;
    count_ = std::min(stated, header_.recordsPresent(fileSize()));
    return count_;
}

void DbfFile::readRecord(std::uint32_t n, char* buf)
{
    if (n >= count_ && n >= recordCount())
        throw EngineError(QStringLiteral("record %1 does not exist").arg(n + 1), path_);
    readExactly(fd_, buf, static_cast<size_t>(header_.recordLength),
                header_.headerLength + static_cast<long long>(n) * header_.recordLength, path_);
}

std::uint32_t DbfFile::readRecords(std::uint32_t first, std::uint32_t count, char* buf)
{
    if (first >= count_)
        return 0;
    count = std::min(count, count_ - first);
    readExactly(fd_, buf, static_cast<size_t>(count) * static_cast<size_t>(header_.recordLength),
                header_.headerLength + static_cast<long long>(first) * header_.recordLength, path_);
    return count;
}

void DbfFile::writeCountAndDate(std::uint32_t count)
{
    unsigned char b[8];
    const int today = todayKey();
    b[0] = static_cast<unsigned char>(today / 10000 - 1900);
    b[1] = static_cast<unsigned char>(today / 100 % 100);
    b[2] = static_cast<unsigned char>(today % 100);
    b[3] = static_cast<unsigned char>(count & 0xFF);
    b[4] = static_cast<unsigned char>(count >> 8 & 0xFF);
    b[5] = static_cast<unsigned char>(count >> 16 & 0xFF);
    b[6] = static_cast<unsigned char>(count >> 24 & 0xFF);
    AtomicFile::writeAll(fd_, reinterpret_cast<const char*>(b), 7, 1, path_);
    writtenDate_ = today;
    header_.recordCount = count;
}

namespace {

// The files whose header lock a handle of this process holds, by device and
// inode: a statement of this process reads such a table without waiting for
// the lock (its own change is what it reads).
// The same for the shared holds of statements reading a table: a write of
// this process meanwhile (a callback of the statement) does not wait for
// them, since no other copy can write while they are held.
std::mutex g_heldMutex;
std::map<std::pair<dev_t, ino_t>, int> g_held;
std::map<std::pair<dev_t, ino_t>, int> g_reading;

void note(std::map<std::pair<dev_t, ino_t>, int>& holds, dev_t device, ino_t inode, int change)
{
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    int& count = holds[{device, inode}];
    count += change;
    if (count <= 0)
        holds.erase({device, inode});
}

void noteHeaderHeld(dev_t device, ino_t inode, int change)
{
    note(g_held, device, inode, change);
}

bool heldInProcess(const std::map<std::pair<dev_t, ino_t>, int>& holds, dev_t device, ino_t inode)
{
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    return holds.count({device, inode}) > 0;
}

} // namespace

void DbfFile::holdHeader()
{
    if (headerHolds_ == 0) {
        if (!heldInProcess(g_reading, device_, inode_))
            FileLock::lockWait(fd_, FileLock::kHeaderLockOffset, FileLock::Kind::Exclusive);
        noteHeaderHeld(device_, inode_, 1);
    }
    ++headerHolds_;
}

void DbfFile::holdForReading(int waitMs)
{
    if (readingHeld_ || headerHolds_ > 0 || heldInProcess(g_held, device_, inode_))
        return;
    const auto start = std::chrono::steady_clock::now();
    while (!FileLock::tryLock(fd_, FileLock::kHeaderLockOffset, FileLock::Kind::Shared)) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(waitMs))
            throw EngineError(QStringLiteral(N_("another user's change of the table did not end in time")), path_, {},
                              EngineError::Kind::Locked);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    readingHeld_ = true;
    note(g_reading, device_, inode_, 1);
    readHeader(); // what the change left: its records counted, its journal gone
}

void DbfFile::endReading() noexcept
{
    if (!readingHeld_)
        return;
    readingHeld_ = false;
    note(g_reading, device_, inode_, -1);
    if (headerHolds_ == 0) {
        try {
            FileLock::unlock(fd_, FileLock::kHeaderLockOffset);
        } catch (...) {
            // closing the file drops the lock in any case
        }
    }
}

void DbfFile::releaseHeader() noexcept
{
    if (--headerHolds_ == 0) {
        noteHeaderHeld(device_, inode_, -1);
        if (readingHeld_)
            return; // the statement's own hold goes on
        try {
            FileLock::unlock(fd_, FileLock::kHeaderLockOffset);
        } catch (...) {
            // closing the file drops the lock in any case
        }
    }
}

std::uint32_t DbfFile::statedCount()
{
    char b[11];
    readExactly(fd_, b, sizeof b, 4, path_);
    if (b[kTransactionByte - 4] != 0 && !change_ && writable_) {
        // the writer of a change died: its journal goes back first
        recoverIfNeeded(true);
        readExactly(fd_, b, sizeof b, 4, path_);
    }
    return static_cast<std::uint32_t>(getLE(b, 4));
}

std::uint32_t DbfFile::countUnderLock()
{
    count_ = std::min(statedCount(), header_.recordsPresent(fileSize()));
    return count_;
}

bool DbfFile::recoverIfNeeded(bool locked)
{
    const QByteArray journal = QFile::encodeName(journalPath());
    char flag = 0;
    readExactly(fd_, &flag, 1, kTransactionByte, path_);
    if (flag == 0 && ::access(journal.constData(), F_OK) != 0)
        return false;
    if (!locked) {
        // a writer at work holds the header lock: its change is not over
        if (!FileLock::tryLock(fd_, FileLock::kHeaderLockOffset, FileLock::Kind::Exclusive))
            return false;
        if (headerHolds_++ == 0)
            noteHeaderHeld(device_, inode_, 1);
    }
    struct Release {
        DbfFile* file;
        bool active;
        ~Release()
        {
            if (active)
                file->releaseHeader();
        }
    } release{this, !locked};
    const int fd = ::open(journal.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        try {
            playBack(fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        if (::unlink(journal.constData()) != 0 && errno != ENOENT)
            throw EngineError(QStringLiteral(N_("cannot remove the journal: ")) + errnoText(), path_);
        AtomicFile::syncFolderOf(path_);
    } else {
        // no journal: the writer appended beyond the count and died before
        // the count took its records in (or after, which leaves nothing)
        cutToStatedCount();
    }
    // the byte goes last: a kill before this point plays back again (the
    // journal only restores bytes) or, the journal gone, only clears it
    const char clear = 0;
    AtomicFile::writeAll(fd_, &clear, 1, kTransactionByte, path_);
    return true;
}

void DbfFile::cutToStatedCount()
{
    unsigned char b[4];
    readExactly(fd_, reinterpret_cast<char*>(b), 4, 4, path_);
    const std::uint32_t stated = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
        | std::uint32_t(b[3]) << 24;
    const long long end = header_.headerLength + static_cast<long long>(stated) * header_.recordLength;
    const long long size = fileSize();
    if (size < end)
        return; // a table cut short: that is damage, not an append to undo
    if (size > end + 1)
        AtomicFile::truncateFile(fd_, end + 1, path_);
    char mark = 0;
    if (size == end || (readExactly(fd_, &mark, 1, end, path_), mark != kEndOfFile)) {
        const char eof = kEndOfFile;
        AtomicFile::writeAll(fd_, &eof, 1, end, path_);
    }
    header_.recordCount = stated;
    count_ = std::min(stated, header_.recordsPresent(fileSize()));
}

void DbfFile::markBeyondCount()
{
    if (change_ && change_->flagged)
        return;
    // the mark first: a holder that finds it under the header lock knows
    // that bytes beyond the count belong to no record and cuts them off
    const char on = 1;
    AtomicFile::writeAll(fd_, &on, 1, kTransactionByte, path_);
    if (change_)
        change_->flagged = true;
}

void DbfFile::playBack(int journal)
{
    char head[kJournalHead];
    if (readUpTo(journal, head, kJournalHead, 0) != kJournalHead)
        return; // cut short before it was flushed: no record was touched yet
    const bool ranges = std::memcmp(head, kJournalMagicRanges, 8) == 0;
    if (!ranges && std::memcmp(head, kJournalMagic, 8) != 0)
        return;
    const std::uint64_t headHash
        = ranges ? hashWords(head, kJournalHead - 8) : hashBytes(head, kJournalHead - 8);
    if (getLE(head + kJournalHead - 8, 8) != headHash)
        return;
    const auto headerLength = static_cast<int>(getLE(head + 8, 4));
    const auto recordLength = static_cast<int>(getLE(head + 12, 4));
    const auto oldCount = static_cast<std::uint32_t>(getLE(head + 16, 4));
    if (headerLength != header_.headerLength || recordLength != header_.recordLength)
        throw EngineError(QStringLiteral(N_("the table's journal belongs to another layout")), path_);
    const auto length = static_cast<size_t>(recordLength);
    auto position = [&](std::uint32_t n) { return header_.headerLength + static_cast<long long>(n) * recordLength; };
    long long at = static_cast<long long>(kJournalHead);
    std::vector<char> bytes;
    struct Entry {
        long long at; // where its bytes start in the journal
        std::uint32_t first, count, offset, width;
    };
    std::vector<Entry> whole;
    const size_t entryHead = ranges ? 16 : 8;
    for (;;) {
        char entry[16];
        if (readUpTo(journal, entry, entryHead, at) != entryHead)
            break;
        const auto first = static_cast<std::uint32_t>(getLE(entry, 4));
        const auto count = static_cast<std::uint32_t>(getLE(entry + 4, 4));
        const auto offset = ranges ? static_cast<std::uint32_t>(getLE(entry + 8, 4)) : 0u;
        const auto width = ranges ? static_cast<std::uint32_t>(getLE(entry + 12, 4)) : static_cast<std::uint32_t>(length);
        if (count == 0 || static_cast<unsigned long long>(first) + count > oldCount || width == 0
            || static_cast<unsigned long long>(offset) + width > length)
            break;
        const size_t size = static_cast<size_t>(count) * width;
        bytes.resize(size + 8);
        if (readUpTo(journal, bytes.data(), size + 8, at + static_cast<long long>(entryHead)) != size + 8)
            break;
        const std::uint64_t h = ranges ? hashWords(bytes.data(), size, hashWords(entry, entryHead))
                                       : hashBytes(bytes.data(), size, hashBytes(entry, entryHead));
        if (getLE(bytes.data() + size, 8) != h)
            break; // a torn last entry: its records were not written yet
        if (!ranges)
            AtomicFile::writeAll(fd_, bytes.data(), size, position(first), path_);
        else
            whole.push_back({at + static_cast<long long>(entryHead), first, count, offset, width});
        at += static_cast<long long>(entryHead + size) + 8;
    }
    // the last entry first: each gives back what its flush overwrote
    std::vector<char> records;
    for (auto e = whole.rbegin(); e != whole.rend(); ++e) {
        const size_t size = static_cast<size_t>(e->count) * e->width;
        bytes.resize(size);
        if (readUpTo(journal, bytes.data(), size, e->at) != size)
            throw EngineError(QStringLiteral(N_("cannot read the journal back")), path_);
        if (e->width == length) {
            AtomicFile::writeAll(fd_, bytes.data(), size, position(e->first), path_);
            continue;
        }
        records.resize(static_cast<size_t>(e->count) * length);
        readExactly(fd_, records.data(), records.size(), position(e->first), path_);
        for (std::uint32_t r = 0; r < e->count; ++r)
            std::memcpy(records.data() + r * length + e->offset, bytes.data() + static_cast<size_t>(r) * e->width,
                        e->width);
        AtomicFile::writeAll(fd_, records.data(), records.size(), position(e->first), path_);
    }
    // the old count and date; records appended by the change go
    AtomicFile::writeAll(fd_, head + 20 + 1, 7, 1, path_);
    const long long end = header_.headerLength + static_cast<long long>(oldCount) * recordLength;
    if (fileSize() > end + 1)
        AtomicFile::truncateFile(fd_, end + 1, path_);
    const char eof = kEndOfFile;
    AtomicFile::writeAll(fd_, &eof, 1, end, path_);
    AtomicFile::syncFile(fd_, path_);
    header_.recordCount = oldCount;
    count_ = std::min(oldCount, header_.recordsPresent(fileSize()));
}

void DbfFile::writeDate()
{
    unsigned char b[3];
    const int today = todayKey();
    b[0] = static_cast<unsigned char>(today / 10000 - 1900);
    b[1] = static_cast<unsigned char>(today / 100 % 100);
    b[2] = static_cast<unsigned char>(today % 100);
    AtomicFile::writeAll(fd_, reinterpret_cast<const char*>(b), 3, 1, path_);
    writtenDate_ = today;
}

void DbfFile::writeRecord(std::uint32_t n, const char* record, const char* original)
{
    putRecord(n, record, original, nullptr);
}

void DbfFile::changeRecord(std::uint32_t n, const char* record, const char* onDisk)
{
    putRecord(n, record, onDisk, change_ ? onDisk : nullptr);
}

void DbfFile::putRecord(std::uint32_t n, const char* record, const char* original, const char* onDisk)
{
    if (!writable_)
        throw EngineError(QStringLiteral(N_("the table is read-only")), path_);
    const long long base = header_.headerLength + static_cast<long long>(n) * header_.recordLength;
    const int length = header_.recordLength;
    if (change_) {
        ChangeState& c = *change_;
        if (n >= c.oldCount + c.appendedTotal)
            throw EngineError(QStringLiteral("record %1 does not exist").arg(n + 1), path_);
        if (n >= c.oldCount + c.appendedWritten) {
            std::memcpy(c.appended.data() + static_cast<size_t>(n - c.oldCount - c.appendedWritten) * length, record,
                        static_cast<size_t>(length));
        } else if (n >= c.oldCount) {
            // beyond the old count: the change's end or undoing takes it along
            markBeyondCount();
            AtomicFile::writeAll(fd_, record, static_cast<size_t>(length), base, path_);
        } else {
            if (!c.changed.empty() && c.changed.back() >= n)
                c.changedInOrder = false;
            c.changed.push_back(n);
            c.changedBytes.insert(c.changedBytes.end(), record, record + length);
            if (onDisk && c.originalsKnown)
                c.originalBytes.insert(c.originalBytes.end(), onDisk, onDisk + length);
            else
                c.originalsKnown = false;
            if (c.changedBytes.size() >= changeBufferBytes.load(std::memory_order_relaxed))
                flushRecordChanges();
        }
        return;
    }
    HeaderHold hold(*this);
    if (n >= countUnderLock())
        throw EngineError(QStringLiteral("record %1 does not exist").arg(n + 1), path_);
    if (!original) {
        AtomicFile::writeAll(fd_, record, static_cast<size_t>(length), base, path_);
    } else {
        int i = 0;
        while (i < length) {
            if (record[i] == original[i]) {
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < length && record[j] != original[j])
                ++j;
            AtomicFile::writeAll(fd_, record + i, static_cast<size_t>(j - i), base + i, path_);
            i = j;
        }
    }
    // only the date: the count this handle read last may be behind the
    // appends of other holders, and writing it back would drop their records
    if (writtenDate_ != todayKey())
        writeDate();
}

std::uint32_t DbfFile::append(const char* records, std::uint32_t count)
{
    if (!writable_)
        throw EngineError(QStringLiteral(N_("the table is read-only")), path_);
    if (count == 0)
        return count_;
    if (change_) {
        ChangeState& c = *change_;
        if (static_cast<unsigned long long>(c.oldCount) + c.appendedTotal + count > 0xFFFFFFFFull)
            throw EngineError(QStringLiteral(N_("the table is full")), path_);
        const std::uint32_t first = c.oldCount + c.appendedTotal;
        const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(header_.recordLength);
        if (bytes >= kStraightAppendBytes || c.appended.size() + bytes >= changeBufferBytes.load(std::memory_order_relaxed)) {
            // a large piece goes straight to the file, beyond the count
            flushAppends(false);
            markBeyondCount();
            const size_t piece = changeBufferBytes.load(std::memory_order_relaxed);
            const long long at = header_.headerLength
                + static_cast<long long>(c.oldCount + c.appendedWritten) * header_.recordLength;
            for (size_t done = 0; done < bytes; done += piece)
                AtomicFile::writeAll(fd_, records + done, std::min(piece, bytes - done),
                                     at + static_cast<long long>(done), path_);
            c.appendedWritten += count;
        } else {
            c.appended.insert(c.appended.end(), records, records + bytes);
        }
        c.appendedTotal += count;
        return first;
    }
    HeaderHold hold(*this);
    return appendLocked(records, count, nullptr);
}

std::uint32_t DbfFile::appendCompleted(char* record, const AppendCompletion& complete)
{
    if (!writable_)
        throw EngineError(QStringLiteral(N_("the table is read-only")), path_);
    if (change_)
        throw EngineError(QStringLiteral(N_("a record that follows the last one cannot be added within a change")), path_);
    HeaderHold hold(*this);
    const std::function<void(std::uint32_t)> finish = [&](std::uint32_t existing) { complete(record, existing); };
    return appendLocked(record, 1, &finish);
}

std::uint32_t DbfFile::appendLocked(
    const char* records, std::uint32_t count, const std::function<void(std::uint32_t existing)>* beforeWrite)
{
    // Whole records beyond the stated count are left by an append that died
    // before its count was written: they never were part of the table, and
    // the new records take their place.
    const std::uint32_t n = countUnderLock();
    if (static_cast<unsigned long long>(n) + count > 0xFFFFFFFFull)
        throw EngineError(QStringLiteral(N_("the table is full")), path_);
    if (beforeWrite)
        (*beforeWrite)(n); // every record counted is readable while the callback looks
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(header_.recordLength);
    const long long at = header_.headerLength + static_cast<long long>(n) * header_.recordLength;
    markBeyondCount();
    struct Undo {
        DbfFile* file;
        bool active = true;
        ~Undo()
        {
            if (!active)
                return;
            try {
                // a full disk or a failed write: the file as it was
                file->recoverIfNeeded(true);
            } catch (...) {
                // the mark stays: the next holder cuts the file back
            }
        }
    } undo{this};
    constexpr size_t kChunk = 4 << 20;
    size_t done = 0;
    while (bytes - done > kChunk) {
        AtomicFile::writeAll(fd_, records + done, kChunk, at + static_cast<long long>(done), path_);
        done += kChunk;
    }
    if (bytes - done > (64u << 10)) {
        // a large piece is written as it stands, the end-of-file mark after it
        AtomicFile::writeAll(fd_, records + done, bytes - done, at + static_cast<long long>(done), path_);
        const char eof = kEndOfFile;
        AtomicFile::writeAll(fd_, &eof, 1, at + static_cast<long long>(bytes), path_);
    } else {
        // the last piece carries the end-of-file mark in the same write
        tail_.resize(bytes - done + 1);
        std::memcpy(tail_.data(), records + done, bytes - done);
        tail_.back() = kEndOfFile;
        AtomicFile::writeAll(fd_, tail_.data(), tail_.size(), at + static_cast<long long>(done), path_);
    }
    writeCountAndDate(n + count);
    undo.active = false;
    count_ = n + count;
    clearMark();
    return n;
}

void DbfFile::clearMark() noexcept
{
    try {
        const char clear = 0;
        AtomicFile::writeAll(fd_, &clear, 1, kTransactionByte, path_);
    } catch (const EngineError&) {
        // the count is written: the next holder finds nothing beyond it and clears the mark
    }
}

void DbfFile::beginChange()
{
    if (!writable_)
        throw EngineError(QStringLiteral(N_("the table is read-only")), path_);
    if (change_)
        throw EngineError(QStringLiteral(N_("a change of the table is already under way")), path_);
    holdHeader();
    try {
        statedCount(); // plays back what a killed writer left
        // a journal without the flag: a crash between the two
        recoverIfNeeded(true);
        auto c = std::make_unique<ChangeState>();
        c->oldCount = countUnderLock();
        c->oldHeader.resize(32);
        readExactly(fd_, c->oldHeader.data(), 32, 0, path_);
        change_ = std::move(c);
    } catch (...) {
        releaseHeader();
        throw;
    }
}

void DbfFile::flushRecordChanges()
{
    ChangeState& c = *change_;
    if (c.changed.empty())
        return;
    orderChanges();
    const auto length = static_cast<size_t>(header_.recordLength);
    auto position = [&](std::uint32_t n) { return header_.headerLength + static_cast<long long>(n) * header_.recordLength; };
    if (c.journal < 0) {
        // The mark first: a holder that finds it under the header lock plays
        // the journal back before it writes, so no holder writes into a table
        // whose journal may still undo records (a mark without a journal
        // only goes).
        const char on = 1;
        AtomicFile::writeAll(fd_, &on, 1, kTransactionByte, path_);
        c.flagged = true;
        const QString name = journalPath();
        c.journal = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (c.journal < 0)
            throw EngineError(QStringLiteral(N_("cannot create the journal: ")) + errnoText(), path_);
        std::vector<char> head(kJournalMagicRanges, kJournalMagicRanges + 8);
        putU32(head, static_cast<std::uint32_t>(header_.headerLength));
        putU32(head, static_cast<std::uint32_t>(header_.recordLength));
        putU32(head, c.oldCount);
        head.insert(head.end(), c.oldHeader.begin(), c.oldHeader.end());
        head[20 + kTransactionByte] = 0;
        putU64(head, hashWords(head.data(), head.size()));
        AtomicFile::writeAll(c.journal, head.data(), head.size(), 0, name);
        c.journalSize = static_cast<long long>(head.size());
    }
    // For each run of neighbouring records, their old bytes from the first
    // to the last that changes in any of them, in one entry. A record
    // changed again in a later flush is journaled again: played back last
    // entry first, each entry restores the bytes its flush overwrote.
    std::vector<char> entries;
    std::vector<char> old;
    const char* changedBytes = c.changedBytes.data();
    for (size_t i = 0; i < c.changed.size();) {
        const std::uint32_t first = c.changed[i];
        std::uint32_t count = 1;
        while (i + count < c.changed.size() && c.changed[i + count] == first + count && count < 4096)
            ++count;
        const char* fresh = changedBytes + i * length;
        const char* before = nullptr;
        if (c.originalsKnown) {
            before = c.originalBytes.data() + i * length;
        } else {
            old.resize(static_cast<size_t>(count) * length);
            readExactly(fd_, old.data(), old.size(), position(first), path_);
            before = old.data();
        }
        size_t lo = length, hi = 0;
        for (std::uint32_t r = 0; r < count; ++r) {
            const char* a = fresh + r * length;
            const char* b = before + r * length;
            // most records of a run change where the others did
            if (lo < hi && std::memcmp(a, b, lo) == 0 && std::memcmp(a + hi, b + hi, length - hi) == 0)
                continue;
            size_t j = 0;
            while (j < lo && a[j] == b[j])
                ++j;
            lo = std::min(lo, j);
            size_t k = length;
            while (k > hi && a[k - 1] == b[k - 1])
                --k;
            hi = std::max(hi, k);
        }
        if (lo < hi) {
            const size_t width = hi - lo;
            const size_t from = entries.size();
            putU32(entries, first);
            putU32(entries, count);
            putU32(entries, static_cast<std::uint32_t>(lo));
            putU32(entries, static_cast<std::uint32_t>(width));
            const size_t at = entries.size();
            entries.resize(at + static_cast<size_t>(count) * width);
            for (std::uint32_t r = 0; r < count; ++r)
                std::memcpy(entries.data() + at + r * width, before + r * length + lo, width);
            putU64(entries, hashWords(entries.data() + at, static_cast<size_t>(count) * width,
                                      hashWords(entries.data() + from, 16)));
        }
        i += count;
    }
    if (!entries.empty()) {
        AtomicFile::writeAll(c.journal, entries.data(), entries.size(), c.journalSize, journalPath());
        c.journalSize += static_cast<long long>(entries.size());
    }
    AtomicFile::syncFile(c.journal, journalPath());
    // The new bytes, neighbouring records in one write.
    constexpr size_t kWrite = 1u << 20;
    for (size_t i = 0; i < c.changed.size();) {
        const std::uint32_t first = c.changed[i];
        size_t count = 1;
        while (i + count < c.changed.size() && c.changed[i + count] == first + count && (count + 1) * length <= kWrite)
            ++count;
        AtomicFile::writeAll(fd_, changedBytes + i * length, count * length, position(first), path_);
        // the disk starts on them while the change goes on, so the flush at
        // its end has less to wait for (only a hint: that flush reports what fails)
        (void)::sync_file_range(fd_, position(first), static_cast<off_t>(count * length), SYNC_FILE_RANGE_WRITE);
        i += count;
    }
    c.changed.clear();
    c.changedBytes.clear();
    c.originalBytes.clear();
    c.originalsKnown = true;
    c.changedInOrder = true;
}

void DbfFile::orderChanges()
{
    ChangeState& c = *change_;
    if (c.changedInOrder)
        return;
    const auto length = static_cast<size_t>(header_.recordLength);
    std::vector<size_t> order(c.changed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c.changed[a] < c.changed[b]; });
    std::vector<std::uint32_t> numbers;
    std::vector<char> bytes;
    std::vector<char> originals;
    for (size_t k = 0; k < order.size(); ++k) {
        // of a record written more than once, its last bytes and the file's
        // bytes its first write found
        size_t firstWrite = k;
        while (k + 1 < order.size() && c.changed[order[k + 1]] == c.changed[order[k]])
            ++k;
        numbers.push_back(c.changed[order[k]]);
        const char* from = c.changedBytes.data() + order[k] * length;
        bytes.insert(bytes.end(), from, from + length);
        if (c.originalsKnown) {
            const char* was = c.originalBytes.data() + order[firstWrite] * length;
            originals.insert(originals.end(), was, was + length);
        }
    }
    c.changed.swap(numbers);
    c.changedBytes.swap(bytes);
    c.originalBytes.swap(originals);
    c.changedInOrder = true;
}

void DbfFile::flushAppends(bool last)
{
    ChangeState& c = *change_;
    if (last && c.appendedTotal > 0)
        c.appended.push_back(kEndOfFile);
    if (c.appended.empty())
        return;
    const long long at
        = header_.headerLength + static_cast<long long>(c.oldCount + c.appendedWritten) * header_.recordLength;
    markBeyondCount();
    const size_t piece = changeBufferBytes.load(std::memory_order_relaxed);
    for (size_t done = 0; done < c.appended.size(); done += piece)
        AtomicFile::writeAll(fd_, c.appended.data() + done, std::min(piece, c.appended.size() - done),
                             at + static_cast<long long>(done), path_);
    c.appendedWritten += static_cast<std::uint32_t>(c.appended.size() / static_cast<size_t>(header_.recordLength));
    c.appended.clear();
}

void DbfFile::commitChange()
{
    if (!change_)
        throw EngineError(QStringLiteral(N_("no change of the table is under way")), path_);
    ChangeState& c = *change_;
    try {
        if (!c.changed.empty())
            orderChanges();
        if (c.journal < 0 && c.changed.size() == 1 && c.appendedTotal == 0) {
            // one record and nothing else: written in one write as a single
            // post is, without a journal
            AtomicFile::writeAll(fd_, c.changedBytes.data(), c.changedBytes.size(),
                                 header_.headerLength + static_cast<long long>(c.changed.front()) * header_.recordLength,
                                 path_);
            c.changed.clear();
            c.changedBytes.clear();
            c.originalBytes.clear();
        }
        flushRecordChanges();
        flushAppends(true);
        // the count makes the appended records part of the table
        if (c.appendedTotal > 0 || writtenDate_ != todayKey())
            writeCountAndDate(c.oldCount + c.appendedTotal);
        if (c.journal >= 0) {
            AtomicFile::syncFile(fd_, path_);
            ::close(c.journal);
            c.journal = -1;
            if (::unlink(QFile::encodeName(journalPath()).constData()) != 0)
                throw EngineError(QStringLiteral(N_("cannot remove the journal: ")) + errnoText(), path_);
            AtomicFile::syncFolderOf(path_);
            // the change is made: a mark that cannot be cleared now is
            // cleared by the next holder, who finds no journal
            c.flagged = false;
            clearMark();
        } else if (c.flagged) {
            // appends only: the count took them in, the mark goes
            c.flagged = false;
            clearMark();
        }
    } catch (...) {
        abandonChange();
        throw;
    }
    count_ = c.oldCount + c.appendedTotal;
    change_.reset();
    releaseHeader();
}

void DbfFile::abandonChange() noexcept
{
    if (!change_)
        return;
    ChangeState& c = *change_;
    try {
        if (c.journal >= 0 || c.flagged) {
            if (c.journal >= 0)
                ::close(c.journal);
            c.journal = -1;
            change_.reset();
            recoverIfNeeded(true);
        } else if (c.appendedWritten > 0) {
            // appended pieces beyond a count that never moved
            const long long end = header_.headerLength + static_cast<long long>(c.oldCount) * header_.recordLength;
            AtomicFile::truncateFile(fd_, end + 1, path_);
            const char eof = kEndOfFile;
            AtomicFile::writeAll(fd_, &eof, 1, end, path_);
        }
    } catch (...) {
        // the journal stays; the next open or write plays it back
    }
    if (change_ && change_->journal >= 0)
        ::close(change_->journal);
    const std::uint32_t oldCount = change_ ? change_->oldCount : count_;
    change_.reset();
    count_ = std::min(count_, oldCount);
    releaseHeader();
}

void DbfFile::empty()
{
    if (mode_ != OpenMode::Exclusive)
        throw EngineError(QStringLiteral(N_("emptying a table needs it opened exclusively")), path_);
    if (change_)
        throw EngineError(QStringLiteral(N_("a table cannot be emptied within a change")), path_);
    HeaderHold hold(*this);
    writeCountAndDate(0);  // first the count, so a crash leaves no half-empty table visible
    const char eof = kEndOfFile;
    AtomicFile::writeAll(fd_, &eof, 1, header_.headerLength, path_);
    AtomicFile::truncateFile(fd_, header_.headerLength + 1, path_);
    count_ = 0;
}

void DbfFile::emptyByReplacing()
{
    replaceByCopy("emptying", [](int, long long&) { return std::uint32_t { 0 }; });
}

void DbfFile::truncate(std::uint32_t count)
{
    if (mode_ != OpenMode::Exclusive)
        throw EngineError(QStringLiteral(N_("truncating a table needs it opened exclusively")), path_);
    FileLock::HeaderLock lock(fd_);
    if (count >= header_.recordsPresent(fileSize()))
        return;
    writeCountAndDate(count); // first the count, as empty() does
    const long long end = header_.headerLength + static_cast<long long>(count) * header_.recordLength;
    const char eof = kEndOfFile;
    AtomicFile::writeAll(fd_, &eof, 1, end, path_);
    if (ftruncate(fd_, end + 1) != 0)
        throw EngineError(QStringLiteral(N_("cannot truncate: ")) + errnoText(), path_);
    count_ = count;
}

void DbfFile::pack()
{
    recordCount();
    replaceByCopy("packing", [this](int out, long long& at) {
        const auto length = static_cast<size_t>(header_.recordLength);
        const std::uint32_t batch = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((1u << 20) / length));
        std::vector<char> in(static_cast<size_t>(batch) * length);
        std::vector<char> kept;
        std::uint32_t live = 0;
        for (std::uint32_t first = 0; first < count_; first += batch) {
            const std::uint32_t got = readRecords(first, batch, in.data());
            kept.clear();
            for (std::uint32_t i = 0; i < got; ++i) {
                const char* rec = in.data() + static_cast<size_t>(i) * length;
                if (!isDeleted(rec)) {
                    kept.insert(kept.end(), rec, rec + length);
                    ++live;
                }
            }
            AtomicFile::writeAll(out, kept.data(), kept.size(), at, path_);
            at += static_cast<long long>(kept.size());
        }
        return live;
    });
}

void DbfFile::replaceByCopy(const char* doing, const std::function<std::uint32_t(int out, long long& at)>& writeRecords)
{
    if (mode_ != OpenMode::Exclusive)
        throw EngineError(QString::fromLatin1(doing) + QStringLiteral(" a table needs it opened exclusively"), path_);
    if (change_)
        throw EngineError(QString::fromLatin1(doing) + QStringLiteral(" a table within a change is not possible"), path_);
    QByteArray header(header_.headerLength, '\0');
    readExactly(fd_, header.data(), static_cast<size_t>(header_.headerLength), 0, path_);

    // The copy is written beside the table and locked before it takes the
    // table's place, so no other holder can slip in between.
    const QString temp = AtomicFile::besideName(path_);
    const QByteArray nativeTemp = QFile::encodeName(temp);
    const int out = ::open(nativeTemp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        throw EngineError(QStringLiteral(N_("cannot create a file beside it: ")) + errnoText(), path_);
    std::uint32_t records = 0;
    const int today = todayKey();
    try {
        if (!FileLock::tryLock(out, FileLock::kOpenLockOffset, FileLock::Kind::Exclusive))
            throw EngineError(QStringLiteral(N_("cannot lock the new copy")), path_);
        struct stat st {};
        if (fstat(fd_, &st) == 0) {
            // other users of a shared folder keep their access; where the
            // group or mode cannot be had, the copy has what the folder gives
            if (fchown(out, static_cast<uid_t>(-1), st.st_gid) != 0) {
            }
            if (fchmod(out, st.st_mode & 07777) != 0) {
            }
        }
        long long at = header_.headerLength;
        records = writeRecords(out, at);
        const char eof = kEndOfFile;
        AtomicFile::writeAll(out, &eof, 1, at, path_);
        auto* b = reinterpret_cast<unsigned char*>(header.data());
        b[1] = static_cast<unsigned char>(today / 10000 - 1900);
        b[2] = static_cast<unsigned char>(today / 100 % 100);
        b[3] = static_cast<unsigned char>(today % 100);
        for (int i = 0; i < 4; ++i)
            b[4 + i] = static_cast<unsigned char>(records >> (8 * i) & 0xFF);
        AtomicFile::writeAll(out, header.constData(), static_cast<size_t>(header.size()), 0, path_);
        AtomicFile::syncFile(out, path_);
        AtomicFile::commit(temp, path_);
    } catch (...) {
        ::close(out);
        ::unlink(nativeTemp.constData());
        throw;
    }
    FileLock::unregisterExclusive(fd_);
    const int old = fd_;
    fd_ = out;
    FileLock::registerExclusive(fd_);
    header_.recordCount = records;
    count_ = records;
    writtenDate_ = today;
    // the last close of the replaced file frees its blocks: not on the caller's time
    try {
        std::thread([old] { ::close(old); }).detach();
    } catch (const std::system_error&) {
        ::close(old); // no thread to spare: the table is in place all the same
    }
}

void DbfFile::blankRecord(char* buf) const
{
    std::memset(buf, ' ', static_cast<size_t>(header_.recordLength));
}

Value DbfFile::value(const char* record, int field) const
{
    return FieldCodec::decode(header_.fields[static_cast<size_t>(field)], record, *codePage_);
}

void DbfFile::setValue(char* record, int field, const Value& v) const
{
    FieldCodec::encode(header_.fields[static_cast<size_t>(field)], v, record, *codePage_, path_);
}

void DbfFile::sync()
{
    AtomicFile::syncFile(fd_, path_);
}

void DbfFile::startWriteback()
{
    // only a hint: sync() reports what fails
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void DbfFile::create(const QString& requested, const FieldList& fields, int codePage)
{
    if (!CodePage::byNumber(codePage))
        throw EngineError(QStringLiteral("code page %1 is not supported").arg(codePage), requested);
    const QString path = FolderPath::resolve(requested);
    QByteArray bytes = DbfHeader::build(fields, CodePage::languageDriverFor(codePage));
    // A layout the header cannot hold (an N field over 255 wide, a date not 8
    // long, a memo without a memo file) would be written as a table nobody can
    // open: refuse it before the file exists.
    DbfHeader::parse(bytes, bytes.size(), path);
    bytes.append(kEndOfFile);
    AtomicFile::writeBytes(path, bytes);
}

bool DbfFile::tryLockRecord(std::uint32_t n)
{
    return FileLock::tryLock(fd_, FileLock::kRecordLockBase + n, FileLock::Kind::Exclusive);
}

void DbfFile::unlockRecord(std::uint32_t n)
{
    FileLock::unlock(fd_, FileLock::kRecordLockBase + n);
}

} // namespace kyo::engine
