#pragma once

#include "Dataset.h"

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <vector>
#include <memory>

namespace kyo::engine {

class DbfFile;

// A local-SQL statement on the dBase files of one folder. open() runs a
// SELECT as a navigable result; exec() runs any other statement (INSERT,
// UPDATE, DELETE, CREATE TABLE). Table names are file names relative to the
// folder, with or without ".dbf", in any letter case, bare or quoted.
//
// A single-table SELECT of plain columns (with WHERE and ORDER BY) keeps only
// the record numbers of its rows and reads fields from the table on demand;
// opened with setLive(true) its rows can be edited and write through to the
// table. Any other SELECT holds its rows.
class Query : public Dataset {
public:
    explicit Query(QString name = {});
    ~Query() override;

    void setFolder(const QString& folder);  // ends with '/'
    const QString& folder() const { return folder_; }
    void setSql(const QString& statement);  // closes the query
    const QString& sql() const { return sql_; }
    // Named parameters (":dDat1"), given without the colon.
    void setParam(const QString& name, const Value& value);
    void clearParams();
    void setLive(bool live);
    bool live() const { return live_; }
    // A one-directional result may be read only forwards (report statements).
    void setUnidirectional(bool on) { unidirectional_ = on; }
    // A text longer than its character field is an error, not cut.
    void setRefuseLongText(bool on) { refuseLongText_ = on; }
    // Off: a simple UPDATE goes through SQLite like any other (the engine
    // otherwise runs it on the raw records itself, with the same result).
    void setNativeUpdate(bool on) { nativeUpdate_ = on; }

    // Runs a statement that returns no rows; returns the rows it changed
    // (-1 when unknown).
    int exec();

    // Runs any statement. One that returns columns (as SQLite prepared it,
    // whatever it begins with) gives its columns to onColumns and then each
    // row to onRow as it comes, holding none of them; any other runs as
    // exec() does. Returns the rows given or the rows changed.
    struct RowSink {
        std::function<void(const FieldList& columns)> onColumns;
        std::function<void(const std::vector<Value>& row)> onRow;
    };
    std::int64_t run(const RowSink& sink);

    int recordCount() override;
    int recordNumber() override;
    const FieldList& fieldDefs() const override;
    bool canModify() const override;

    // For a result that keeps record numbers: the table and the record
    // number behind the current row (nullptr otherwise). Table::appendAll
    // copies stored bytes through it.
    DbfFile* sourceFile() const;
    std::int64_t sourceRecord() const;
    // The same for the row at a bookmark position (0 to positionCount() - 1),
    // without moving the cursor; -1 for a removed row or a result that holds
    // its rows.
    std::int64_t sourceRecordAt(std::int64_t position) const;
    std::int64_t positionCount() const;

    struct Impl;

protected:
    void doOpen() override;
    void doClose() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    bool fetchNext() override;
    bool fetchPrior() override;
    bool hasCurrent() const override;
    Value currentValue(int index) const override;
    std::int64_t currentPosition() const override;
    bool fetchPosition(std::int64_t position) override;
    std::optional<std::int64_t> findPosition(
        const std::vector<int>& fields, const std::function<bool(const std::vector<Value>&)>& test) override;
    void doPost(bool inserting, const std::vector<std::optional<Value>>& pending) override;
    void doDelete() override;
    void checkValue(int index, const Value& v) const override;

private:
    QString folder_;
    QString sql_;
    std::map<QString, Value> params_;
    bool live_ = false;
    bool unidirectional_ = false;
    bool refuseLongText_ = false;
    bool nativeUpdate_ = true;
    std::unique_ptr<Impl> impl_;
};

} // namespace kyo::engine
