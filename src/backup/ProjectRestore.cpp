#include "backup/ProjectRestore.h"
#include "core/EngineMessages.h"

#include "core/Translation.h"
#include "backup/BackupNaming.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "store/PendingOperation.h"
#include "engine/Table.h"
#include "store/ProjectFiles.h"
#include "store/ProjectDamage.h"
#include "store/ProjectFolder.h"
#include "store/ProjectList.h"
#include "store/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyo::backup {

namespace {

const QString kStagingFact = QStringLiteral("staging");
const QString kNewFact = QStringLiteral("new");
const QString kOldFact = QStringLiteral("old");
const QString kVerifiedStep = QStringLiteral("verified");

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString stagingName()
{
    static std::atomic<unsigned> counter{0};
    QString host = QSysInfo::machineHostName();
    host.remove(QLatin1Char('/'));
    return QStringLiteral(".restore-%1-%2-%3").arg(host).arg(getpid()).arg(counter++);
}

// Refuses a staging name an intent file could carry that leads elsewhere.
bool isStagingName(const QString& name)
{
    return name.startsWith(QLatin1String(".restore-")) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."));
}

QStringList splitList(const QString& list)
{
    return list.isEmpty() ? QStringList() : list.split(QLatin1Char(';'));
}

// The switch: each restored file replaces its namesake with one rename
// (the folder holds the old file or the new one, never neither, so it stays
// a project throughout), then the old project's files the backup did not
// hold go, and the staging folder with them. Repeating it after a kill
// does the rest and nothing twice.
void switchFiles(const QString& target, const QString& staging, const QStringList& newFiles,
                 const QStringList& oldFiles)
{
    const auto belongs = [](const QString& name) {
        return !name.contains(QLatin1Char('/')) && (isOwnProjectFile(name) || isIntentFile(name));
    };
    QSet<QString> restoredTables;
    for (const QString& name : newFiles)
        restoredTables.insert(name.section(QLatin1Char('.'), 0, 0).toLower());
    for (const QString& name : newFiles) {
        if (!belongs(name))
            continue;
        const QString from = staging + name;
        if (!QFileInfo::exists(from))
            continue; // moved before the kill
        // a journal a killed writer left belongs to the old table: played
        // back over the restored one it would write old bytes into it
        QFile::remove(engine::Folder(target).file(name + QStringLiteral("-journal")));
        if (::rename(native(from).constData(), native(target + name).constData()) != 0)
            throw engine::EngineError(kyo::tr("The restored file cannot be put in place: ")
                                          + QString::fromLocal8Bit(std::strerror(errno)),
                                      target + name);
    }
    // Of the old files the backup did not hold, the old project's intent
    // files go, and what belongs to a table the restore replaced (its code
    // page file, its index); every other file of the user's stays.
    const QSet<QString> kept(newFiles.begin(), newFiles.end());
    for (const QString& name : oldFiles) {
        if (kept.contains(name) || !belongs(name))
            continue;
        if (isIntentFile(name) || restoredTables.contains(name.section(QLatin1Char('.'), 0, 0).toLower()))
            QFile::remove(target + name);
    }
    engine::AtomicFile::syncFolderOf(target);
    QDir(staging).removeRecursively();
}

// What keeps the staged files from being a sound project: a missing table
// or header, a table that does not open or read to its last record, or any
// damage the project check finds (the header's keys, each table's layout,
// its count against its length, every record's flag and values). Findings
// the opening itself reports and repairs (a gap in the voucher numbers, a
// fault in an account tree) are no reason to refuse.
QString stagedProjectFault(const QString& staging, const QString& programFolder)
{
    const int missing = store::CheckProjectFolder(staging, programFolder);
    if (missing == store::ProjectFile::Header)
        return kyo::tr("the project header is missing");
    if (missing != 0)
        return kyo::tr("the table is missing: ") + store::projectFileName(missing);
    for (const QString& name : QDir(staging).entryList({QStringLiteral("*.dbf")}, QDir::Files)) {
        try {
            engine::Table table;
            table.setFolder(staging);
            table.setFileName(name);
            table.open();
            if (table.recordCount() > 0) {
                table.last();
                for (int i = 0; i < table.fieldCount(); ++i)
                    (void)table.value(i);
            }
            table.close();
        } catch (const engine::EngineError& e) {
            return name + QStringLiteral(": ") + platform::engineReason(e.message());
        }
    }
    QStringList damage = store::projectDamage(staging, store::DamageScan::Records);
    // the advice to restore a backup is no advice while one is restored
    for (QString& finding : damage)
        finding.remove(QLatin1Char('\n') + kyo::tr("Restore the project from a backup."));
    return damage.join(QLatin1Char('\n'));
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A restored file keeps the mode of the file it replaces; a new one is no
// more readable or writable than the archive it came from, so password
// codes of a private project stay private.
void narrowModes(const QString& staging, const QString& target, const QString& archivePath)
{
    const mode_t archiveMode = modeOf(archivePath) & 0666;
    for (const QString& name : QDir(staging).entryList(QDir::Files | QDir::Hidden)) {
        const QString replaced = engine::Folder(target).file(name);
        const mode_t old = QFileInfo(replaced).isFile() ? modeOf(replaced) : 0;
        const mode_t mode = old ? old : modeOf(staging + name) & archiveMode;
        if (::chmod(native(staging + name).constData(), mode) != 0)
            throw engine::EngineError(kyo::tr("The restored file cannot be put in place: ")
                                          + QString::fromLocal8Bit(std::strerror(errno)),
                                      staging + name);
    }
}

RestoreResult refused(const QString& message)
{
    RestoreResult result;
    result.message = message;
    return result;
}

} // namespace

bool listRestoredProject(const QString& settingsFile, const QString& name, const QString& folder,
                         QString* errorMessage)
{
    store::ProjectList list = store::ProjectList::read(settingsFile);
    const int index = list.indexOf(name);
    if (index >= 0) {
        list.folders[index] = folder;
    } else {
        list.names << name;
        list.folders << folder;
    }
    return list.write(settingsFile, -1, errorMessage);
}

bool makeRestoreFolder(const QString& folder, const QString& archivePath)
{
    if (!QDir().mkpath(folder))
        return false;
    // each read bit of the archive with its search bit
    const mode_t file = modeOf(archivePath) & 0666;
    const mode_t mode = file | (file & 0444) >> 2;
    return ::chmod(native(folder).constData(), mode ? mode | S_IRWXU : S_IRWXU) == 0;
}

void removeRestoreFolder(const QString& folder)
{
    store::removeOperationsLock(folder);
    QDir().rmdir(folder);
}

bool holdsProject(const QString& folder)
{
    for (int n = 1; n <= store::kProjectFileCount; ++n)
        if (QFileInfo(store::projectFile(folder, n)).isFile())
            return true;
    return false;
}

bool projectInUse(const QString& folder)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList({QString::fromLatin1(store::kScratchPrefix) + QLatin1Char('*')},
                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QByteArray lockPath = native(dir.filePath(entry) + QStringLiteral("/.lock"));
        int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC); // asking needs no write access
        if (fd < 0)
            continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_len = 1;
        const bool held = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

QString recoverRestore(const store::PendingRecord& record)
{
    const QString target = engine::Folder::of(record.path).path();
    const QString name = record.facts.value(kStagingFact);
    const QString staging = isStagingName(name) ? target + name + QLatin1Char('/') : QString();
    if (record.steps.contains(kVerifiedStep)) {
        // without its staging folder the switch had ended: the folder goes last
        if (!staging.isEmpty() && QFileInfo(staging).isDir())
            switchFiles(target, staging, splitList(record.facts.value(kNewFact)),
                        splitList(record.facts.value(kOldFact)));
        return kyo::tr("The restore into ") + target + kyo::tr(" was completed.");
    }
    if (!staging.isEmpty())
        QDir(staging).removeRecursively();
    return kyo::tr("An unfinished restore into ") + target + kyo::tr(" was undone; the project is as it was.");
}

void addRestoreRecovery(store::PendingRecovery& recovery)
{
    recovery.add(QString::fromLatin1(kRestoreOperation), recoverRestore);
}

RestoreResult restoreArchive(const QString& archivePath, const QString& targetFolder, const QString& programFolder,
                             const archive::Progress& progress)
{
    const QString target = engine::Folder(targetFolder).path();
    if (!QFileInfo(target).isDir())
        return refused(kyo::tr("Unable to create path") + QStringLiteral(": ") + target);

    RestoreResult result;
    try {
        // a restore into this folder that a killed copy left unfinished ends first
        store::PendingRecovery recovery;
        addRestoreRecovery(recovery);
        result.recovered = recovery.recover(target);
    } catch (const engine::EngineError& e) {
        return refused(platform::engineReason(e.message()) + QStringLiteral(": ") + e.file());
    }
    if (projectInUse(target))
        return refused(kyo::tr("Another user is editing") + QStringLiteral(" ") + target);

    try {
        const QString name = stagingName();
        const QString staging = target + name + QLatin1Char('/');
        store::PendingOperation operation(target, QString::fromLatin1(kRestoreOperation), {{kStagingFact, name}});
        const auto undo = [&](const QString& message) {
            QDir(staging).removeRecursively();
            operation.commit();
            RestoreResult failed = refused(message);
            failed.recovered = result.recovered;
            return failed;
        };
        if (::mkdir(native(staging).constData(), 0700) != 0)
            return undo(kyo::tr("Unable to create path") + QStringLiteral(": ") + staging);

        archive::ZipArchive zip(archivePath);
        // extraction is most of the work; the checks and the switch are quick
        if (progress)
            zip.setProgress([&progress](double done) { return progress(0.9 * done); });
        archive::ExtractLimits limits;
        limits.maxEntries = kMostRestoredEntries;
        const archive::ExtractResult extracted = zip.extractAll(staging, QStringLiteral("kyo*.*"), limits);
        result.skipped = extracted.skipped;
        if (extracted.code == archive::ExtractCode::Cancelled) {
            RestoreResult cancelled = undo(QString());
            cancelled.cancelled = true;
            return cancelled;
        }
        if (extracted.code != archive::ExtractCode::Ok)
            return undo(kyo::tr("Error extracting files") + QStringLiteral(": ") + extracted.message);
        for (const QString& file : QDir(staging).entryList(QDir::Files | QDir::Hidden))
            if (!isOwnProjectFile(file) && !isIntentFile(file))
                QFile::remove(staging + file);

        const QString fault = stagedProjectFault(staging, programFolder);
        if (!fault.isEmpty())
            return undo(kyo::tr("The archive does not hold a sound project") + QStringLiteral(": ") + fault);
        narrowModes(staging, target, archivePath);

        const QStringList newFiles = backupFiles(staging);
        // the old project's intent files go with it; this restore's own stays to the end
        QStringList oldFiles = backupFiles(target);
        oldFiles.removeAll(QFileInfo(operation.record().path).fileName());
        operation.setFact(kNewFact, newFiles.join(QLatin1Char(';')));
        operation.setFact(kOldFact, oldFiles.join(QLatin1Char(';')));
        operation.step(kVerifiedStep);
        switchFiles(target, staging, newFiles, splitList(operation.record().facts.value(kOldFact)));
        operation.commit();
    } catch (const engine::EngineError& e) {
        // the intent file stays: the next opening or restore finishes the switch
        RestoreResult failed = refused(platform::engineReason(e.message()) + QStringLiteral(": ") + e.file());
        failed.recovered = result.recovered;
        return failed;
    }
    if (progress)
        progress(1.0);
    result.ok = true;
    return result;
}

} // namespace kyo::backup
