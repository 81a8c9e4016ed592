#include "backup/ProjectBackup.h"

#include "core/IniFile.h"
#include "backup/BackupNaming.h"
#include "engine/FileLock.h"
#include "engine/Folder.h"
#include "core/Translation.h"
#include "store/PendingOperation.h"
#include "store/ProjectFiles.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace kyo::backup {

namespace {

QString headerPath(const QString& projectFolder)
{
    return store::projectFile(projectFolder, store::ProjectFile::Header);
}

const QString kSection = QString::fromLatin1(store::kHeaderSection);

} // namespace

void writeBackup(const BackupRequest& request)
{
    const QString folder = engine::Folder(request.projectFolder).path();
    archive::ZipArchive zip(request.archive);
    zip.setComment(backupComment(request.when, request.projectName, folder));
    zip.setProgress(request.progress);
    // Appends and posts of every copy take a table's header lock
    // exclusively, so holding it shared while the table is read keeps the
    // table in one state (and needs no write access to the project).
    zip.setReadLock({[](int fd) { engine::FileLock::lockWait(fd, engine::FileLock::kHeaderLockOffset,
                                                             engine::FileLock::Kind::Shared); },
                     [](int fd) { engine::FileLock::unlock(fd, engine::FileLock::kHeaderLockOffset); }});
    // the archive holds the password codes of the header: it is no more
    // readable than the header itself
    struct stat header {};
    if (::stat(QFile::encodeName(headerPath(folder)).constData(), &header) == 0)
        zip.setFileMode(header.st_mode & 0666);
    // one state of the whole project: the operations over several files of
    // other copies end first, and the next ones wait for the archive
    store::OperationsPause pause;
    if (!pause.acquire(folder, request.operationWaitMs))
        throw archive::ArchiveError(
            kyo::tr(N_("An operation of another copy on the project did not end in time; try the backup again later.")),
            folder);
    zip.addFiles(folder, backupFiles(folder));
}

LastBackup lastBackup(const QString& projectFolder, const QString& projectName)
{
    app::IniFile header;
    header.load(headerPath(projectFolder));
    LastBackup last;
    last.folder = header.value(kSection, QStringLiteral("BakPat"), QString());
    last.file = header.value(kSection, QStringLiteral("BakFil"), QString());
    if (last.file.isEmpty())
        last.file = firstBackupFile(projectName);
    return last;
}

bool recordBackup(const QString& projectFolder, const QString& archive, QString* errorMessage)
{
    const QString path = headerPath(projectFolder);
    app::IniFile header;
    if (!header.load(path)) {
        if (errorMessage)
            *errorMessage = path;
        return false;
    }
    const QFileInfo info(archive);
    header.setValue(kSection, QStringLiteral("BakPat"), engine::Folder(info.absolutePath()).path());
    header.setValue(kSection, QStringLiteral("BakFil"), info.fileName());
    return header.save(path, nullptr, errorMessage);
}

bool sameFileSystem(const QString& path, const QString& otherPath)
{
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(path).constData(), &a) != 0 || ::stat(QFile::encodeName(otherPath).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev;
}

} // namespace kyo::backup
