#pragma once

#include <sys/types.h>

#include "CodePage.h"
#include "DbfHeader.h"
#include "Value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kyo::engine {

enum class OpenMode {
    Shared,     // other holders may open it shared too
    Exclusive,  // fails at once while any other holder has it open
    // Shared, unless this process itself holds the file exclusively through
    // a table object; the SQL layer opens with it so statements run on the
    // tables a window of this process has opened exclusively.
    SqlShared,
};

// One open dBase file: the header, raw records by number, and the writes
// that keep the file readable by any other dBase reader at every moment.
// Record numbers are 0-based here. Every method is safe to call from any
// thread, one thread at a time.
class DbfFile {
public:
    static std::unique_ptr<DbfFile> open(const QString& path, OpenMode mode = OpenMode::Shared);
    // Writes a new, empty dBase III+ table at path, replacing any file of
    // that name in one step. codePage must be one of CodePage::byNumber.
    static void create(const QString& path, const FieldList& fields, int codePage = 1252);

    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    const QString& path() const { return path_; }
    bool isExclusive() const { return mode_ == OpenMode::Exclusive; }
    bool isWritable() const { return writable_; }
    std::uint8_t version() const { return header_.version; }
    std::uint8_t languageDriver() const { return header_.languageDriver; }
    const CodePage& codePage() const { return *codePage_; }
    const FieldList& fields() const { return header_.fields; }
    int fieldCount() const { return static_cast<int>(header_.fields.size()); }
    int fieldIndex(QStringView name) const;  // -1 when there is none
    int headerLength() const { return header_.headerLength; }
    int recordLength() const { return header_.recordLength; }

    // Records readable now: the smaller of the header's count and the whole
    // records present. Re-reads the header, so appends of other holders show.
    std::uint32_t recordCount();
    // The count as last read, without touching the file.
    std::uint32_t knownRecordCount() const { return count_; }

    // Reads record n into buf (recordLength bytes). Throws for a record
    // beyond the readable count.
    void readRecord(std::uint32_t n, char* buf);
    // Reads up to count records from first; returns how many were read.
    std::uint32_t readRecords(std::uint32_t first, std::uint32_t count, char* buf);

    // Writes record n: only the bytes that differ from original (which must
    // be the record as it was read), so bytes KYO does not understand
    // survive. original may be null to write the whole record.
    void writeRecord(std::uint32_t n, const char* record, const char* original);
    // The same where onDisk holds the record's bytes in the file now (read
    // under the change's header lock, by a scan of the change's own
    // statement): a change journals them as they are instead of reading the
    // record back before it writes.
    void changeRecord(std::uint32_t n, const char* record, const char* onDisk);
    // Appends records under the header lock, counting from the file itself so
    // that appends of two holders never overwrite each other. Returns the
    // number of the first appended record.
    std::uint32_t append(const char* records, std::uint32_t count = 1);
    // Appends one record that is finished while the header lock is held:
    // complete(record, existing) runs under the lock, existing being the
    // number of records the file holds at that moment (each readable with
    // readRecord), so a value that must follow the last record, such as a
    // running number, is never given to two holders. When complete throws,
    // nothing is written. Returns the record's number.
    using AppendCompletion = std::function<void(char* record, std::uint32_t existing)>;
    std::uint32_t appendCompleted(char* record, const AppendCompletion& complete);

    // Exclusive opens only.
    void empty();
    // The same by putting an empty copy in the table's place (written beside
    // it, locked, flushed and renamed over it, mode and group kept): the old
    // records are let go by a background thread, so a large table empties as
    // fast as a small one. Either the whole table or the empty one is there.
    void emptyByReplacing();
    // Drops every record from number count on (an undone append).
    void truncate(std::uint32_t count);
    void pack();

    // A record of blanks (the deleted flag clear).
    void blankRecord(char* buf) const;
    Value value(const char* record, int field) const;
    void setValue(char* record, int field, const Value& value) const;

    // Flushes the file to disk; a failure is an EngineError.
    void sync();
    // Starts writing what was written so far to disk without waiting for it,
    // so a long series of writes and the sync() after it overlap.
    void startWriteback();

