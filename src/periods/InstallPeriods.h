#pragma once

#include "core/CurrencyService.h"
#include "core/ShellPlace.h"
#include "periods/BalanceService.h"

#include <memory>

namespace kyo::app
{
struct AppState;
} // namespace kyo::app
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

class PeriodStepper;

// What the periods subsystem needs of the program.
struct PeriodsContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    app::CurrencyService& currencies; // CurCount, CurRate
};

// The subsystem's objects, alive as long as the program. It is the
// program's balance service: the calculation as the user sees it, a job
// behind the progress window "Calculating Balances" (see core/Job.h), whose
// failure is told once the window has closed (inside another job it ends
// that job instead). The period
// step, the reports, the charts and the new project run it.
class PeriodsSubsystem final : public BalanceService
{
public:
    PeriodsSubsystem(const PeriodsContext& context, QWidget* mainWindow);
    ~PeriodsSubsystem() override;

    BalanceResult runBalances(BalanceJob job) override;
    bool showsErrors() const override { return true; }
    PeriodStepper& stepper() { return *stepper_; }

private:
    platform::Dialogs& dialogs_;
    std::unique_ptr<PeriodStepper> stepper_;
};

// Makes the subsystem, fills ShellHooks::periodStep (Period > Close
// and Open) and registers the recovery of an interrupted period move on the
// session. Keep the result for the program's life.
std::unique_ptr<PeriodsSubsystem> installPeriods(const PeriodsContext& context, const app::ShellPlace& shell);

} // namespace kyo::periods
