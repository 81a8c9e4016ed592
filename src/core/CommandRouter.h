#pragma once

#include "core/AppState.h"
#include "core/CommandTable.h"
#include "core/MenuRules.h"
#include "core/Dialogs.h"

#include <QChar>
#include <QString>
#include <functional>

namespace kyo::app
{

// What a voucher command opens: the entry of new vouchers, or the browsing of
// the current vouchers or of the archive. The values are the commands' tags.
enum class VoucherView { Entry = 1, Current = 5, Archive = 6 };
// What the projects list is opened for; the values are the commands' tags.
enum class ProjectListMode { Open = 12, Delete = 13 };
// What the currencies window is opened for: Setup > Currencies, or Period > Rates.
enum class CurrencyView { Currencies, Rates };
// Which list the payer/payee and description window shows.
enum class ListView { Payers, Descriptions };

// What the main window's commands reach in the other subsystems. Each
// subsystem fills its hooks when its windows are made; a command whose hook
// is still empty tells the user the function is not available yet.
struct ShellHooks {
    // The project store.
    std::function<ProjectState()> projectState; // P, L, N, C, K and the print queue
    std::function<QString(int series)> seriesName; // from the project header
    std::function<void()> openProject; // OpenProject of AppState::projectName
    std::function<void()> closeProject; // CloseProject
    std::function<void()> writeHeader; // WriteHeader

    // Project commands.
    std::function<bool()> newProject; // the new-project window, first mode; true on OK
    std::function<void(ProjectListMode mode)> projectList;
    std::function<void()> backupProject;
    std::function<void()> restoreProject;

    // Vouchers.
    std::function<void(VoucherView view)> voucherWindow; // its search text cleared
    std::function<void()> printVoucherQueue;

    // Reports: the run over the report definition, and the listings 1 to 5.
    std::function<void()> reportRun;
    // Applies a report command's tag to the process-wide report definition
    // (the project session's: ReportDefinition::applyReportCommand); false
    // when the tag names no report.
    std::function<bool(int tag)> reportCommand;
    std::function<void(int listing)> listing;
    std::function<void()> chartWindow; // the Charts window

    // Periods.
    std::function<void()> periodStep; // opens the closed period or closes the open one
    std::function<void(CurrencyView view)> currencyWindow;
    std::function<void()> importWindow; // import and export

    // Set-up.
    std::function<bool()> reopenAccountsExclusive; // false when another user holds the accounts
    std::function<void(int series)> seriesEditor;
    std::function<void()> usersWindow; // maintenance mode
    std::function<void(ListView view)> listWindow;
    std::function<void()> clearPayerFilter; // after the list window
    std::function<void()> preferences;
};

// Dispatches the commands that belong to other subsystems: project, voucher,
// report, listing, period and set-up commands. The main window's own
// commands (help, calculator, web page, about, printer, exit) stay with it.
class CommandRouter
{
public:
    CommandRouter(AppState& state, platform::Dialogs& dialogs, ShellHooks& hooks);

    // Runs the command. False when it is none of the routed ones.
    bool route(const Command& command);

    // The state the enabling rules see: the store's, or no project while
    // the store has no hook.
    ProjectState projectState() const;

    // OpenProject and CloseProject through the store. Without a store no
    // project can open: the name to reopen is dropped and KYO runs without.
    void openProject();
    void closeProject();

private:
    void notAvailable();
    void reportCommand(int tag);
    void seriesEditorCommand(int series);

    AppState& state_;
    platform::Dialogs& dialogs_;
    ShellHooks& hooks_;
};

} // namespace kyo::app
