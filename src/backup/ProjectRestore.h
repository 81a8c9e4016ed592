#pragma once

#include "archive/ZipArchive.h"

#include <QString>
#include <QStringList>

namespace kyo::store {
class PendingRecovery;
struct PendingRecord;
}

namespace kyo::backup {

struct RestoreResult {
    bool ok = false;
    bool cancelled = false;
    QString message;       // translated; why the restore did not happen
    QStringList recovered; // what the recovery of an earlier, unfinished restore did
    QStringList skipped;   // entries of the archive that are no project files
};

// Restores the backup archive into targetFolder (which exists), all or
// nothing: the archive is extracted into a staging folder inside the
// target, the extracted project must hold every table and the header and
// each table must open and read to its last record, and only then do its
// files replace the target's own project files (other files
// stay), one rename each, under an intent file. A kill at any moment
// leaves the old project, or a verified restore that the next opening (or
// the next restore) completes. A folder another copy of KYO has open is
// refused. programFolder holds the templates (a missing import history is
// taken from there, as the opening does).
RestoreResult restoreArchive(const QString& archive, const QString& targetFolder, const QString& programFolder,
                             const archive::Progress& progress = {});

// Lists a restored project in the settings' project list: an entry of that
// name gets the new folder, a new name is added at the end.
bool listRestoredProject(const QString& settingsFile, const QString& name, const QString& folder,
                         QString* errorMessage);

// Makes the folder of a restore that did not exist: no more readable than
// the archive (with the owner's full access). False when it cannot.
bool makeRestoreFolder(const QString& folder, const QString& archive);

// Removes a folder made for a restore that failed, when it is empty again.
void removeRestoreFolder(const QString& folder);

// Whether the folder holds any of a project's files.
bool holdsProject(const QString& folder);

// More entries than any project folder holds: such an archive is no backup.
inline constexpr std::uint64_t kMostRestoredEntries = 1000;

// Whether another running copy of KYO (or this one) has the project of
// folder open: it holds the lock of its scratch folder there.
bool projectInUse(const QString& folder);

// Registers the recovery of a restore a killed copy left unfinished.
void addRestoreRecovery(store::PendingRecovery& recovery);
QString recoverRestore(const store::PendingRecord& record);

inline constexpr const char* kRestoreOperation = "restore";

} // namespace kyo::backup
