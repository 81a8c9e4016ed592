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

// A progress window with a Cancel button, shown while a backup or a restore
// works; update returns false once the user has cancelled. It closes when
// the object goes.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual bool update(double done) = 0;
};

// The Backup and Restore commands of the Project menu: every question,
// message and file dialog through Dialogs, so they run the same in a window
// and in a test.
class BackupCommands {
public:
    // What the commands ask of the program besides the dialogs, given at
    // construction; each may be left empty.
    struct Services {
        // The restore dialog: the archive's heading above a field prefilled
        // with the folder; the typed folder, or nullopt on Cancel. Without it
        // the question goes through Dialogs::promptText.
        std::function<std::optional<QString>(const QString& heading, const QString& folder)> askRestoreFolder;
        // Makes the progress window; without it the work shows none.
        std::function<std::unique_ptr<ProgressWindow>(const QString& text)> progressWindow;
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
