#include "app/BackupOnTerminal.h"
#include "core/EngineMessages.h"

#include "app/Recoveries.h"
#include "cli/CommandLine.h"
#include "core/Job.h"
#include "core/Translation.h"
#include "backup/BackupNaming.h"
#include "backup/ProjectBackup.h"
#include "backup/ProjectRestore.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "store/PendingOperation.h"
#include "store/ProjectFolder.h"
#include "store/ProjectList.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace kyo::app {

namespace {

// Every answer is one line: exit status 1 comes with the reason.
int fail(const QString& message)
{
    QString line = message;
    line.replace(QLatin1Char('\n'), QStringLiteral("; "));
    std::fprintf(stderr, "kyo: %s\n", line.toLocal8Bit().constData());
    return 1;
}

void say(const QString& message)
{
    std::fprintf(stdout, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stdout);
}

QString absoluteFolder(const QString& folder)
{
    return engine::Folder::absolute(folder).path();
}

// The name the project has in the project list, else its folder's name.
QString listedName(const QString& settingsFile, const QString& folder)
{
    const store::ProjectList list = store::ProjectList::read(settingsFile);
    const int index = list.indexOfFolder(folder);
    return index >= 0 ? list.names[index] : QDir(folder).dirName().left(store::kProjectNameLength);
}

} // namespace

int backupOnTerminal(const QString& programFolder, const QString& settingsFile, const QString& folderArgument,
                     const QString& archiveArgument, bool replace)
{
    if (folderArgument.isEmpty())
        return fail(kyo::tr("--backup needs a project folder"));
    const QString folder = absoluteFolder(folderArgument);
    if (store::CheckProjectFolder(folder, programFolder) != 0)
        return fail(kyo::tr("KYO data files not found in ") + folder);
    try {
        store::PendingRecovery recovery;
        addEveryRecovery(recovery, QDate::currentDate());
        for (const QString& message : recovery.recover(folder))
            say(message);
    } catch (const engine::EngineError& e) {
        return fail(platform::engineReason(e.message()) + QStringLiteral(": ") + e.file());
    }
    const QString name = listedName(settingsFile, folder);
    QString archive = archiveArgument;
    if (archive.isEmpty()) {
        const backup::LastBackup last = backup::lastBackup(folder, name);
        if (last.folder.isEmpty())
            return fail(kyo::tr("No archive given, and the project has no folder of a last backup"));
        // the next name that is new: an older archive is never replaced unasked
        archive = backup::nextFreeBackupName(engine::Folder(last.folder).path(), last.file);
        if (archive.isEmpty())
            return fail(kyo::tr("Every next name of a backup is taken in ") + last.folder);
    }
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".zip");
    const QFileInfo info(QDir::current().absoluteFilePath(archive));
    if (info.exists() && !replace)
        return fail(info.absoluteFilePath() + kyo::tr(" exists already; give --replace to replace it"));
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(kyo::tr("Invalid path") + QStringLiteral(": ") + info.absolutePath());
    if (backup::sameFileSystem(info.absolutePath(), folder))
        std::fprintf(stderr, "kyo: %s\n", kyo::tr("Backup to same drive is NOT recommended.").toLocal8Bit().constData());

    backup::BackupRequest request;
    request.projectFolder = folder;
    request.projectName = name;
    request.archive = info.absoluteFilePath();
    request.when = QDateTime::currentDateTime();
    jobs::TerminalRunner runner;
    const QString label = kyo::tr("Backing up");
    const jobs::Outcome outcome = runner.run({kyo::tr("Backup"), {}, 0, {}, false}, [&](jobs::JobControl& control) {
        request.progress = control.shareCallback(label);
        try {
            backup::writeBackup(request);
        } catch (const archive::ArchiveError& e) {
            throw jobs::Failure(platform::engineReason(e.message()) + QStringLiteral(" ") + e.file());
        }
    });
    if (!outcome.finished())
        return fail(kyo::tr("Backup failed") + QStringLiteral(": ") + outcome.error);
    QString error;
    if (!backup::recordBackup(folder, request.archive, &error))
        return fail(kyo::tr("The project header could not be written: ") + error);
    say(kyo::tr("Backup done: ") + request.archive);
    return 0;
}

int restoreOnTerminal(const QString& programFolder, const QString& settingsFile, const QString& archiveArgument,
                      const QString& folderArgument, bool replace)
{
    if (archiveArgument.isEmpty() || folderArgument.isEmpty())
        return fail(kyo::tr("--restore needs an archive and a folder"));
    const QFileInfo info(QDir::current().absoluteFilePath(archiveArgument));
    const archive::ZipArchive zip(info.absoluteFilePath());
    const backup::BackupComment comment = backup::parseBackupComment(zip.comment());
    if (!info.isFile() || !zip.readable() || !comment.isBackup())
        return fail(info.fileName() + kyo::tr(" is NOT a KYO backup"));
    const QString folder = absoluteFolder(folderArgument);
    const bool existed = QFileInfo(folder).isDir();
    // nobody is asked here: a project in the folder is replaced only on request
    if (existed && !replace && backup::holdsProject(folder))
        return fail(folder + kyo::tr(" holds a project already; give --replace to replace it"));
    if (!existed && !backup::makeRestoreFolder(folder, info.absoluteFilePath()))
        return fail(kyo::tr("Unable to create path") + QStringLiteral(": ") + folder);
    jobs::TerminalRunner runner;
    const QString label = kyo::tr("Restoring");
    backup::RestoreResult result;
    const jobs::Outcome outcome = runner.run({kyo::tr("Restore"), {}, 0, {}, false}, [&](jobs::JobControl& control) {
        result = backup::restoreArchive(info.absoluteFilePath(), folder, programFolder, control.shareCallback(label));
    });
    if (!outcome.finished()) {
        result.ok = false;
        result.message = outcome.error;
    }
    for (const QString& message : result.recovered)
        say(message);
    if (!result.ok) {
        if (!existed)
            backup::removeRestoreFolder(folder); // the folder made for the restore, left empty
        return fail(result.message);
    }

    QString error;
    if (!backup::listRestoredProject(settingsFile, comment.projectName, folder, &error))
        return fail(error);
    say(kyo::tr("Restore done") + QStringLiteral(": ") + comment.projectName + QStringLiteral(" = ") + folder);
    return 0;
}

} // namespace kyo::app
