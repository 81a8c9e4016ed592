#pragma once

#include "Dialect.h"
#include "QueryResult.h"
#include "RecordNumbers.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace kyo::engine::sql
{

class RecordLayout;
class Session;

// The rows of a single-table SELECT of plain columns as record numbers only;
// fields are read from the table when asked for, and a live result writes
// edits, appends and deletes through to the table.
class NavigableResult : public QueryResult
{
public:
    // nullptr when the statement names something that is not a field of the
    // table (an alias, rowid), which leaves it to an ordinary result.
    static std::unique_ptr<NavigableResult> build(
        Session& session, const SimpleSelect& select, const std::map<QString, Value>& params, const QString& statement);
    // The result columns of the select (fields named as the select names
    // them) and the field index of each; false when one is not a field.
    static bool columnsOf(const RecordLayout& layout, const SimpleSelect& select, FieldList& fields,
                          std::vector<int>& index);

    const FieldList& fields() const override { return fields_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(rows_.size()); }
    bool isRow(std::int64_t row) const override { return rows_[static_cast<size_t>(row)] != kRemoved; }
    std::int64_t rowCount() const override { return size() - removed_; }
    Value value(std::int64_t row, int column) override;

    DbfFile* file() const override { return file_.get(); }
    std::int64_t recordNumber(std::int64_t row) const override;
    std::optional<std::int64_t> findRow(
        const std::vector<int>& columns, const std::function<bool(const std::vector<Value>&)>& test) override;
    bool canModify() const override { return file_->isWritable(); }
    void checkValue(int column, const Value& v) const override;
    std::int64_t post(std::int64_t row, bool inserting, const std::vector<std::optional<Value>>& pending) override;
    void remove(std::int64_t row) override;

private:
    static constexpr std::uint32_t kRemoved = 0xFFFFFFFFu;

    NavigableResult(std::shared_ptr<DbfFile> file, FieldList fields, std::vector<int> fieldIndex);
    const char* record(std::int64_t row);

    std::shared_ptr<DbfFile> file_;
    FieldList fields_;
    std::vector<int> fieldIndex_; // the table field behind each column
    RecordNumbers rows_;
    std::int64_t removed_ = 0;
    // records read ahead for a walk in record order
    std::vector<char> cache_;
    std::uint32_t cacheFirst_ = 0;
    std::uint32_t cacheCount_ = 0;
};

} // namespace kyo::engine::sql
