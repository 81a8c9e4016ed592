#include "reports/InstallReports.h"

#include "core/CommandRouter.h"
#include "currency/Currencies.h"
#include "reports/Listings.h"
#include "reports/QtReportOutput.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportRun.h"
#include "reports/TFrmRpt.h"
#include "store/ProjectSession.h"

namespace kyo::reports {

ReportsSubsystem::ReportsSubsystem(const ReportsContext& c)
    : output_(std::make_unique<QtReportOutput>(c.app, c.dialogs, c.mainWindow))
    , run_(std::make_unique<ReportRun>(RunContext { c.app, c.dm, c.session, c.dialogs, c.session.reportDefinition }))
{
    currency::Currencies& currencies = c.currencies;
    dialog_ = std::make_unique<ReportDialog>(ReportDialog::Context { c.app, c.dm, c.session, c.dialogs,
        c.session.reportDefinition,
        [&currencies] {
            QStringList codes;
            for (const auto& entry : currencies.CurList)
                codes << entry.code;
            return codes;
        },
        [this](const QString& folder, const QString& table, const QString& expression) -> std::optional<QString> {
            if (!filterBuilder_)
                return std::nullopt;
            return filterBuilder_(folder, table, expression);
        } });
    window_ = std::make_unique<platform::OwnedWindow<TFrmRpt>>(new TFrmRpt(*dialog_, c.dm, c.mainWindow));
    run_->output = output_.get();
    listings_ = std::make_unique<Listings>(Listings::Context { c.app, c.dm, c.dialogs });
    listings_->output = output_.get();
    registerReportBuilders(*run_);
    run_->currencyCount = [&currencies] { return currencies.CurCount(); };
    run_->currencies = &currencies;
    run_->definitionDialog = [this](int& mode) {
        if (!window().run())
            return false;
        mode = dialog_->outputMode();
        return true;
    };
}

ReportsSubsystem::~ReportsSubsystem() = default;

TFrmRpt& ReportsSubsystem::window()
{
    return **window_;
}

std::unique_ptr<ReportsSubsystem> installReports(const ReportsContext& context)
{
    auto subsystem = std::make_unique<ReportsSubsystem>(context);
    ReportsSubsystem* s = subsystem.get();
    store::ProjectSession& session = context.session;
    context.shellHooks.reportCommand = [&session](int tag) { return session.reportDefinition.applyReportCommand(tag); };
    context.shellHooks.reportRun = [s] { s->run().StartReport(); };
    context.shellHooks.listing = [s](int tag) { s->listings().RunListing(tag); };
    return subsystem;
}

} // namespace kyo::reports
