#pragma once

#include "RecordLayout.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/Value.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kyo::engine::sql
{

// A dBase file, or a single record at a time, as a virtual table.
struct TableBinding {
    QString identifier;
    std::shared_ptr<DbfFile> file; // null for a record table
    std::unique_ptr<RecordLayout> layout;
    const char* record = nullptr; // a record table's current record
};

// One SQLite connection (in memory, no mutex: one thread at a time) with the
// dialect's functions and collations and a virtual table per dBase file.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* db() const { return db_; }

    // A text longer than its character field is refused, naming the field,
    // instead of being cut at the field's width as an edit control cuts it.
    bool refuseLongText = false;

    // Makes identifier a virtual table over file; returns its binding.
    TableBinding& addTable(const QString& identifier, std::shared_ptr<DbfFile> file);
    // A virtual table holding one record of this layout, set with TableBinding::record.
    TableBinding& addRecordTable(const QString& identifier, const FieldList& fields, const CodePage& page);
    TableBinding& binding(size_t index) { return *bindings_[index]; }
    size_t bindingCount() const { return bindings_.size(); }

    // From here on statements may only read and write the tables: no
    // ATTACH, PRAGMA or schema change reaches SQLite.
    void lockDown();

    // The virtual tables keep the engine's own error for the statement to rethrow.
    void keepError(const EngineError& e);
    // Throws the kept error, or SQLite's message, with the statement.
    [[noreturn]] void raise(const QString& statement);

private:
    sqlite3* db_ = nullptr;
    std::vector<std::unique_ptr<TableBinding>> bindings_;
    std::optional<EngineError> error_;
};

// A prepared statement of a session.
class Statement
{
public:
    // statement: the text as the caller wrote it, for errors.
    Statement(Session& session, const QString& sql, const QString& statement);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds every named parameter; one without a value is an error.
    void bind(const std::map<QString, Value>& params);
    bool step(); // true while it gives rows
    void reset();
    int changes() const;
    sqlite3_stmt* get() const { return stmt_; }

private:
    Session& session_;
    QString statement_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace kyo::engine::sql
