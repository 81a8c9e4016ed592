#include "backup/InstallBackup.h"

#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "backup/BackupCommands.h"
#include "backup/ProjectRestore.h"
#include "backup/TFrmRes.h"
#include "store/ProjectSession.h"

namespace kyo::backup {

BackupSubsystem::BackupSubsystem(const BackupContext& context)
    : commands_(std::make_unique<BackupCommands>(context.app, context.dialogs)),
      window_(new TFrmRes(context.dialogs, context.mainWindow))
{
    commands_->askRestoreFolder = [this](const QString& heading, const QString& folder) -> std::optional<QString> {
        if (!window_->run(heading, folder))
            return std::nullopt;
        return window_->folder();
    };
}

BackupSubsystem::~BackupSubsystem() = default;

std::unique_ptr<BackupSubsystem> installBackup(const BackupContext& context)
{
    auto subsystem = std::make_unique<BackupSubsystem>(context);
    BackupCommands* commands = &subsystem->commands();
    app::ShellHooks& hooks = context.hooks;
    commands->openProject = [&hooks] {
        if (hooks.openProject)
            hooks.openProject();
    };
    hooks.backupProject = [commands] { commands->backup(); };
    hooks.restoreProject = [commands] { commands->restore(); };
    addRestoreRecovery(context.session.recovery);
    return subsystem;
}

} // namespace kyo::backup
