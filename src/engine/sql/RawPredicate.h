#pragma once

#include "Dialect.h"
#include "RecordLayout.h"

#include <QByteArray>
#include <cstdint>
#include <string>

struct sqlite3_value;

namespace kyo::engine::sql
{

// One comparison of a field with a constant, evaluated on the raw bytes of a
// record with SQLite's own semantics for the column: affinity, NULL, the
// RTRIM and date collations. A scan drops the records it rejects before
// SQLite sees them.
class RawPredicate
{
public:
    // constant: the right-hand side has no affinity of its own (a literal or
    // a parameter), so SQLite turns a number compared with a text column
    // into text; otherwise (another table's column) that case stays with SQLite.
    RawPredicate(const RecordLayout& layout, int field, CompareOp op, sqlite3_value* rhs, bool constant);

    bool rejectsAll() const { return kind_ == Kind::None; }
    bool acceptsAll() const { return kind_ == Kind::All; }
    bool test(const char* record) const;
    // Takes other into this test when both bound the same date field, one
    // from below and one from above: one test of the record's date between
    // the two. False (nothing changed) otherwise.
    bool takeOtherBound(const RawPredicate& other);

private:
    enum class Kind { All, None, TextEqual, TextOrder, DateKey, DateRange, DateText, Number, BelowConstant };

    // Whether the comparison holds for c, the field's order to the
    // constant (below 0, equal 0, above 1).
    bool compareResult(int c) const { return (accepted_ >> (c < 0 ? 0 : (c > 0 ? 2 : 1))) & 1; }
    static std::uint8_t acceptedOrders(CompareOp op);
    void prepareText(const std::string& utf8);
    void prepareDate(const std::string& text);
    void prepareNumber(sqlite3_value* rhs);
    void belowConstant();

    const RecordLayout* layout_;
    const FieldDef* field_;
    CompareOp op_;
    std::uint8_t accepted_;
    Kind kind_ = Kind::All;
    QByteArray encoded_; // TextEqual: the constant in the table's code page, trailing blanks removed
    std::string text_; // TextOrder, DateText: the constant as UTF-8, as the collation sees it
    int dateKey_ = 0;
    std::uint64_t dateDigits_ = 0; // DateKey: the key's eight digits as a big-endian number
    // DateRange: the digits of the bounds the date may take, both included
    std::uint64_t lowestDigits_ = 0;
    std::uint64_t highestDigits_ = 0;
    bool integer_ = false; // Number: the constant is an integer
    std::int64_t int_ = 0;
    double real_ = 0;
};

} // namespace kyo::engine::sql
