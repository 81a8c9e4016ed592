#pragma once

#include "store/ProjectPicker.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TDM2.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kyo::app {
struct AppState;
struct ShellHooks;
enum class ProjectListMode;
}
namespace kyo::platform {
class Dialogs;
}

namespace kyo::store {

class TFrmPrj;

// The project store as the running program holds it: the data modules, the
// open project and the project list window, and the main window's hooks
// into them. Made in the start order: the data module TDM1 before any
// window, the list window with the other windows, TDM2 last.
class StoreModule {
public:
    StoreModule(app::AppState& app, platform::Dialogs& dialogs);
    ~StoreModule();

    void createWindows(QWidget* parent);
    void createLastModule();

    // Fills the main window's hooks. updateMenus applies the enabling rules;
    // status shows a text in the status bar, on yellow while busy.
    void install(app::ShellHooks& hooks, std::function<void()> updateMenus, StatusCallback status);

    TDM1& dm() { return *dm1_; }
    TDM2* dm2() { return dm2_.get(); }
    ProjectSession& session() { return *session_; }

    // The number of currencies (K of the enabling rules), from the currency
    // subsystem once it is there.
    std::function<int()> currencyCount;

private:
    void projectListCommand(app::ShellHooks& hooks, app::ProjectListMode mode);
    int printQueueCount();

    app::AppState& app_;
    platform::Dialogs& dialogs_;
    std::unique_ptr<TDM1> dm1_;
    std::unique_ptr<ProjectSession> session_;
    std::unique_ptr<ProjectPicker> picker_;
    QPointer<TFrmPrj> projectWindow_;  // owned by its parent window
    std::unique_ptr<TDM2> dm2_;
};

} // namespace kyo::store
