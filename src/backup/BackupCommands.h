#pragma once

#include <QDateTime>
#include "core/HelpContexts.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}

namespace kyo::backup {

// The Backup and Restore commands of the Project menu: every question,
// message and file dialog through Dialogs, and the archive's writing and
// reading as a job through its runner (the progress window with Cancel), so
// they run the same in a window and in a test.
class BackupCommands {
public:
    // What the commands ask of the program besides the dialogs, given at
    // construction; each may be left empty.
    struct Services {
        // The restore dialog: the archive's heading above a field prefilled
        // with the folder; the typed folder, or nullopt on Cancel. Without it
        // the question goes through Dialogs::promptText.
        std::function<std::optional<QString>(const QString& heading, const QString& folder)> askRestoreFolder;
        // OpenProject of the project named in the application state.
        std::function<void()> openProject;
        // The date and time written into a backup's comment; without it the
        // clock's.
        std::function<QDateTime()> now;
    };

    BackupCommands(app::AppState& app, platform::Dialogs& dialogs, Services services = {});

    // MnPrjBak: backs the open project up.
    void backup();
    // MnPrjRes: restores a backup into a folder, lists it and opens it.
    void restore();

    static constexpr int kHelpContext = app::help::kBackupRestore;

private:
    app::AppState& app_;
    platform::Dialogs& dialogs_;
    Services services_;
};

} // namespace kyo::backup
