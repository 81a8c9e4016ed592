#pragma once

struct sqlite3;

namespace kyo::engine::sql
{

// The dialect's functions and collations on a connection: Upper and Lower
// that fold every letter, not only ASCII, one character for one; LIKE that
// tells letter case apart; the date collation.
void registerFunctions(sqlite3* db);

} // namespace kyo::engine::sql
