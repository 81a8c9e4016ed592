#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kyo::backup {

// The file name the next backup proposes after the last one (BakFil): the
// two characters before ".zip" read as a number and advanced (99 wraps to
// 00), so PROJ03.zip gives PROJ04; a name without those digits, such as
// ALPHA.zip, loses its last six characters and gets 01 (ALP01). The result
// carries no extension; the save dialog adds "zip". A name of five
// characters or fewer is proposed as it stands.
QString nextBackupName(const QString& lastBackupFile);

// The next name for a backup written without a dialog, as a path in folder:
// the proposal above, except that a name too short for it (two characters
// or fewer before ".zip") keeps itself and gets 01, and a name that is taken
// is advanced until one is new. Empty when all hundred are taken.
QString nextFreeBackupName(const QString& folder, const QString& lastBackupFile);

// BakFil of a project that was never backed up: its name and "00.zip".
QString firstBackupFile(const QString& projectName);

// The archive comment of a backup: "KYO 3.0 yyyy-mm-dd hh:mm", CR LF,
// "=" and the project name, CR LF, "#" and the project folder.
QString backupComment(const QDateTime& when, const QString& projectName, const QString& projectFolder);

// What a restore reads from an archive comment.
struct BackupComment {
    QString heading;     // the comment up to the "#" line
    QString projectName; // the text after "=" in the heading
    QString folder;      // the text after "#"
    bool startsWithKyo() const { return heading.startsWith(QLatin1String("KYO")); }
    // A KYO backup: the heading starts with "KYO" and names a project.
    bool isBackup() const { return startsWithKyo() && !projectName.isEmpty(); }
};
BackupComment parseBackupComment(const QString& comment);

// The project's own files of a folder: every "kyo*.*" name except the
// temporary files a writer that was killed left beside a table
// ("KyoVou.dbf.kyo123-4.tmp"), the intent files of unfinished
// operations ("KyoOp-....ini") and the files of a share check at work
// ("KyoShare..."), which belong to the folder, not to the project's state.
// Sorted by name.
QStringList ownProjectFiles(const QString& folder);
bool isOwnProjectFile(const QString& name);

// The intent file of an operation over several files ("KyoOp-....ini").
// A backup takes them with the tables, so an operation caught half-way
// (another copy at work, or one that died) is finished or undone when the
// restored project is next opened; a restore replaces the old project's.
bool isIntentFile(const QString& name);
// The project's own files and its intent files: what a backup holds.
QStringList backupFiles(const QString& folder);

} // namespace kyo::backup
