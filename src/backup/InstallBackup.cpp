#include "backup/InstallBackup.h"

#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "backup/BackupCommands.h"
#include "backup/ProjectRestore.h"
#include "backup/TFrmRes.h"
#include "store/ProjectSession.h"

namespace kyo::backup {

BackupSubsystem::BackupSubsystem(const BackupContext& context, const app::ShellPlace& shell)
    : commands_(std::make_unique<BackupCommands>(context.app, context.dialogs,
          BackupCommands::Services {
              [this](const QString& heading, const QString& folder) -> std::optional<QString> {
                  if (!window_->run(heading, folder))
                      return std::nullopt;
                  return window_->folder();
              },
              [&hooks = shell.hooks] {
                  if (hooks.openProject)
                      hooks.openProject();
              },
              {} })),
      window_(new TFrmRes(context.dialogs, shell.mainWindow))
{
}

BackupSubsystem::~BackupSubsystem() = default;

std::unique_ptr<BackupSubsystem> installBackup(const BackupContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<BackupSubsystem>(context, shell);
    BackupCommands* commands = &subsystem->commands();
    app::ShellHooks& hooks = shell.hooks;
    hooks.backupProject = [commands] { commands->backup(); };
    hooks.restoreProject = [commands] { commands->restore(); };
    addRestoreRecovery(context.session.recovery);
    return subsystem;
}

} // namespace kyo::backup
