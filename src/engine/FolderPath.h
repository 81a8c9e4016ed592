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

} // namespace FolderPath

} // namespace kyo::engine
