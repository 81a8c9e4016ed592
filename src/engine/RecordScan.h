#pragma once

#include "DbfFile.h"
#include "EngineError.h"
#include "Value.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kyo::engine {

// The number of the field called name; an EngineError naming the table and
// the field when the table has none.
int requireField(const DbfFile& file, QStringView name);

// One record as its table lays it out, read-only: its bytes, its number and
// its fields decoded by index or by name. Reading is forgiving, as decoding
// is: an unreadable number or date is null (0, an invalid date).
class RecordView {
public:
    RecordView(const DbfFile& file, const char* bytes, std::uint32_t number = 0)
        : file_(&file), bytes_(bytes), number_(number)
    {
    }

    const DbfFile& file() const { return *file_; }
    const char* data() const { return bytes_; }
    // The 0-based record number in the table.
    std::uint32_t recordNumber() const { return number_; }
    bool isDeleted() const { return engine::isDeleted(bytes_); }

    Value value(int field) const { return file_->value(bytes_, field); }
    Value value(QStringView name) const { return value(requireField(*file_, name)); }
    // Character fields without their trailing blanks.
    QString text(int field) const { return value(field).toString(); }
    QString text(QStringView name) const { return value(name).toString(); }
    // Text without blanks at either end, as codes are compared.
    QString trimmed(int field) const { return text(field).trimmed(); }
    QString trimmed(QStringView name) const { return text(name).trimmed(); }
    double number(int field) const { return value(field).toDouble(); }
    double number(QStringView name) const { return value(name).toDouble(); }
    std::int64_t integer(int field) const { return value(field).toInt(); }
    std::int64_t integer(QStringView name) const { return value(name).toInt(); }
    QDate date(int field) const { return value(field).toDate(); }
    QDate date(QStringView name) const { return value(name).toDate(); }
    bool flag(int field) const { return value(field).toBool(); }
    bool flag(QStringView name) const { return value(name).toBool(); }
    // The stored bytes of a field, in the table's code page.
    QByteArrayView raw(int field) const
    {
        const FieldDef& f = file_->fields()[static_cast<size_t>(field)];
        return QByteArrayView(bytes_ + f.offset, f.length);
    }

protected:
    void point(const char* bytes, std::uint32_t number)
    {
        bytes_ = bytes;
        number_ = number;
    }

private:
    const DbfFile* file_;
    const char* bytes_;
    std::uint32_t number_;
};

// The records of a table in stored order (or backwards), read in blocks of
// about 256 KB: the way every reader of raw records outside the table
// objects and the SQL layer goes through a table. Deleted records are
// skipped unless every record is asked for. The scan reads the records the
// table holds when it starts (or the range it is given); what other holders
// append meanwhile is not part of it. A range within the records the file
// has counted already reads no header, so threads may scan parts of one
// file side by side. A whole table, or a backward scan, starts with a small
// block and doubles it each time, so a scan that stops early (the last live
// record, a lookup) reads little; a forward range is read in whole blocks.
//
//   for (const RecordView& r : RecordScan(file)) ... r.text(code) ...
//
// Each record's bytes stay valid until the scan moves on; eight readable
// bytes follow the last record of a block, so a reader may load eight bytes
// at a time at any field's start.
class RecordScan {
public:
    enum class Order { Forward, Backward };
    enum class Records { Live, All };
    static constexpr std::uint32_t kWholeTable = UINT32_MAX;

    // The records [first, end) of file; end beyond the count means up to
    // the count. file must outlive the scan.
    explicit RecordScan(DbfFile& file, std::uint32_t first = 0, std::uint32_t end = kWholeTable,
        Order order = Order::Forward, Records records = Records::Live);
    // A scan of its own handle on the table at path.
    static RecordScan open(const QString& path, OpenMode mode = OpenMode::Shared);

    RecordScan(RecordScan&&) noexcept;
    RecordScan& operator=(RecordScan&&) = delete;
    RecordScan(const RecordScan&) = delete;
    RecordScan& operator=(const RecordScan&) = delete;
    ~RecordScan();

    DbfFile& file() { return *file_; }
    const DbfFile& file() const { return *file_; }
    // The field called name (requireField).
    int field(QStringView name) const { return requireField(*file_, name); }

    // Moves to the next record of the scan; false when there is none.
    bool next()
    {
        for (;;) {
            if (left_ == 0 && !refill())
                return false;
            --left_;
            const char* bytes = at_;
            const std::uint32_t number = atNumber_;
            at_ += step_;
            atNumber_ += numberStep_;
            if (!engine::isDeleted(bytes) || all_) {
                current_.show(bytes, number);
                return true;
            }
        }
    }
    // The record next() moved to.
    const RecordView& record() const { return current_; }