    // Makes every write from here to commitChange one all-or-nothing change,
    // under an error and under a kill: the header lock is held throughout,
    // appended records count only from the commit, and before the first
    // existing record changes a journal beside the table (path + "-journal")
    // holds the old header and the old bytes of every record about to
    // change, flushed to disk. abandonChange, and after a kill the next
    // open or write of any holder, play the journal back. A change that only
    // appends, or changes one record, needs no journal.
    void beginChange();
    void commitChange();
    void abandonChange() noexcept;
    bool inChange() const { return change_ != nullptr; }
    QString journalPath() const { return path_ + QStringLiteral("-journal"); }
    // Bytes a change keeps in memory before it writes (tests make it small).
    static void setChangeBufferBytes(size_t bytes);

    // A change for the span of a scope: abandoned unless committed.
    class Change {
    public:
        explicit Change(DbfFile& file) : file_(file) { file_.beginChange(); }
        ~Change() { if (!done_) file_.abandonChange(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        void commit() { file_.commitChange(); done_ = true; }

    private:
        DbfFile& file_;
        bool done_ = false;
    };

    // Holds the header lock shared until the file closes, so the reading of
    // one statement sees the table before another holder's change or after
    // it, never in between: waits at most waitMs for a change of another
    // holder to end (an EngineError of kind Locked when it does not), and
    // not at all for a change of this process. Reads the header again.
    void holdForReading(int waitMs);
    // Ends that hold (closing the file ends it too).
    void endReading() noexcept;

    // The edit lock of record n (FileLock::kRecordLockBase + n): held by at
    // most one handle, in this process or another, and dropped when the file
    // closes. false when another holder has it.
    bool tryLockRecord(std::uint32_t n);
    void unlockRecord(std::uint32_t n);

private:
    struct ChangeState;
    DbfFile() = default;
    void readHeader();
    void writeCountAndDate(std::uint32_t count);
    // Puts a copy in the table's place: its header with the count that
    // writeRecords returns and today's date, the records writeRecords
    // writes from at on (moving at past them), the end mark. Written beside
    // the table, locked, flushed, with the table's group and mode, renamed
    // over it; the old file is let go off the caller's time. doing names the
    // operation in the error of a table not held exclusively.
    void replaceByCopy(const char* doing, const std::function<std::uint32_t(int out, long long& at)>& writeRecords);
    // The header lock, held once however often it is asked for.
    void holdHeader();
    void releaseHeader() noexcept;
    class HeaderHold;
    // The record count under the header lock, after playing back a journal
    // a killed writer left.
    std::uint32_t countUnderLock();
    std::uint32_t statedCount();
    // Plays back a journal a killed writer left, when the transaction byte
    // or the journal file says there is one; locked: the header lock is
    // held already (else it is tried, and a live writer's change is left
    // alone). True when there was one.
    bool recoverIfNeeded(bool locked);
    void playBack(int journal);
    // Cuts the file back to the header's count and writes the end mark
    // after it: what a writer that died while appending left.
    void cutToStatedCount();
    // Sets the transaction byte before bytes are written beyond the count
    // (once a change); clearMark clears it once the count is written.
    void markBeyondCount();
    void clearMark() noexcept;
    void putRecord(std::uint32_t n, const char* record, const char* original, const char* onDisk);
    void flushRecordChanges();
    // The changed records in record order, each once with its last bytes.
    void orderChanges();
    void flushAppends(bool last);
    void writeDate();
    // The append itself, with the header lock held by the caller.
    // beforeWrite, when given, hears the count of records present just
    // before the records are written.
    std::uint32_t appendLocked(
        const char* records, std::uint32_t count, const std::function<void(std::uint32_t existing)>* beforeWrite);
    long long fileSize() const;

    QString path_;
    int fd_ = -1;
    OpenMode mode_ = OpenMode::Shared;
    bool writable_ = false;
    bool lockedOpen_ = false;
    bool registeredExclusive_ = false;
    DbfHeader header_;
    const CodePage* codePage_ = nullptr;
    std::uint32_t count_ = 0;
    int writtenDate_ = 0;  // yyyymmdd last written to the header
    std::vector<char> tail_;  // the last piece of an append, with the end mark
    int headerHolds_ = 0;
    bool readingHeld_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<ChangeState> change_;
};

} // namespace kyo::engine
