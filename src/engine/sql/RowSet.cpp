#include "RowSet.h"

#include "DateText.h"
#include "RecordLayout.h"
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace kyo::engine::sql
{

namespace
{

enum Cell : char { Null, Integer, Real, Text, Blob };

// What the values of an expression column have been, to choose its field.
struct ColumnStats {
    bool integers = false, reals = false, texts = false, blobs = false;
    bool allDates = true;
    int longestText = 0; // characters
    int widestNumber = 1; // characters of an integer, sign included
    int decimals = 0;

    void add(sqlite3_stmt* st, int i)
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: {
            integers = true;
            widestNumber = std::max(widestNumber, static_cast<int>(std::to_string(sqlite3_column_int64(st, i)).size()));
            break;
        }
        case SQLITE_FLOAT: {
            reals = true;
            const double v = sqlite3_column_double(st, i);
            const QString shortest = QString::number(v, 'g', 15);
            const qsizetype point = shortest.indexOf(QLatin1Char('.'));
            if (point >= 0 && !shortest.contains(QLatin1Char('e')))
                decimals = std::max(decimals, static_cast<int>(shortest.size() - point - 1));
            widestNumber = std::max(widestNumber, static_cast<int>(QString::number(std::trunc(v), 'f', 0).size()));
            break;
        }
        case SQLITE_TEXT: {
            texts = true;
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            const int bytes = sqlite3_column_bytes(st, i);
            int chars = 0;
            for (int k = 0; k < bytes; ++k)
                if ((static_cast<unsigned char>(t[k]) & 0xC0) != 0x80)
                    ++chars;
            longestText = std::max(longestText, chars);
            if (allDates && !(bytes == 10 && DateText::keyOfText(t, bytes) != 0 && t[4] == '-'))
                allDates = false;
            break;
        }
        case SQLITE_BLOB:
            blobs = true;
            longestText = std::max(longestText, sqlite3_column_bytes(st, i));
            break;
        default:
            break;
        }
    }

    FieldDef field(const QString& name) const
    {
        if (texts && !integers && !reals && !blobs && allDates)
            return FieldDef::date(name);
        if ((integers || reals) && !texts && !blobs) {
            const int d = reals ? std::min(decimals, 15) : 0;
            const int width = std::min(254, std::max(widestNumber + (d > 0 ? d + 1 : 0), reals ? 20 : 1));
            return FieldDef::numeric(name, width, d);
        }
        int width = longestText;
        if (integers || reals)
            width = std::max(width, 20);
        return FieldDef::character(name, std::clamp(width, 1, 254));
    }
};

template <typename T> void put(std::vector<char>& out, const T& v)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &v, sizeof(T));
}

template <typename T> T get(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

QDate isoDate(const char* t, int length)
{
    if (length != 10 || t[4] != '-')
        return {};
    const int key = DateText::keyOfText(t, length);
    return key ? QDate(key / 10000, key / 100 % 100, key % 100) : QDate();
}

} // namespace

std::unique_ptr<RowSet> RowSet::build(Statement& statement)
{
    std::unique_ptr<RowSet> rows(new RowSet);
    sqlite3_stmt* st = statement.get();
    const int columns = sqlite3_column_count(st);
    std::vector<ColumnStats> stats(static_cast<size_t>(columns));
    while (statement.step()) {
        rows->rowStart_.push_back(rows->cells_.size());
        auto& out = rows->cells_;
        for (int i = 0; i < columns; ++i) {
            stats[static_cast<size_t>(i)].add(st, i);
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                out.push_back(Integer);
                put(out, static_cast<std::int64_t>(sqlite3_column_int64(st, i)));
                break;
            case SQLITE_FLOAT:
                out.push_back(Real);
                put(out, sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const bool text = sqlite3_column_type(st, i) == SQLITE_TEXT;
                const auto* p = text ? reinterpret_cast<const char*>(sqlite3_column_text(st, i))
                                     : static_cast<const char*>(sqlite3_column_blob(st, i));
                const auto n = static_cast<std::uint32_t>(sqlite3_column_bytes(st, i));
                out.push_back(text ? Text : Blob);
                put(out, n);
                out.insert(out.end(), p, p + n);
                break;
            }
            default:
                out.push_back(Null);
            }
        }
    }
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(st, i);
        const QString columnName = name && *name ? QString::fromUtf8(name) : QStringLiteral("COLUMN%1").arg(i + 1);
        auto declared = RecordLayout::fieldOfDeclaredType(columnName, sqlite3_column_decltype(st, i));
        rows->fields_.push_back(declared ? *declared : stats[static_cast<size_t>(i)].field(columnName));
    }
    int offset = 1;
    for (FieldDef& f : rows->fields_) {
        f.offset = offset;
        offset += f.length;
    }
    return rows;
}

Value RowSet::value(std::int64_t row, int column)
{
    const char* p = cells_.data() + rowStart_[static_cast<size_t>(row)];
    for (int i = 0; i < column; ++i) {
        switch (*p++) {
        case Integer:
        case Real:
            p += 8;
            break;
        case Text:
        case Blob:
            p += 4 + get<std::uint32_t>(p);
            break;
        default:
            break;
        }
    }
    const FieldDef& f = fields_[static_cast<size_t>(column)];
    switch (*p++) {
    case Integer: {
        const auto v = get<std::int64_t>(p);
        if (f.type == 'L')
            return Value(v != 0);
        return Value(v);
    }
    case Real:
        return Value(get<double>(p));
    case Text:
    case Blob: {
        const auto n = get<std::uint32_t>(p);
        const char* t = p + 4;
        if (f.type == 'D') {
            const QDate d = isoDate(t, static_cast<int>(n));
            if (d.isValid())
                return Value(d);
        }
        return Value(QString::fromUtf8(t, static_cast<qsizetype>(n)));
    }
    default:
        return {};
    }
}

} // namespace kyo::engine::sql
