#pragma once

#include "core/ShellPlace.h"
#include "filter/FilterEditor.h"
#include "platform/OwnedWindow.h"
#include "reports/ReportDialog.h"
#include "reports/ReportRun.h"

#include <memory>

namespace kyo::app {
struct AppState;
} // namespace kyo::app
namespace kyo::currency {
class Currencies;
}
namespace kyo::periods {
class BalanceService;
}

namespace kyo::reports {

class Listings;
class QtReportOutput;
class TFrmRpt;

// What the report subsystem needs of the running program: the project, the
// currencies, the filter builder behind the definition's "Filter" buttons
// and the balance calculation with its progress window.
struct ReportsContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Dialogs& dialogs;
    filter::FilterEditor filterBuilder;
    periods::BalanceService& balances;
};

// The report subsystem's objects, alive as long as the program: the output,
// the definition dialog's logic, the run framework, the listings and the
// definition window (last, so it goes first). The subsystem is the run's
// definition window: it shows TFrmRpt.
class ReportsSubsystem : private DefinitionWindow {
public:
    ReportsSubsystem(const ReportsContext& context, QWidget* mainWindow);
    ~ReportsSubsystem() override;
    ReportRun& run() { return *run_; }
    ReportDialog& dialog() { return *dialog_; }
    TFrmRpt& window();
    Listings& listings() { return *listings_; }

private:
    bool confirm(int& outputMode) override;

    std::unique_ptr<QtReportOutput> output_;
    std::unique_ptr<ReportDialog> dialog_;
    std::unique_ptr<ReportRun> run_;
    std::unique_ptr<Listings> listings_;
    // last, so it goes first: the window over the dialog's logic
    std::unique_ptr<platform::OwnedWindow<TFrmRpt>> window_;
};

// Makes the subsystem and fills ShellHooks::reportRun,
// ShellHooks::reportCommand and ShellHooks::listing: the report commands, the definition window
// and every builder work on the one definition of the project session. Keep the result for the program's life.
std::unique_ptr<ReportsSubsystem> installReports(const ReportsContext& context, const app::ShellPlace& shell);

} // namespace kyo::reports
