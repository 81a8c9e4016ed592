#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kyo::engine
{
class CodePage;
}

namespace kyo::store
{

// A table whose header counts more records than the file holds: records
// were lost (a copy cut short, a disk that filled up). The engine reads what
// is there; the user must hear of it.
struct ShortTable {
    QString file;
    std::uint32_t counted = 0;
    std::uint32_t present = 0;
};

// The project's tables that are cut short, in the order of the project files.
// Files that are missing or unreadable are left to the other checks.
std::vector<ShortTable> findShortTables(const QString& folder);

// What the user is told of a short table: which, how many records the
// header claims, how many are there, and what to do.
QString shortTableMessage(const ShortTable& table);

// The header file when it holds no project header (garbage, another file
// under its name, a section of another name): the message naming the file;
// nullopt for a header KYO can read.
std::optional<QString> damagedHeaderMessage(const QString& folder, const engine::CodePage* codePage = nullptr);

} // namespace kyo::store
