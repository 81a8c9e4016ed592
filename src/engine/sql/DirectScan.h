#pragma once

#include "Dialect.h"
#include "RawPredicate.h"

#include "engine/DbfFile.h"
#include "engine/Value.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kyo::engine::sql
{

class Session;
struct TableBinding;

// A condition that is only comparisons of fields with constants, evaluated
// on raw records without SQLite stepping through the rows: the same
// predicates the virtual table's scans use, with the constants SQLite itself
// computed from the literals and parameters.
class DirectScan
{
public:
    // nullopt when the condition is anything else, or names a column that is
    // not a field of the table (SQLite then runs it). names: the identifier
    // and alias a qualified column may use.
    static std::optional<DirectScan> make(Session& session, const TableBinding& table, const QStringList& names,
        const QString& sqliteCondition, const std::map<QString, Value>& params, const QString& statement);

    bool matches(const char* record) const;
    // Calls visit for every live record that matches, in record order, reading in large blocks.
    void forEach(DbfFile& file, const std::function<void(std::uint32_t, const char*)>& visit) const;
    // The same as runs of consecutive matching records: first, their bytes, how many.
    void forEachRun(DbfFile& file, const std::function<void(std::uint32_t, const char*, std::uint32_t)>& visit) const;

private:
    DirectScan() = default;
    std::vector<RawPredicate> predicates_;
    bool none_ = false;
};

} // namespace kyo::engine::sql
