#pragma once

struct sqlite3;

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

} // namespace kyo::engine::sql