    class Iterator {
    public:
        explicit Iterator(RecordScan* scan) : scan_(scan) {}
        const RecordView& operator*() const { return scan_->record(); }
        const RecordView* operator->() const { return &scan_->record(); }
        Iterator& operator++()
        {
            if (!scan_->next())
                scan_ = nullptr;
            return *this;
        }
        bool operator==(const Iterator& other) const { return scan_ == other.scan_; }

    private:
        RecordScan* scan_;
    };
    Iterator begin()
    {
        Iterator it(this);
        return ++it;
    }
    Iterator end() { return Iterator(nullptr); }

private:
    class Current : public RecordView {
    public:
        using RecordView::RecordView;
        void show(const char* bytes, std::uint32_t number) { point(bytes, number); }
    };
    bool refill();

    std::unique_ptr<DbfFile> owned_;
    DbfFile* file_;
    Order order_;
    bool all_;
    size_t length_;
    std::ptrdiff_t step_;  // from one record's bytes to the next one's
    std::uint32_t numberStep_;  // 1, or backwards -1 (wrapping)
    std::uint32_t next_;  // forward: the first record not read yet; backward: one past the last not read
    std::uint32_t stop_;  // forward: the end; backward: the first record
    std::uint32_t blockRecords_;
    std::uint32_t maxBlockRecords_;
    std::vector<char> block_;
    const char* at_ = nullptr;
    std::uint32_t atNumber_ = 0;
    std::uint32_t left_ = 0;
    Current current_;
};

// One record read by its number and written back: fields are set on a copy,
// and writing it writes only the bytes that differ from the record as read
// (DbfFile::writeRecord), so bytes KYO does not understand survive.
class StoredRecord : public RecordView {
public:
    explicit StoredRecord(DbfFile& file);
    StoredRecord(const StoredRecord&) = delete;
    StoredRecord& operator=(const StoredRecord&) = delete;

    // Reads record n (an EngineError beyond the count); the copy starts as it.
    StoredRecord& read(std::uint32_t n);
    // Takes the bytes of a record read otherwise (a scan's) as record n.
    StoredRecord& take(const RecordView& record);
    // The record as read, not as changed since.
    RecordView original() const { return RecordView(*writable_, original_.data(), recordNumber()); }
    void set(int field, const Value& value) { writable_->setValue(record_.data(), field, value); }
    void set(QStringView name, const Value& value) { set(requireField(*writable_, name), value); }
    bool changed() const { return record_ != original_; }
    // Writes what changed, when anything did; what is written counts as read.
    void write();

private:
    DbfFile* writable_;
    std::vector<char> record_;
    std::vector<char> original_;
};

// A record being filled for an append: blank at first, then set field by
// field. Valid until the next add() or flush() of its appender.
class NewRecord {
public:
    NewRecord(const DbfFile& file, char* bytes) : file_(&file), bytes_(bytes) {}
    char* data() const { return bytes_; }
    NewRecord& set(int field, const Value& value)
    {
        file_->setValue(bytes_, field, value);
        return *this;
    }
    NewRecord& set(QStringView name, const Value& value) { return set(requireField(*file_, name), value); }
    RecordView view() const { return RecordView(*file_, bytes_); }

private:
    const DbfFile* file_;
    char* bytes_;
};

// Appends records in blocks of about 1 MB, one DbfFile::append each, so a
// table of a million records takes a few hundred writes, and another holder
// sees every block whole or not at all. What was added since the last
// flush() is written by the next one, or when the appender ends normally;
// an appender ended by an exception writes nothing more, so a record whose
// filling failed half-way never reaches the table (a caller that goes on
// after such a failure discards what it added).
class RecordAppender {
public:
    explicit RecordAppender(DbfFile& file, std::uint32_t blockRecords = 0);
    ~RecordAppender() noexcept(false);
    RecordAppender(const RecordAppender&) = delete;
    RecordAppender& operator=(const RecordAppender&) = delete;

    DbfFile& file() { return file_; }
    // A blank record at the end of the block.
    NewRecord add();
    // A copy of finished bytes (a whole record of this table's layout),
    // appended live whatever its deleted flag said.
    NewRecord add(const char* record);
    // Writes the records added so far.
    void flush();
    // Drops the records added since the last flush, so nothing more is written.
    void discard() { pending_ = 0; }
    std::uint32_t pending() const { return pending_; }
    // Record i of those added since the last flush, still to be changed.
    char* pendingRecord(std::uint32_t i) { return block_.data() + static_cast<size_t>(i) * length_; }
    // Records this appender wrote so far.
    std::uint32_t appended() const { return appended_; }

private:
    char* slot();

    DbfFile& file_;
    size_t length_;
    std::uint32_t blockRecords_;
    std::uint32_t pending_ = 0;
    std::uint32_t appended_ = 0;
    int exceptions_;  // unwinding when it was made
    std::vector<char> block_;
};

} // namespace kyo::engine
