#include "RecordScan.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace kyo::engine {

namespace {
constexpr size_t kScanBlockBytes = 256 * 1024;
constexpr size_t kAppendBlockBytes = 1024 * 1024;
constexpr std::uint32_t kFirstBlockRecords = 16;
constexpr size_t kSlack = 8;  // readable bytes beyond a block's last record
} // namespace

int requireField(const DbfFile& file, QStringView name)
{
    const int index = file.fieldIndex(name);
    if (index < 0)
        throw EngineError(QStringLiteral(N_("the table has no field ")) + name, file.path());
    return index;
}

// ---- RecordScan

RecordScan::RecordScan(DbfFile& file, std::uint32_t first, std::uint32_t end, Order order, Records records)
    : file_(&file)
    , order_(order)
    , all_(records == Records::All)
    , length_(static_cast<size_t>(file.recordLength()))
    , step_(order == Order::Forward ? static_cast<std::ptrdiff_t>(length_) : -static_cast<std::ptrdiff_t>(length_))
    , numberStep_(order == Order::Forward ? 1u : UINT32_MAX)
    , current_(file, nullptr)
{
    // within the records counted already no header read is needed, so
    // threads may scan parts of one file side by side
    const bool whole = end == kWholeTable;
    if (end > file.knownRecordCount())
        end = std::min(end, file.recordCount());
    first = std::min(first, end);
    next_ = order == Order::Forward ? first : end;
    stop_ = order == Order::Forward ? end : first;
    maxBlockRecords_ = static_cast<std::uint32_t>(std::max<size_t>(1, kScanBlockBytes / std::max<size_t>(1, length_)));
    // a part of the table asked for is read whole; a scan that may stop
    // early starts small
    blockRecords_ = order == Order::Forward && !whole ? maxBlockRecords_ : std::min(kFirstBlockRecords, maxBlockRecords_);
}

RecordScan RecordScan::open(const QString& path, OpenMode mode)
{
    std::unique_ptr<DbfFile> file = DbfFile::open(path, mode);
    RecordScan scan(*file);
    scan.owned_ = std::move(file);
    return scan;
}

RecordScan::RecordScan(RecordScan&&) noexcept = default;
RecordScan::~RecordScan() = default;

bool RecordScan::refill()
{
    const std::uint32_t wanted = std::min(blockRecords_, order_ == Order::Forward ? stop_ - next_ : next_ - stop_);
    if (wanted == 0)
        return false;
    const size_t bytes = static_cast<size_t>(wanted) * length_ + kSlack;
    if (block_.size() < bytes)
        block_.resize(bytes);
    const std::uint32_t first = order_ == Order::Forward ? next_ : next_ - wanted;
    const std::uint32_t got = file_->readRecords(first, wanted, block_.data());
    if (got == 0) {
        next_ = stop_;  // the table is shorter than when the scan began
        return false;
    }
    std::memset(block_.data() + static_cast<size_t>(got) * length_, ' ', kSlack);
    if (order_ == Order::Forward) {
        at_ = block_.data();
        atNumber_ = first;
        next_ = first + got;
    } else {
        at_ = block_.data() + static_cast<size_t>(got - 1) * length_;
        atNumber_ = first + got - 1;
        next_ = first;
    }
    left_ = got;
    blockRecords_ = std::min(blockRecords_ * 2, maxBlockRecords_);
    return true;
}

// ---- StoredRecord

StoredRecord::StoredRecord(DbfFile& file)
    : RecordView(file, nullptr)
    , writable_(&file)
    , record_(static_cast<size_t>(file.recordLength()), ' ')
    , original_(record_)
{
    point(record_.data(), 0);
}

StoredRecord& StoredRecord::read(std::uint32_t n)
{
    writable_->readRecord(n, original_.data());
    record_ = original_;
    point(record_.data(), n);
    return *this;
}

StoredRecord& StoredRecord::take(const RecordView& record)
{
    std::memcpy(original_.data(), record.data(), original_.size());
    record_ = original_;
    point(record_.data(), record.recordNumber());
    return *this;
}

void StoredRecord::write()
{
    if (!changed())
        return;
    writable_->writeRecord(recordNumber(), record_.data(), original_.data());
    original_ = record_;
}

// ---- RecordAppender

RecordAppender::RecordAppender(DbfFile& file, std::uint32_t blockRecords)
    : file_(file)
    , length_(static_cast<size_t>(file.recordLength()))
    , blockRecords_(blockRecords > 0
              ? blockRecords
              : static_cast<std::uint32_t>(std::max<size_t>(1, kAppendBlockBytes / std::max<size_t>(1, length_))))
    , exceptions_(std::uncaught_exceptions())
{
}

RecordAppender::~RecordAppender() noexcept(false)
{
    // an appender that is unwinding an error writes nothing more
    if (std::uncaught_exceptions() <= exceptions_)
        flush();
}

char* RecordAppender::slot()
{
    if (pending_ == blockRecords_)
        flush();
    const size_t end = static_cast<size_t>(pending_ + 1) * length_;
    if (block_.size() < end)
        block_.resize(std::max(end, std::min(block_.size() * 2, static_cast<size_t>(blockRecords_) * length_)));
    return block_.data() + static_cast<size_t>(pending_) * length_;
}

NewRecord RecordAppender::add()
{
    char* record = slot();
    file_.blankRecord(record);
    ++pending_;
    return NewRecord(file_, record);
}

NewRecord RecordAppender::add(const char* bytes)
{
    char* record = slot();
    std::memcpy(record, bytes, length_);
    record[0] = ' ';
    ++pending_;
    return NewRecord(file_, record);
}

void RecordAppender::flush()
{
    if (pending_ == 0)
        return;
    const std::uint32_t count = pending_;
    pending_ = 0;
    file_.append(block_.data(), count);
    appended_ += count;
}

} // namespace kyo::engine
