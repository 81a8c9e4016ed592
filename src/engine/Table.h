#pragma once

#include "Dataset.h"
#include "DbfFile.h"
#include "RecordFilter.h"

#include <functional>
#include <memory>
#include <vector>

namespace kyo::engine {

// A dBase table in a folder, opened shared or exclusive, with a filter and
// the record events. Records are shown in stored order; deleted records are
// hidden.
class Table : public Dataset {
public:
    explicit Table(QString name = {});
    ~Table() override;

    // Set while closed. The folder ends with '/'; the name may omit ".dbf".
    void setFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    void setFileName(const QString& name);
    const QString& fileName() const { return fileName_; }
    QString path() const;
    void setExclusive(bool exclusive);
    bool exclusive() const { return exclusive_; }

    // A local-SQL condition, or empty for none; takes effect at once when open.
    void setFilter(const QString& condition);
    const QString& filter() const { return filterText_; }

    int recordCount() override;
    int recordNumber() override;
    const FieldList& fieldDefs() const override;
    bool canModify() const override;

    // Removes every record (exclusive opens).
    void emptyTable();
    // Removes deleted records (exclusive opens); the cursor goes to the first record.
    void pack();
    // Appends every row of source, fields matched by position; text moves as
    // stored bytes where source is a dBase-backed dataset, without code-page
    // conversion.
    void appendAll(Dataset& source);

    // When set, posting a new record finishes it under the file's append
    // lock: the callback may read the records present (existing of them) and
    // set values of the record (DbfFile::setValue) before it is written.
    std::function<void(DbfFile& file, char* record, std::uint32_t existing)> completeAppend;

    // Takes the edit lock of the current record (DbfFile::tryLockRecord) and
    // reads the record again, so an edit starts from what another copy may
    // have written since it was read. false, with nothing read, when another
    // holder edits it. The lock lasts until unlockRecord or close.
    bool lockCurrentRecord();
    void unlockRecord();

    DbfFile* file() const { return file_.get(); }
    // Raw bytes of the current record (valid while hasCurrent).
    const char* currentRecord() const { return current_.data(); }

protected:
    void doOpen() override;
    void doClose() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    bool fetchNext() override;
    bool fetchPrior() override;
    bool hasCurrent() const override { return recno_ >= 0; }
    Value currentValue(int index) const override;
    std::int64_t currentPosition() const override { return recno_; }
    bool fetchPosition(std::int64_t position) override;
    void dropCurrent() override { recno_ = -1; }
    void doPost(bool inserting, const std::vector<std::optional<Value>>& pending) override;
    void doDelete() override;
    void checkValue(int index, const Value& v) const override;
    void beginPending(bool inserting) override;

private:
    bool visible(std::uint32_t n, std::vector<char>& buf);
    bool scan(std::int64_t from, int step);

    QString folder_;
    QString fileName_;
    bool exclusive_ = false;
    QString filterText_;
    std::unique_ptr<RecordFilter> filter_;
    std::unique_ptr<DbfFile> file_;
    std::int64_t recno_ = -1;
    std::int64_t lockedRecord_ = -1;
    std::vector<char> current_;
    std::vector<char> scratch_;
    // The record being edited, with every value set so far already encoded:
    // a value that cannot be stored is refused when it is set, and posting
    // writes these bytes without encoding anything again.
    mutable std::vector<char> edit_;
};

} // namespace kyo::engine
