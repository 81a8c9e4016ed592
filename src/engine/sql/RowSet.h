#pragma once

#include "QueryResult.h"

#include <memory>

namespace kyo::engine::sql
{

class Statement;

// The rows of any other SELECT, held compactly (a type byte and the value
// per cell), with field definitions derived from the result columns: a
// column of a table field keeps that field's type and width; an expression
// gets N for numbers, D for dates, C as wide as its longest text.
class RowSet : public QueryResult
{
public:
    static std::unique_ptr<RowSet> build(Statement& statement);

    const FieldList& fields() const override { return fields_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(rowStart_.size()); }
    Value value(std::int64_t row, int column) override;

private:
    RowSet() = default;

    FieldList fields_;
    std::vector<char> cells_;
    std::vector<size_t> rowStart_;
};

} // namespace kyo::engine::sql
