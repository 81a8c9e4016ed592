#pragma once

#include "engine/DbfFile.h"
#include "engine/FieldDef.h"
#include "engine/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kyo::engine::sql
{

// The rows of an open query, by position 0 .. size()-1. A removed row keeps
// its position (so the cursor can step past it) but is no longer a row.
class QueryResult
{
public:
    virtual ~QueryResult() = default;

    virtual const FieldList& fields() const = 0;
    virtual std::int64_t size() const = 0;
    virtual bool isRow(std::int64_t) const { return true; }
    virtual std::int64_t rowCount() const { return size(); }
    virtual Value value(std::int64_t row, int column) = 0;

    // Results that keep record numbers: the table behind them.
    virtual DbfFile* file() const { return nullptr; }
    virtual std::int64_t recordNumber(std::int64_t) const { return -1; }
    // The first row whose values of the columns the test accepts, found by
    // reading the table's records in blocks rather than row by row: -1 for
    // none, nullopt for a result that cannot search so or is quicker walked.
    virtual std::optional<std::int64_t> findRow(
        const std::vector<int>&, const std::function<bool(const std::vector<Value>&)>&)
    {
        return std::nullopt;
    }
    virtual bool canModify() const { return false; }
    virtual void checkValue(int, const Value&) const { }
    // Writes an edited (or a new) row to the table; returns the row's position.
    virtual std::int64_t post(std::int64_t row, bool inserting, const std::vector<std::optional<Value>>& pending);
    virtual void remove(std::int64_t row);
};

} // namespace kyo::engine::sql
