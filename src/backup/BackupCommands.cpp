#include "backup/BackupCommands.h"
#include "core/EngineMessages.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "backup/BackupNaming.h"
#include "backup/ProjectBackup.h"
#include "backup/ProjectRestore.h"
#include "engine/Folder.h"
#include "engine/FolderPath.h"
#include "core/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace kyo::backup {

namespace {

std::vector<platform::FileFilter> archiveFilters()
{
    return {{kyo::tr("Archive files") + QStringLiteral(" (*.zip)"), {QStringLiteral("*.zip")}}};
}

} // namespace

BackupCommands::BackupCommands(app::AppState& app, platform::Dialogs& dialogs, Services services)
    : app_(app), dialogs_(dialogs), services_(std::move(services)) {}

void BackupCommands::backup()
{
    using platform::Answer;
    using platform::Buttons;
    using platform::MessageKind;
    const QString folder = engine::FolderPath::withSlash(app_.projectFolder);
    const LastBackup last = lastBackup(folder, app_.projectName);

    platform::FileRequest request;
    request.defaultSuffix = QStringLiteral("zip");
    request.filters = archiveFilters();
    request.folder = last.folder;
    request.fileName = nextBackupName(last.file);
    // an existing archive gets KYO's own question, with its comment
    request.confirmOverwrite = false;
    const std::optional<QString> chosen = dialogs_.saveFile(request);
    if (!chosen)
        return;
    QString file = *chosen;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    const QFileInfo info(file);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        dialogs_.error(kyo::tr("Invalid path"), kHelpContext);
        return;
    }
    if (sameFileSystem(info.absolutePath(), folder)
        && dialogs_.ask(MessageKind::Warning,
                        kyo::tr("Backup to same drive is NOT recommended.") + QLatin1Char('\n') + kyo::tr("Continue?"),
                        Buttons::YesNo, kHelpContext)
            != Answer::Yes)
        return;
    if (info.exists()) {
        const archive::ZipArchive existing(file);
        if (dialogs_.ask(MessageKind::Warning,
                         kyo::tr("File ") + info.fileName() + kyo::tr(" exists already") + QStringLiteral(" :")
                             + QLatin1Char('\n') + existing.comment() + QLatin1Char('\n') + kyo::tr("Continue?"),
                         Buttons::YesNo, kHelpContext)
            != Answer::Yes)
            return;
    }

    BackupRequest backup;
    backup.projectFolder = folder;
    backup.projectName = app_.projectName;
    backup.archive = info.absoluteFilePath();
    backup.when = services_.now ? services_.now() : QDateTime::currentDateTime();
    const QString label = kyo::tr("Backup") + QStringLiteral(": ") + info.fileName();
    const jobs::Outcome outcome = dialogs_.jobRunner().run(
        {kyo::tr("Backup"), QStringLiteral("PrgBak"), kHelpContext, {}, false}, [&](jobs::JobControl& control) {
            backup.progress = control.shareCallback(label);
            try {
                writeBackup(backup);
            } catch (const archive::ArchiveCancelled&) {
                throw jobs::Stopped(); // the archive is not written, an older one stays
            } catch (const archive::ArchiveError& e) {
                throw jobs::Failure(kyo::tr("Backup failed") + QLatin1Char('\n') + platform::engineReason(e.message())
                                    + QLatin1Char('\n') + e.file());
            }
        });
    if (outcome.stopped())
        return;
    if (outcome.failed()) {
        dialogs_.error(outcome.error, kHelpContext);
        return;
    }
    QString error;
    if (!recordBackup(folder, backup.archive, &error))
        dialogs_.error(kyo::tr("The project header could not be written: ") + error, kHelpContext);
    dialogs_.information(kyo::tr("Backup done: ") + backup.archive, kHelpContext);
}

void BackupCommands::restore()
{
    platform::FileRequest request;
    request.defaultSuffix = QStringLiteral("zip");
    request.filters = archiveFilters();
    request.mustExist = true;
    const std::optional<QString> chosen = dialogs_.openFile(request);
    if (!chosen)
        return;
    const QString file = *chosen;
    const QFileInfo info(file);
    const archive::ZipArchive zip(file);
    const BackupComment comment = parseBackupComment(zip.comment());
    // a foreign archive, or one that names no project, gets no restore dialog
    if (!zip.readable() || !comment.isBackup()) {
        dialogs_.error(info.fileName() + kyo::tr(" is NOT a KYO backup"), kHelpContext);
        return;
    }

    const std::optional<QString> typed = services_.askRestoreFolder
        ? services_.askRestoreFolder(comment.heading, comment.folder)
        : dialogs_.promptText({kyo::tr("Restore"), comment.heading + QLatin1Char('\n') + kyo::tr("Enter restore path"),
                               comment.folder, 0});
    if (!typed)
        return;
    QString path = typed->trimmed();
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (path.size() <= 2 || !QDir::isAbsolutePath(path)) {
        dialogs_.error(kyo::tr("Invalid path") + QStringLiteral(": ") + *typed, kHelpContext);
        return;
    }
    const QString target = engine::Folder(QDir::cleanPath(path)).path();
    const bool existed = QFileInfo(target).isDir();
    if (existed) {
        if (!dialogs_.confirm(kyo::tr("Confirm restore ") + info.fileName() + QLatin1Char('\n') + comment.heading
                                  + QLatin1Char('\n') + kyo::tr("Continue?"),
                              kHelpContext))
            return;
    } else if (!makeRestoreFolder(target, info.absoluteFilePath())) {
        dialogs_.error(kyo::tr("Unable to create path") + QStringLiteral(": ") + target, kHelpContext);
        return;
    }

    const QString label = kyo::tr("Restore") + QStringLiteral(": ") + info.fileName();
    RestoreResult result;
    const jobs::Outcome outcome = dialogs_.jobRunner().run(
        {kyo::tr("Restore"), QStringLiteral("PrgRes"), kHelpContext, {}, false}, [&](jobs::JobControl& control) {
            // a stop ends the extraction; the project in the folder stays as it was
            result = restoreArchive(info.absoluteFilePath(), target, app_.programFolder, control.shareCallback(label));
        });
    if (outcome.failed()) {
        result.ok = false;
        result.message = outcome.error;
    }
    for (const QString& message : result.recovered)
        dialogs_.information(message, kHelpContext);
    if (result.cancelled) {
        if (!existed)
            removeRestoreFolder(target);
        return;
    }
    if (!result.ok) {
        if (!existed)
            removeRestoreFolder(target); // the folder made for the restore, left empty
        dialogs_.error(result.message, kHelpContext);
        return;
    }
    dialogs_.information(kyo::tr("Restore done"), kHelpContext);

    QString error;
    if (!listRestoredProject(app_.settingsFile, comment.projectName, target, &error)) {
        dialogs_.error(error, kHelpContext);
        return;
    }
    app_.projectName = comment.projectName;
    if (services_.openProject)
        services_.openProject();
}

} // namespace kyo::backup
