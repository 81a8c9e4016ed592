#include "DbfFile.h"

#include "AtomicFile.h"
#include "EngineError.h"
#include "FieldCodec.h"
#include "FileLock.h"
#include "FolderPath.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyo::engine {

namespace {

constexpr char kEndOfFile = 0x1A;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

void readExactly(int fd, char* buf, size_t size, long long offset, const QString& file)
{
    while (size > 0) {
        const ssize_t n = pread(fd, buf, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EngineError(QStringLiteral("read failed: ") + errnoText(), file);
        }
        if (n == 0)
            throw EngineError(QStringLiteral("unexpected end of file"), file);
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
        throw EngineError(errno == ENOENT ? QStringLiteral("the table does not exist")
                                          : QStringLiteral("cannot open: ") + errnoText(),
                          path);
    struct stat st {};
    if (fstat(f->fd_, &st) != 0 || !S_ISREG(st.st_mode))
        throw EngineError(QStringLiteral("not a regular file"), path);

    const bool borrow = mode == OpenMode::SqlShared && FileLock::heldExclusiveInProcess(f->fd_);
    if (!borrow) {
        const auto kind = mode == OpenMode::Exclusive ? FileLock::Kind::Exclusive : FileLock::Kind::Shared;
        if (!FileLock::tryLock(f->fd_, FileLock::kOpenLockOffset, kind))
            throw EngineError(mode == OpenMode::Exclusive
                                  ? QStringLiteral("the table is in use by another user")
                                  : QStringLiteral("the table is opened exclusively by another user"),
                              path);
        f->lockedOpen_ = true;
    }
    f->readHeader();
    if (mode == OpenMode::Exclusive) {
        FileLock::registerExclusive(f->fd_);
        f->registeredExclusive_ = true;
        if (f->writable_)
            f->repairCount();
    }
    return f;
}

DbfFile::~DbfFile()
{
    if (fd_ < 0)
        return;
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
        throw EngineError(QStringLiteral("the table's code page %1 is not supported").arg(number), path_);
    count_ = std::min(header_.recordCount, header_.recordsPresent(size));
}

long long DbfFile::fileSize() const
{
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        throw EngineError(QStringLiteral("cannot read the file size: ") + errnoText(), path_);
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

void DbfFile::writeRecord(std::uint32_t n, const char* record, const char* original)
{
    if (!writable_)
        throw EngineError(QStringLiteral("the table is read-only"), path_);
    const long long base = header_.headerLength + static_cast<long long>(n) * header_.recordLength;
    const int length = header_.recordLength;
    FileLock::HeaderLock lock(fd_);
    if (n >= recordCount())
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
    if (writtenDate_ != todayKey())
        writeCountAndDate(header_.recordCount);
}

void DbfFile::repairCount()
{
    // A crash between a record write and the header write leaves whole
    // records the header does not count; take them back when they look like
    // records (a valid deleted flag).
    FileLock::HeaderLock lock(fd_);
    unsigned char b[4];
    readExactly(fd_, reinterpret_cast<char*>(b), 4, 4, path_);
    const std::uint32_t stated = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
        | std::uint32_t(b[3]) << 24;
    const std::uint32_t present = header_.recordsPresent(fileSize());
    std::uint32_t n = stated;
    while (n < present) {
        char flag;
        readExactly(fd_, &flag, 1, header_.headerLength + static_cast<long long>(n) * header_.recordLength, path_);
        if (flag != ' ' && flag != '*')
            break;
        ++n;
    }
    if (n != stated) {
        const char eof = kEndOfFile;
        AtomicFile::writeAll(fd_, &eof, 1, header_.headerLength + static_cast<long long>(n) * header_.recordLength,
                             path_);
        writeCountAndDate(n);
    }
    count_ = std::min(n, present);
}

std::uint32_t DbfFile::append(const char* records, std::uint32_t count)
{
    if (!writable_)
        throw EngineError(QStringLiteral("the table is read-only"), path_);
    if (count == 0)
        return count_;
    FileLock::HeaderLock lock(fd_);
    return appendLocked(records, count, nullptr);
}

std::uint32_t DbfFile::appendCompleted(char* record, const AppendCompletion& complete)
{
    if (!writable_)
        throw EngineError(QStringLiteral("the table is read-only"), path_);
    FileLock::HeaderLock lock(fd_);
    const std::function<void(std::uint32_t)> finish = [&](std::uint32_t existing) { complete(record, existing); };
    return appendLocked(record, 1, &finish);
}

std::uint32_t DbfFile::appendLocked(
    const char* records, std::uint32_t count, const std::function<void(std::uint32_t existing)>* beforeWrite)
{
    unsigned char b[4];
    readExactly(fd_, reinterpret_cast<char*>(b), 4, 4, path_);
    const std::uint32_t stated = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16
        | std::uint32_t(b[3]) << 24;
    const std::uint32_t present = header_.recordsPresent(fileSize());
    // Count from the file: whole records beyond the stated count with a valid
    // deleted flag are records whose header write a crash prevented.
    std::uint32_t n = std::min(stated, present);
    while (n < present) {
        char flag;
        readExactly(fd_, &flag, 1, header_.headerLength + static_cast<long long>(n) * header_.recordLength, path_);
        if (flag != ' ' && flag != '*')
            break;
        ++n;
    }
    if (static_cast<unsigned long long>(n) + count > 0xFFFFFFFFull)
        throw EngineError(QStringLiteral("the table is full"), path_);
    if (beforeWrite) {
        count_ = n; // every record counted is readable while the callback looks
        (*beforeWrite)(n);
    }
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(header_.recordLength);
    const long long at = header_.headerLength + static_cast<long long>(n) * header_.recordLength;
    constexpr size_t kChunk = 4 << 20;
    size_t done = 0;
    while (bytes - done > kChunk) {
        AtomicFile::writeAll(fd_, records + done, kChunk, at + static_cast<long long>(done), path_);
        done += kChunk;
    }
    // The last piece carries the end-of-file mark in the same write.
    tail_.resize(bytes - done + 1);
    std::memcpy(tail_.data(), records + done, bytes - done);
    tail_.back() = kEndOfFile;
    AtomicFile::writeAll(fd_, tail_.data(), tail_.size(), at + static_cast<long long>(done), path_);
    writeCountAndDate(n + count);
    count_ = n + count;
    return n;
}

void DbfFile::empty()
{
    if (mode_ != OpenMode::Exclusive)
        throw EngineError(QStringLiteral("emptying a table needs it opened exclusively"), path_);
    FileLock::HeaderLock lock(fd_);
    writeCountAndDate(0);  // first the count, so a crash leaves no half-empty table visible
    const char eof = kEndOfFile;
    AtomicFile::writeAll(fd_, &eof, 1, header_.headerLength, path_);
    if (ftruncate(fd_, header_.headerLength + 1) != 0)
        throw EngineError(QStringLiteral("cannot truncate: ") + errnoText(), path_);
    count_ = 0;
}

void DbfFile::truncate(std::uint32_t count)
{
    if (mode_ != OpenMode::Exclusive)
        throw EngineError(QStringLiteral("truncating a table needs it opened exclusively"), path_);
    FileLock::HeaderLock lock(fd_);
    if (count >= header_.recordsPresent(fileSize()))
        return;
    writeCountAndDate(count); // first the count, as empty() does
    const long long end = header_.headerLength + static_cast<long long>(count) * header_.recordLength;
    const char eof = kEndOfFile;
    AtomicFile::writeAll(fd_, &eof, 1, end, path_);
    if (ftruncate(fd_, end + 1) != 0)
        throw EngineError(QStringLiteral("cannot truncate: ") + errnoText(), path_);
    count_ = count;
}

void DbfFile::pack()
{
    if (mode_ != OpenMode::Exclusive)
        throw EngineError(QStringLiteral("packing a table needs it opened exclusively"), path_);
    recordCount();
    QByteArray header(header_.headerLength, '\0');
    readExactly(fd_, header.data(), static_cast<size_t>(header_.headerLength), 0, path_);

    // The packed copy is written beside the table and locked before it takes
    // the table's place, so no other holder can slip in between.
    const QString temp = AtomicFile::besideName(path_);
    const QByteArray nativeTemp = QFile::encodeName(temp);
    const int out = ::open(nativeTemp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        throw EngineError(QStringLiteral("cannot create a file beside it: ") + errnoText(), path_);
    try {
        if (!FileLock::tryLock(out, FileLock::kOpenLockOffset, FileLock::Kind::Exclusive))
            throw EngineError(QStringLiteral("cannot lock the packed copy"), path_);
        const std::uint32_t batch = std::max<std::uint32_t>(1, (1u << 20) / static_cast<std::uint32_t>(header_.recordLength));
        std::vector<char> in(static_cast<size_t>(batch) * static_cast<size_t>(header_.recordLength));
        std::vector<char> kept;
        long long at = header_.headerLength;
        std::uint32_t live = 0;
        for (std::uint32_t first = 0; first < count_; first += batch) {
            const std::uint32_t got = readRecords(first, batch, in.data());
            kept.clear();
            for (std::uint32_t i = 0; i < got; ++i) {
                const char* rec = in.data() + static_cast<size_t>(i) * static_cast<size_t>(header_.recordLength);
                if (*rec != '*') {
                    kept.insert(kept.end(), rec, rec + header_.recordLength);
                    ++live;
                }
            }
            AtomicFile::writeAll(out, kept.data(), kept.size(), at, path_);
            at += static_cast<long long>(kept.size());
        }
        const char eof = kEndOfFile;
        AtomicFile::writeAll(out, &eof, 1, at, path_);
        auto* b = reinterpret_cast<unsigned char*>(header.data());
        const int today = todayKey();
        b[1] = static_cast<unsigned char>(today / 10000 - 1900);
        b[2] = static_cast<unsigned char>(today / 100 % 100);
        b[3] = static_cast<unsigned char>(today % 100);
        for (int i = 0; i < 4; ++i)
            b[4 + i] = static_cast<unsigned char>(live >> (8 * i) & 0xFF);
        AtomicFile::writeAll(out, header.constData(), static_cast<size_t>(header.size()), 0, path_);
        if (fsync(out) != 0)
            throw EngineError(QStringLiteral("cannot flush: ") + errnoText(), path_);
        AtomicFile::commit(temp, path_);
        FileLock::unregisterExclusive(fd_);
        ::close(fd_);
        fd_ = out;
        FileLock::registerExclusive(fd_);
        header_.recordCount = live;
        count_ = live;
        writtenDate_ = today;
    } catch (...) {
        if (fd_ != out) {
            ::close(out);
            ::unlink(nativeTemp.constData());
        }
        throw;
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
    fsync(fd_);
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

} // namespace kyo::engine
