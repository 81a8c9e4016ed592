#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace kyo::engine {
class Table;
}

namespace kyo::reports {

// The predefined reports of a project (KyoPre.dbf): definitions saved under
// a key letter. A definition longer than 200 characters takes several rows:
// the first under the upper-case letter with characters 1 to 200, each
// following one under the lower-case letter with the next 200.
//
// Every function opens and closes the table object it is given (bound to
// the project's KyoPre.dbf); failures of the table engine are EngineError.
namespace PredefinedReports {

inline constexpr int kRowLength = 200;

struct Entry {
    QChar letter;
    QString description;
    QString definition; // the first row only
};

// Rows in stored order whose key is at or below "Z" in code order (so
// upper-case keys, digits and signs, never a continuation row).
std::vector<Entry> listed(engine::Table& table);

// The whole definition saved under the letter: its first row joined with
// its continuation rows in order; nullopt when there is no row for it.
std::optional<QString> definition(engine::Table& table, QChar letter);
// The description stored under the letter (empty when none).
QString description(engine::Table& table, QChar letter);

// Saves the definition under the upper-case letter: removes every row of the
// letter in either case, packs the table (exclusive), and appends the rows.
void save(engine::Table& table, QChar letter, const QString& description, const QString& definition);

// Deletes the first row of the letter (its continuation rows stay until a
// definition is saved under the letter again). False when there was none.
bool remove(engine::Table& table, QChar letter);

// Empties the description of the letter's first row (a batch entry found
// unusable).
void clearDescription(engine::Table& table, QChar letter);

} // namespace PredefinedReports

} // namespace kyo::reports
