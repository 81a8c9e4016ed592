#pragma once

#include "core/CurrencyService.h"
#include "periods/BalanceService.h"

#include <functional>

namespace kyo::app
{
struct AppState;
}
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
class ProjectSession;
class TDM1;
} // namespace kyo::store

namespace kyo::periods
{

// What closing and opening a period need of the running program.
struct PeriodContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    app::CurrencyService& currencies; // CurCount, CurRate
    // Runs a calculation as the user sees it (the progress window) and gives
    // back its result.
    BalanceService& balances;
};

// PeriodStep: closes the open period, or opens the next one when it is
// closed, with every question, check and message of the two steps. The
// balances, the archive move and the header change as one operation (see
// PeriodMove.h), run as one job through the dialogs' runner.
class PeriodStepper final : public BalanceJobs
{
public:
    explicit PeriodStepper(const PeriodContext& context) : c_(context) { }

    void PeriodStep();

    // A calculation job over the open project for the definition string:
    // the accounts table TblAcc is bound to, the series counts, the rates.
    BalanceJob jobFor(const definition::ReportDefinition& definition) const override;
    // Runs a calculation through the balance service; a failure the service
    // has not shown is shown here.
    BalanceResult run(BalanceJob& job);

private:
    void reopenAccounts();
    PeriodContext c_;
};

// Registers the recovery of an interrupted period move on the session: the
// next opening finishes or undoes it and says so.
void registerPeriodRecovery(store::ProjectSession& session, app::AppState& app);

} // namespace kyo::periods
