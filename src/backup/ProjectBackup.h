#pragma once

#include "archive/ZipArchive.h"

#include <QDateTime>
#include <QString>

namespace kyo::backup {

// What one backup writes: the project's own files of projectFolder into
// archive, with the comment naming the project and its folder.
struct BackupRequest {
    QString projectFolder; // ends with '/'
    QString projectName;
    QString archive;       // full path of the archive to make
    QDateTime when;        // written into the comment
    archive::Progress progress;
    // How long it waits for another copy's operation over several files.
    int operationWaitMs = 60000;
};

// Writes the archive. Every table is read under its header lock, so another
// copy of KYO appending vouchers meanwhile waits for it and the archive holds
// a state each table really had; the archive replaces an older one of that
// name only once every entry has been read back. Throws
// archive::ArchiveError, or archive::ArchiveCancelled when the progress
// callback cancels.
void writeBackup(const BackupRequest& request);

// The folder (BakPat, empty when never set) and file name (BakFil,
// defaulting to the project name and "00.zip") of the last backup.
struct LastBackup {
    QString folder;
    QString file;
};
LastBackup lastBackup(const QString& projectFolder, const QString& projectName);

// Writes BakPat and BakFil into the project header after a backup to archive.
bool recordBackup(const QString& projectFolder, const QString& archive, QString* errorMessage);

// Whether two paths lie on one file system (the backup advises against
// keeping a backup on the disk that holds the project).
bool sameFileSystem(const QString& path, const QString& otherPath);

} // namespace kyo::backup
