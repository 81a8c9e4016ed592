#pragma once

#include "Dialect.h"

#include "engine/Value.h"

#include <cstdint>
#include <map>
#include <optional>

namespace kyo::engine::sql
{

class Session;
struct TableBinding;

// A simple UPDATE run on the raw records without SQLite stepping through the
// rows: each value a constant, a numeric field of the same record, or such a
// field with a number added, taken away or multiplied; the condition one the
// record scan tests itself (or none). The result is the one SQLite's own
// pass gives: the same arithmetic, the same values written, the same count.
// nullopt, with nothing changed, when the statement is anything else.
std::optional<std::int64_t> updateNatively(Session& session, TableBinding& table, const RecordUpdate& update,
    const std::map<QString, Value>& params, const QString& statement, bool refuseLong);

} // namespace kyo::engine::sql
