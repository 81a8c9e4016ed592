#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kyo::test
{

// One step of a statement test file. A file is a sequence of records
// separated by blank lines; '#' lines between records are comments.
//
//   create NAME [codepage N] FIELD TYPE [LENGTH [DECIMALS]], ...
//   rows NAME [FIELD, ...]          then one record a line, values split by '|'
//   copy FROM TO | delete NAME
//   open NAME exclusive|shared | close NAME | empty NAME
//   param NAME VALUE | clearparams
//   statement ok | statement count N | statement error [TEXT]   then the SQL lines
//   append NAME                     then the SELECT lines
//   query [types LETTERS] [rowsort] [header]   then SQL lines, "----", CSV rows
//   filter NAME                     then the condition lines, "----", CSV rows
//   layout NAME                     then one line a field: NAME TYPE LENGTH DECIMALS
struct StatementRecord {
    enum class Kind {
        Create,
        Rows,
        Copy,
        Delete,
        Open,
        Close,
        Empty,
        Param,
        ClearParams,
        Statement,
        Append,
        Query,
        Filter,
        Layout
    };
    Kind kind = Kind::Statement;
    int line = 0; // 1-based line of the directive
    QStringList args; // the directive's words after its keyword
    QString text; // SQL or condition (lines joined by '\n'); create: the field list
    QStringList body; // rows: the data lines; query/filter: the expected CSV rows
    int bodyLine = 0; // line of the first body line
};

struct StatementFile {
    QString path;
    std::vector<StatementRecord> records;

    // Throws std::runtime_error naming file and line for a malformed file.
    static StatementFile parse(const QString& path);
    static StatementFile parseText(const QString& path, const QString& text);
};

} // namespace kyo::test
