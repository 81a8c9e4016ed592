#pragma once

#include "core/CurrencyService.h"
#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"
#include "store/ProjectPicker.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TDM2.h"
#include "store/TFrmPrj.h"

#include <QString>
#include <functional>
#include <memory>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}

namespace kyo::store {

// The project store as the running program holds it: the data modules TDM1
// and TDM2 and the open project (its session and the project picker's
// rules). The data modules come before any window is bound to them.
class StoreModule {
public:
    // status: the main window's status bar (a text, on yellow while busy),
    // where the data module tells what it does.
    StoreModule(app::AppState& app, platform::Dialogs& dialogs, StatusCallback status = {});
    ~StoreModule();

    TDM1& dm() { return *dm1_; }
    TDM2& dm2() { return *dm2_; }
    ProjectSession& session() { return *session_; }
    ProjectPicker& picker() { return *picker_; }
    app::AppState& app() { return app_; }
    platform::Dialogs& dialogs() { return dialogs_; }

private:
    app::AppState& app_;
    platform::Dialogs& dialogs_;
    std::unique_ptr<TDM1> dm1_;
    std::unique_ptr<ProjectSession> session_;
    std::unique_ptr<ProjectPicker> picker_;
    std::unique_ptr<TDM2> dm2_;
};

// What the project commands need besides the store: the currencies (K of
// the enabling rules) and the main window's enabling rules (updateMenus,
// run after a project opened or closed).
struct StoreContext {
    StoreModule& store;
    app::CurrencyService& currencies;
    std::function<void()> updateMenus;
};

// Makes the project list window (Project > Open and Delete) and fills the
// main window's hooks into the store: the project state the enabling rules
// read, the series names, opening, closing, writing the header and the
// project list commands.
std::unique_ptr<platform::OwnedWindow<TFrmPrj>> installStore(const StoreContext& context, const app::ShellPlace& shell);

} // namespace kyo::store
