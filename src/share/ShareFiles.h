#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What the two roles of the share check leave in the folder for each other.
// Every file begins with "KyoShare" so that a check never touches a table of
// the project, and the leftovers of a killed check are easy to tell.
namespace kyo::share::files {

inline const QString kPrefix = QStringLiteral("KyoShare");
// The check's own table, locked the way the project's tables are.
inline const QString kTable = QStringLiteral("KyoShare.dbf");
// The holder says here what it holds; the prober answers in the other.
inline const QString kToken = QStringLiteral("KyoShare-token.ini");
inline const QString kAnswer = QStringLiteral("KyoShare-answer.ini");
// Written and flushed in place by the holder, read by the prober.
inline const QString kData = QStringLiteral("KyoShare-data.bin");
// Replaced by rename again and again by the holder while the prober reads it.
inline const QString kRename = QStringLiteral("KyoShare-rename.bin");
// Locked by a copy that is then killed, as an operation's intent file is.
inline const QString kDeadCopy = QStringLiteral("KyoShare-op.ini");
// The prober's own files: the clock probe and the name probes.
inline const QString kClockProbe = QStringLiteral("KyoShare-P-clock.tmp");
// Names of the holder's and the prober's name probes begin with these.
inline const QString kHolderNames = QStringLiteral("KyoShare-H-");
inline const QString kProberNames = QStringLiteral("KyoShare-P-");

// The steps of the holder, in order, as the token names them.
enum class Step { SharedOpen, ExclusiveOpen, AppendLock, ReadLock, RecordLock, Writes, Rename, DeadCopyAlive, DeadCopyGone, Done };
QString stepName(Step step);
bool stepFromName(const QString& name, Step* step);

// The kinds of names KYO writes into a project folder: tables in upper,
// lower and mixed case (no two the same but for case), a file written beside a table, a rollback journal,
// an operation's intent file, a backup with a project name of spaces and
// non-ASCII letters, and a long name. Each is appended to a prefix.
QStringList nameProbes();

// key=value lines, values percent-encoded; written by rename, so a reader
// sees the old file or the new one.
using KeyValues = QMap<QString, QString>;
void writeKeyValues(const QString& path, const KeyValues& values);
// false when the file is missing or unreadable
bool readKeyValues(const QString& path, KeyValues* values);

// The content of the file replaced by rename: version n and a hash over it,
// so a reader tells a whole file from a torn one.
QByteArray renameContent(int version);
bool renameContentWhole(const QByteArray& bytes);

// The pseudo-random bytes of the data file for a session.
QByteArray dataContent(const QString& session, int size);
QString hashOf(const QByteArray& bytes);

// The file system a folder lies on, from the mount table: its type
// ("nfs4", "cifs", "fuse.sshfs") and mount options.
struct MountInfo {
    QString type;
    QString options;
    QString mountPoint;
};
MountInfo mountOf(const QString& folder);

// Removes every file of a check from the folder.
void removeCheckFiles(const QString& folder, const QString& prefix = kPrefix);

} // namespace kyo::share::files
