#pragma once

#include <QString>

namespace kyo::filter
{

// Whether a typed filter is a condition over the table at tablePath, and
// nothing else: browsing and the reports append it after " WHERE ", so a
// second statement, a comment that cuts the rest, a sub-select of another
// table, a write, an ATTACH or a function outside the dialect's own is
// refused. The condition is compiled against the table's fields, never run,
// so the check costs the same on a table of a million records as on an
// empty one. reason, when given, receives why it was refused.
bool filterIsValid(const QString& tablePath, const QString& condition, QString* reason = nullptr);

} // namespace kyo::filter
