#pragma once

#include "engine/DbfFile.h"
#include "engine/Value.h"

struct sqlite3;
struct sqlite3_value;

namespace kyo::engine::sql
{

class Session;

inline constexpr const char* kDbfModule = "kyo_dbf";

// Registers the virtual-table module over the session's table bindings:
// CREATE VIRTUAL TABLE name USING kyo_dbf(n) shows binding n. Scans read
// records in large blocks, skip deleted ones and drop records that the
// simple constraints of the statement reject before SQLite sees them;
// INSERT appends (in batches, at the end of the statement), UPDATE rewrites
// only the bytes that changed, DELETE sets the deleted flag.
void registerDbfModule(sqlite3* db, Session* session);

// What a value SQLite writes means for one field (file names the table in errors).
Value fieldValue(const FieldDef& field, sqlite3_value* v, const QString& file);
// With refuse, a text that would lose characters at the field's width is an error.
void refuseLongText(bool refuse, const FieldDef& field, const Value& value, DbfFile& file);
// Sets field of record to what SQLite gave for it, unless the value is the
// one the original record holds already (its bytes then stay as they are)
// or SQLite marked it unchanged; refuseLong as for refuseLongText.
void assignField(DbfFile& file, char* record, const char* original, int field, sqlite3_value* v, bool refuseLong);
// The same for a value already read as one for the field.
void assignValue(DbfFile& file, char* record, const char* original, int field, const Value& value, bool refuseLong);

} // namespace kyo::engine::sql
