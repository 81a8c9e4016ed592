#include "backup/InstallBackup.h"

#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "backup/BackupCommands.h"
#include "backup/ProjectRestore.h"
#include "backup/TFrmRes.h"
#include "store/ProjectSession.h"

#include <QApplication>
#include <QProgressDialog>

namespace kyo::backup {

namespace {

// A progress dialog that stays hidden for the first moment, so a small
// project's backup shows none; Cancel is read between two steps of the work.
class QtProgressWindow : public ProgressWindow {
public:
    QtProgressWindow(const QString& text, QWidget* parent) : dialog_(text, kyo::tr("Cancel"), 0, 1000, parent)
    {
        dialog_.setObjectName(QStringLiteral("PrgBak"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
    }
    bool update(double done) override
    {
        dialog_.setValue(static_cast<int>(done * 1000));
        QCoreApplication::processEvents();
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
};

} // namespace

BackupSubsystem::BackupSubsystem(const BackupContext& context, const app::ShellPlace& shell)
    : mainWindow_(shell.mainWindow),
      commands_(std::make_unique<BackupCommands>(context.app, context.dialogs,
          BackupCommands::Services {
              [this](const QString& heading, const QString& folder) -> std::optional<QString> {
                  if (!window_->run(heading, folder))
                      return std::nullopt;
                  return window_->folder();
              },
              [this](const QString& text) { return progressWindow(text); },
              [&hooks = shell.hooks] {
                  if (hooks.openProject)
                      hooks.openProject();
              },
              {} })),
      window_(new TFrmRes(context.dialogs, shell.mainWindow))
{
}

BackupSubsystem::~BackupSubsystem() = default;

std::unique_ptr<ProgressWindow> BackupSubsystem::progressWindow(const QString& text)
{
    return std::make_unique<QtProgressWindow>(text, mainWindow_);
}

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
