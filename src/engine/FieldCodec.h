#pragma once

#include "CodePage.h"
#include "FieldDef.h"
#include "Value.h"

#include <QDate>

namespace kyo::engine {

// Conversion between a field's bytes in a record and a Value. Reading is
// forgiving (an unreadable number or date reads as null); writing is strict
// (a value that does not fit is an EngineError, never a cut or starred field).
namespace FieldCodec {

Value decode(const FieldDef& field, const char* record, const CodePage& page);

// Writes value into the field's bytes of record. file names the table in errors.
void encode(const FieldDef& field, const Value& value, char* record, const CodePage& page,
            const QString& file);

// The fast paths the SQL layer scans with.
bool parseNumber(const char* bytes, int length, double& out);
bool parseDate(const char* bytes, QDate& out);          // YYYYMMDD; false for blank or invalid
int dateKey(const char* bytes);                         // YYYYMMDD as a number, 0 when null/invalid
// The text of a character field without trailing blanks and NULs.
QString decodeText(const char* bytes, int length, const CodePage& page);
int trimmedLength(const char* bytes, int length);
// Null for L: '?', blank, NUL or anything unknown; else true for T/t/Y/y.
int parseLogical(char byte);                            // 1, 0, or -1 for null

// N(w,d) text: right-aligned, exactly d decimals, half away from zero.
// Returns false when it does not fit w.
bool formatNumber(double value, int width, int decimals, char* out);

} // namespace FieldCodec

} // namespace kyo::engine
