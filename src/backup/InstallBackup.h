#pragma once

#include "backup/BackupCommands.h"
#include "backup/TFrmRes.h"
#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"

#include <memory>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}
namespace kyo::store {
class ProjectSession;
}

namespace kyo::backup {

class BackupCommands;

struct BackupContext {
    app::AppState& app;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
};

// The backup subsystem as the running program holds it: the two commands,
// the restore dialog and the progress window.
class BackupSubsystem {
public:
    BackupSubsystem(const BackupContext& context, const app::ShellPlace& shell);
    ~BackupSubsystem();
    BackupCommands& commands() { return *commands_; }
    TFrmRes& restoreWindow() { return *window_; }

private:
    std::unique_ptr<BackupCommands> commands_;
    platform::OwnedWindow<TFrmRes> window_; // the last member: it goes first
};

// Makes the subsystem, fills the Backup and Restore hooks and registers the
// recovery of an unfinished restore with the opening.
std::unique_ptr<BackupSubsystem> installBackup(const BackupContext& context, const app::ShellPlace& shell);

} // namespace kyo::backup
