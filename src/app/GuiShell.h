#pragma once

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "platform/OwnedWindow.h"
#include "platform/QtDialogs.h"
#include "platform/QtTones.h"

#include <QObject>
#include <QString>
#include <memory>

namespace kyo::charts
{
class ChartsSubsystem;
}
namespace kyo::platform
{
class TerminationSignals;
}
namespace kyo::store
{
class StoreModule;
class TFrmPrj;
}
namespace kyo::currency
{
class CurrencySubsystem;
}
namespace kyo::lists
{
class TFrmPyr;
}
namespace kyo::prefs
{
class TFrmPrf;
}
namespace kyo::users
{
class TFrmPas;
}
namespace kyo::accounts
{
class TFrmAcc;
}
namespace kyo::vouchers
{
class VouchersSubsystem;
}
namespace kyo::import
{
class ImportSubsystem;
}
namespace kyo::backup
{
class BackupSubsystem;
}
namespace kyo::reports
{
class ReportsSubsystem;
}
namespace kyo::periods
{
class PeriodsSubsystem;
}
namespace kyo::newproject
{
class NewProjectSubsystem;
}

namespace kyo::app
{

class HelpKeyFilter;
class TFrmAll;

// The running program: its state, the dialog and tone services, the data
// modules and windows in their order of creation (all live until the end),
// and the one orderly end that closing the main window, SIGTERM, SIGINT,
// SIGHUP and the end of the desktop session all run.
class GuiShell : public QObject
{
    Q_OBJECT
public:
    // The QApplication must exist. configHome overrides XDG_CONFIG_HOME
    // (tests). Selects the language before any window is made.
    explicit GuiShell(const QString& programFolder, const QString& configHome = {});
    ~GuiShell() override;

    AppState& state() { return state_; }
    ShellHooks& hooks() { return hooks_; }
    TFrmAll& mainWindow() { return *mainWindow_; }
    platform::QtDialogs& dialogs() { return dialogs_; }
    platform::QtTones& tones() { return tones_; }
    store::StoreModule& store() { return *store_; }

    // Shows the main window; its first showing runs the start sequence.
    void show();

    // Program end: WriteSettings, then the project closes. Runs once. With
    // interactive, a failure to write the settings is shown in a box;
    // otherwise (a signal, the session ending) it goes to standard error.
    void endProgram(bool interactive);
    bool ended() const { return ended_; }

private:
    AppState state_;
    ShellHooks hooks_;
    platform::QtDialogs dialogs_;
    platform::QtTones tones_;
    // the subsystems in the order they are made (see the constructor)
    std::unique_ptr<TFrmAll> mainWindow_;
    std::unique_ptr<store::StoreModule> store_;
    std::unique_ptr<currency::CurrencySubsystem> currency_;
    std::unique_ptr<platform::OwnedWindow<store::TFrmPrj>> storeWindow_;
    std::unique_ptr<backup::BackupSubsystem> backup_;
    std::unique_ptr<platform::OwnedWindow<lists::TFrmPyr>> lists_;
    std::unique_ptr<platform::OwnedWindow<prefs::TFrmPrf>> prefs_;
    std::unique_ptr<platform::OwnedWindow<users::TFrmPas>> users_;
    std::unique_ptr<platform::OwnedWindow<accounts::TFrmAcc>> accounts_;
    std::unique_ptr<vouchers::VouchersSubsystem> vouchers_;
    std::unique_ptr<periods::PeriodsSubsystem> periods_;
    std::unique_ptr<reports::ReportsSubsystem> reports_;
    std::unique_ptr<newproject::NewProjectSubsystem> newProject_;
    std::unique_ptr<charts::ChartsSubsystem> charts_;
    std::unique_ptr<import::ImportSubsystem> import_;
    std::unique_ptr<HelpKeyFilter> helpKeys_;
    platform::TerminationSignals* signals_ = nullptr;
    bool ended_ = false;
};

// The kyo executable: reads the command line (KyoCommandLine) and runs
// what it asks for; without a command, the program's window.
int runKyo(int argc, char** argv);

// The window run, once the KyoApplication exists: with a folder, that
// project is the one the start opens. Returns when the main window closes.
int runProgramWindow(const QString& folder);

} // namespace kyo::app
