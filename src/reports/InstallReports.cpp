#include "reports/InstallReports.h"

#include "core/CommandRouter.h"
#include "currency/Currencies.h"
#include "engine/FolderPath.h"
#include "reports/Listings.h"
#include "reports/QtReportOutput.h"
#include "reports/ReportBuilders.h"
#include "reports/TFrmRpt.h"
#include "store/ProjectSession.h"

namespace kyo::reports {

ReportsSubsystem::ReportsSubsystem(const ReportsContext& c, QWidget* mainWindow)
    : output_(std::make_unique<QtReportOutput>(c.app, c.dialogs, mainWindow))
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
        // the definition's "Filter" buttons use the one filter builder
        [editor = c.filterBuilder](const QString& folder, const QString& table,
            const QString& expression) -> std::optional<QString> {
            if (!editor)
                return std::nullopt;
            return editor({ engine::FolderPath::resolve(folder, table), expression });
        } });
    run_ = std::make_unique<ReportRun>(RunContext { c.app, c.dm, c.session, c.dialogs, c.session.reportDefinition },
        RunServices { *output_, *this, c.balances, &currencies }, reportBuilders());
    listings_ = std::make_unique<Listings>(Listings::Context { c.app, c.dm, c.dialogs, *output_ });
    window_ = std::make_unique<platform::OwnedWindow<TFrmRpt>>(new TFrmRpt(*dialog_, c.dm, mainWindow));
}

ReportsSubsystem::~ReportsSubsystem() = default;

TFrmRpt& ReportsSubsystem::window()
{
    return **window_;
}

bool ReportsSubsystem::confirm(int& outputMode)
{
    if (!window().run())
        return false;
    outputMode = dialog_->outputMode();
    return true;
}

std::unique_ptr<ReportsSubsystem> installReports(const ReportsContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<ReportsSubsystem>(context, shell.mainWindow);
    ReportsSubsystem* s = subsystem.get();
    store::ProjectSession& session = context.session;
    shell.hooks.reportCommand = [&session](int tag) { return session.reportDefinition.applyReportCommand(tag); };
    shell.hooks.reportRun = [s] { s->run().StartReport(); };
    shell.hooks.listing = [s](int tag) { s->listings().RunListing(tag); };
    return subsystem;
}

} // namespace kyo::reports
