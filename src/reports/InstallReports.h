#pragma once

#include "platform/OwnedWindow.h"
#include "reports/ReportDialog.h"

#include <memory>

class QWidget;

namespace kyo::app {
struct AppState;
struct ShellHooks;
} // namespace kyo::app
namespace kyo::currency {
class Currencies;
}

namespace kyo::reports {

class Listings;
class QtReportOutput;
class ReportRun;
class TFrmRpt;

struct ReportsContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Dialogs& dialogs;
    app::ShellHooks& shellHooks;
    QWidget* mainWindow;
};

// The report subsystem's objects, alive as long as the program: the run
// framework, the definition dialog's logic and window, and the output.
class ReportsSubsystem {
public:
    explicit ReportsSubsystem(const ReportsContext& context);
    ~ReportsSubsystem();
    ReportRun& run() { return *run_; }
    ReportDialog& dialog() { return *dialog_; }
    TFrmRpt& window();
    Listings& listings() { return *listings_; }
    // The filter builder behind the dialog's Filter buttons (none: they do
    // nothing).
    void setFilterBuilder(FilterBuilder builder) { filterBuilder_ = std::move(builder); }

private:
    FilterBuilder filterBuilder_;
    std::unique_ptr<QtReportOutput> output_;
    std::unique_ptr<ReportRun> run_;
    std::unique_ptr<ReportDialog> dialog_;
    std::unique_ptr<Listings> listings_;
    // last, so it goes first: the window over the dialog's logic
    std::unique_ptr<platform::OwnedWindow<TFrmRpt>> window_;
};

// Makes the subsystem and fills ShellHooks::reportRun,
// ShellHooks::reportCommand and ShellHooks::listing: the report commands, the definition window
// and every builder work on the one definition of the project session. Keep the result for the program's life.
std::unique_ptr<ReportsSubsystem> installReports(const ReportsContext& context);

} // namespace kyo::reports
