#pragma once

#include <QString>

namespace kyo::store {

// CheckProjectFolder: 0 when the folder (ending with '/') is a usable
// project; 1 to 7, the number of the first missing table in the project
// file list; 8 when neither KyoMem.ini nor KYOMEM.MEM exists. A legacy
// header is converted on the way; a missing import history is copied in from
// the program folder's template.
int CheckProjectFolder(const QString& folder, const QString& programFolder);

} // namespace kyo::store
