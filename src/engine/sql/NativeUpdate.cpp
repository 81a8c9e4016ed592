#include "NativeUpdate.h"

#include "DbfModule.h"
#include "DirectScan.h"
#include "Session.h"
#include "Tokenizer.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace kyo::engine::sql
{

namespace
{

struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using OwnedValue = std::unique_ptr<sqlite3_value, ValueFree>;

// A number as SQLite holds it: an integer, a real, or NULL.
struct Number {
    enum class Kind { Null, Integer, Real };
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double r = 0;
    bool nan = false; // a field that reads as NaN: SQLite sees NULL, yet it equals no value
    double real() const { return kind == Kind::Integer ? static_cast<double>(i) : r; }
    // whether a field holding old keeps its bytes when this is written to it:
    // the values are the same as the file reads them, of the same kind
    bool sameAs(const Number& old) const
    {
        if (old.nan || kind != old.kind)
            return false;
        return kind == Kind::Null || (kind == Kind::Integer ? i == old.i : r == old.r);
    }
};

// One operand: a numeric field of the record or a number SQLite read.
struct Operand {
    int field = -1; // -1: the constant
    Number constant;
};

struct Assignment {
    int target = 0;
    OwnedValue constant; // the value itself, when it is a constant
    Operand left;
    char op = 0; // '+', '-', '*', or 0 for the left operand alone
    Operand right;
};

bool isNumeric(char type)
{
    return type == 'N' || type == 'F';
}

// The field's number as the virtual table gives it to SQLite.
Number fieldNumber(const FieldDef& f, const char* record)
{
    Number n;
    double v;
    if (!FieldCodec::parseNumber(record + f.offset, f.length, v))
        return n;
    if (std::isnan(v)) {
        n.nan = true;
        return n;
    }
    if (f.decimals == 0 && std::fabs(v) < 9.2e18 && v == std::floor(v)) {
        n.kind = Number::Kind::Integer;
        n.i = static_cast<std::int64_t>(v);
    } else {
        n.kind = Number::Kind::Real;
        n.r = v;
    }
    return n;
}

// SQLite's +, - and *: integers stay integers unless the result overflows,
// anything with a real is a real, NULL stays NULL, and NaN becomes NULL.
Number apply(char op, const Number& a, const Number& b)
{
    Number out;
    if (a.kind == Number::Kind::Null || b.kind == Number::Kind::Null)
        return out;
    if (a.kind == Number::Kind::Integer && b.kind == Number::Kind::Integer) {
        std::int64_t r;
        const bool overflow = op == '+' ? __builtin_add_overflow(a.i, b.i, &r)
            : op == '-'                 ? __builtin_sub_overflow(a.i, b.i, &r)
                                        : __builtin_mul_overflow(a.i, b.i, &r);
        if (!overflow) {
            out.kind = Number::Kind::Integer;
            out.i = r;
            return out;
        }
    }
    const double x = a.real();
    const double y = b.real();
    const double r = op == '+' ? x + y : op == '-' ? x - y : x * y;
    if (std::isnan(r))
        return out;
    out.kind = Number::Kind::Real;
    out.r = r;
    return out;
}

Value toValue(const Number& n)
{
    switch (n.kind) {
    case Number::Kind::Integer:
        return Value(n.i);
    case Number::Kind::Real:
        return Value(n.r);
    default:
        return {};
    }
}

bool isNameToken(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName || t.kind == TokenKind::Bracketed;
}

class Shapes
{
public:
    Shapes(Session& session, const TableBinding& table, const QStringList& names,
        const std::map<QString, Value>& params, const QString& statement)
        : session_(session)
        , table_(table)
        , names_(names)
        , params_(params)
        , statement_(statement)
    {
    }

    // The assignment's value as one of the shapes run natively.
    std::optional<Assignment> read(int target, const QString& valueSql)
    {
        std::vector<Token> tokens;
        for (Token& t : tokenize(valueSql))
            if (t.kind != TokenKind::Space)
                tokens.push_back(std::move(t));
        if (tokens.empty())
            return std::nullopt;
        Assignment a;
        a.target = target;
        if (isConstant(tokens)) {
            a.constant = evaluate(valueSql);
            if (!a.constant)
                return std::nullopt;
            return a;
        }
        // the rest computes a number for a numeric field
        if (!isNumeric(fieldType(target)))
            return std::nullopt;
        size_t k = 0;
        if (!operand(tokens, k, a.left))
            return std::nullopt;
        if (k < tokens.size()) {
            const Token& op = tokens[k];
            if (!(op.isSymbol("+") || op.isSymbol("-") || op.isSymbol("*")))
                return std::nullopt;
            a.op = op.text.at(0).toLatin1();
            ++k;
            if (!operand(tokens, k, a.right) || k != tokens.size())
                return std::nullopt;
        }
        // a constant alone was taken above; two constants fold in SQLite
        if (a.left.field < 0 && (a.op == 0 || a.right.field < 0))
            return std::nullopt;
        return a;
    }

private:
    char fieldType(int field) const { return table_.layout->fields()[static_cast<size_t>(field)].type; }

    // literals, parameters, NULL, signs and parentheses: no column, no function
    static bool isConstant(const std::vector<Token>& tokens)
    {
        for (const Token& t : tokens) {
            const bool ok = t.kind == TokenKind::Number || t.kind == TokenKind::String
                || t.kind == TokenKind::Parameter || (t.kind == TokenKind::Word && t.isWord("NULL"))
                || t.isSymbol("-") || t.isSymbol("+") || t.isSymbol("(") || t.isSymbol(")");
            if (!ok)
                return false;
        }
        return true;
    }

    // SQLite computes a constant exactly as the statement would
    OwnedValue evaluate(const QString& sql)
    {
        Statement constant(session_, QStringLiteral("SELECT (") + sql + QLatin1Char(')'), statement_);
        constant.bind(params_);
        if (!constant.step())
            return nullptr;
        return OwnedValue(sqlite3_value_dup(sqlite3_column_value(constant.get(), 0)));
    }

    bool operand(const std::vector<Token>& tokens, size_t& k, Operand& out)
    {
        if (k >= tokens.size())
            return false;
        if (tokens[k].kind == TokenKind::Number) {
            const OwnedValue v = evaluate(tokens[k].text);
            if (!v)
                return false;
            const int type = sqlite3_value_type(v.get());
            if (type == SQLITE_INTEGER) {
                out.constant.kind = Number::Kind::Integer;
                out.constant.i = sqlite3_value_int64(v.get());
            } else if (type == SQLITE_FLOAT) {
                out.constant.kind = Number::Kind::Real;
                out.constant.r = sqlite3_value_double(v.get());
            } else {
                return false;
            }
            ++k;
            return true;
        }
        if (!isNameToken(tokens[k]))
            return false;
        QString name = tokens[k].text;
        ++k;
        if (k + 1 < tokens.size() && tokens[k].isSymbol(".") && isNameToken(tokens[k + 1])) {
            if (!names_.contains(name, Qt::CaseInsensitive))
                return false;
            name = tokens[k + 1].text;
            k += 2;
        }
        const int field = table_.layout->columnIndex(name);
        if (field < 0 || field >= table_.layout->fieldCount() || !isNumeric(fieldType(field)))
            return false;
        out.field = field;
        return true;
    }

    Session& session_;
    const TableBinding& table_;
    const QStringList& names_;
    const std::map<QString, Value>& params_;
    const QString& statement_;
};

} // namespace

std::optional<std::int64_t> updateNatively(Session& session, TableBinding& table, const RecordUpdate& update,
    const std::map<QString, Value>& params, const QString& statement, bool refuseLong)
{
    if (!table.file)
        return std::nullopt;
    DbfFile& file = *table.file;
    const QStringList names { table.identifier, update.alias };
    Shapes shapes(session, table, names, params, statement);
    std::vector<Assignment> assignments;
    for (const RecordUpdate::Assignment& a : update.assignments) {
        const int target = table.layout->columnIndex(a.column);
        if (target < 0 || target >= file.fieldCount())
            return std::nullopt;
        auto shape = shapes.read(target, a.valueSql);
        if (!shape)
            return std::nullopt;
        assignments.push_back(std::move(*shape));
    }
    const auto scan = DirectScan::make(session, table, names, update.whereSql, params, statement);
    if (!scan)
        return std::nullopt;
    const FieldList& fields = table.layout->fields();
    // every numeric field the values read or change, parsed once a record
    std::vector<int> used;
    auto use = [&](int field) {
        if (field >= 0 && std::find(used.begin(), used.end(), field) == used.end())
            used.push_back(field);
    };
    for (const Assignment& a : assignments)
        if (!a.constant) {
            use(a.target);
            use(a.left.field);
            use(a.right.field);
        }
    std::vector<Number> parsed(fields.size());
    auto number = [&](const Operand& o) { return o.field < 0 ? o.constant : parsed[static_cast<size_t>(o.field)]; };
    const auto length = static_cast<size_t>(file.recordLength());
    std::vector<char> record(length);
    std::int64_t changed = 0;
    scan->forEach(file, [&](std::uint32_t n, const char* original) {
        std::memcpy(record.data(), original, length);
        for (const int field : used)
            parsed[static_cast<size_t>(field)] = fieldNumber(fields[static_cast<size_t>(field)], original);
        for (const Assignment& a : assignments) {
            if (a.constant) {
                assignField(file, record.data(), original, a.target, a.constant.get(), refuseLong);
                continue;
            }
            const Number left = number(a.left);
            const Number value = a.op == 0 ? left : apply(a.op, left, number(a.right));
            // as assignValue does, without reading the old value again
            if (!value.sameAs(parsed[static_cast<size_t>(a.target)]))
                file.setValue(record.data(), a.target, toValue(value));
        }
        // a record whose values all stay as they are is left alone
        if (std::memcmp(record.data(), original, length) != 0)
            file.changeRecord(n, record.data(), original);
        ++changed;
    });
    return changed;
}

} // namespace kyo::engine::sql
