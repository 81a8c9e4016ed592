#pragma once

#include "engine/FieldDef.h"
#include "engine/Value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kyo::tools
{

// The CSV form of query results shared by kyosql and the statement tests:
// RFC 4180 quoting, dates as YYYY-MM-DD, numbers in the shortest text that
// reads back as the same double, logical values as T or F, null as an empty
// field.
namespace CsvFormat
{

// The text of one value. type is the column's dBase type ('C', 'N', 'D', 'L'
// ...), used only to show a number in a logical column as T/F.
QString value(const engine::Value& v, char type = 'C');
// The shortest text that reads back as the same double, without an exponent
// between 1e-6 and 1e16 (100000, not 1e+05); -0 prints as 0.
QString number(double v);
// field quoted when it holds a comma, a double quote, a line break or
// leading/trailing blanks.
QString quoted(const QString& field);
// One CSV line (without the line break).
QString line(const QStringList& fields);
QString row(const std::vector<engine::Value>& values, const engine::FieldList& columns);
QString header(const engine::FieldList& columns);

} // namespace CsvFormat

} // namespace kyo::tools
