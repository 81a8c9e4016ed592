#pragma once

#include <QString>
#include <vector>

namespace kyo::engine {

// One column of a dBase table as its header describes it.
struct FieldDef {
    QString name;      // as stored in the header (ASCII, at most 10 characters)
    char type = 'C';   // C character, N numeric, F float, D date, L logical, M memo reference
    int length = 1;    // bytes in the record
    int decimals = 0;  // digits after the point of N and F fields
    int offset = 0;    // position in the record; byte 0 is the deleted flag

    static FieldDef character(const QString& name, int length) { return {name, 'C', length, 0, 0}; }
    static FieldDef numeric(const QString& name, int length, int decimals) { return {name, 'N', length, decimals, 0}; }
    static FieldDef date(const QString& name) { return {name, 'D', 8, 0, 0}; }
    static FieldDef logical(const QString& name) { return {name, 'L', 1, 0, 0}; }

    bool isNumeric() const { return type == 'N' || type == 'F'; }
    bool operator==(const FieldDef& o) const
    {
        return name.compare(o.name, Qt::CaseInsensitive) == 0 && type == o.type && length == o.length
            && decimals == o.decimals;
    }
};

using FieldList = std::vector<FieldDef>;

// True when records of the two layouts can be copied byte for byte.
bool sameLayout(const FieldList& a, const FieldList& b);

} // namespace kyo::engine
