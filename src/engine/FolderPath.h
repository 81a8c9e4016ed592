#pragma once

#include <QString>

namespace kyo::engine {

// File names inside a project folder are matched without regard to letter
// case, so a table written as KYOVOU.DBF elsewhere opens as KyoVou.dbf.
namespace FolderPath {

// folder with a trailing '/'.
QString withSlash(const QString& folder);
// The existing file of that name in folder, whatever its letter case; when
// none exists, folder + name as asked (new files get the spelling asked for).
QString resolve(const QString& folder, const QString& name);
// resolve() for a full path.
QString resolve(const QString& path);
// name with ".dbf" appended when it has no extension.
QString withDbfExtension(const QString& name);

// Scratch tables (names beginning with "Nix") of a folder that an open
// project has claimed resolve into that process's own scratch folder, so two
// copies of KYO on one project never overwrite each other's scratch tables.
// Every table object and statement of the process follows the mapping; a
// folder without one sees plain file names.
void setScratchFolder(const QString& folder, const QString& scratchFolder);
void clearScratchFolder(const QString& folder);
QString scratchFolder(const QString& folder);  // empty when none is set
bool isScratchName(const QString& name);

} // namespace FolderPath

} // namespace kyo::engine
