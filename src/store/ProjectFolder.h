#pragma once

#include <QString>
#include <QStringList>

namespace kyo::store {

// CheckProjectFolder: 0 when the folder (ending with '/') is a usable
// project; 1 to 7, the number of the first missing table in the project
// file list; 8 when neither KyoMem.ini nor KYOMEM.MEM exists. A legacy
// header is converted on the way (when it cannot be read: 8, with problem
// set to the message to show); a missing import history is copied in from
// the program folder's template. Without repair nothing is written: a folder
// with only the legacy header counts as usable, a missing history as there.
// Each change made is described in changes.
struct FolderCheckOptions {
    bool repair = true;
    QString* problem = nullptr;
    QStringList* changes = nullptr;
};
int CheckProjectFolder(const QString& folder, const QString& programFolder, const FolderCheckOptions& options = {});

} // namespace kyo::store
