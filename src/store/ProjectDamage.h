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

// What the user is told of a short table: which, how many records the
// header claims, how many are there, and what to do.
QString shortTableMessage(const ShortTable& table);

// How far the damage check reads: the files' structure (every opening: the
// header, each table's header and layout, its count against its length),
// or every record besides (kyo --check and the restore: deletion flags and
// every number, date and logical value decodable as its type).
enum class DamageScan { Structure, Records };

// Everything wrong with the project's files that the engine would read
// past, one message a finding, in the order of the project files; empty for
// a sound project. Missing files are left to the folder check. The one
// check the opening, kyo --check and the restore run.
QStringList projectDamage(const QString& folder, DamageScan scan, const engine::CodePage* codePage = nullptr);

// The header file when it holds no project header (garbage, another file
// under its name, a section of another name): the message naming the file;
// nullopt for a header KYO can read.
std::optional<QString> damagedHeaderMessage(const QString& folder, const engine::CodePage* codePage = nullptr);

} // namespace kyo::store
