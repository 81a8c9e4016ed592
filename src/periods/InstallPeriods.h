#pragma once

#include "periods/BalanceCalculation.h"

#include <functional>
#include <memory>

class QWidget;

namespace kyo::app
{
struct AppState;
struct ShellHooks;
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
    app::ShellHooks& shellHooks;
    QWidget* mainWindow;
    std::function<int()> currencyCount; // CurCount
    RateLookup rate; // CurRate
};

// The subsystem's objects, alive as long as the program.
class PeriodsSubsystem
{
public:
    explicit PeriodsSubsystem(const PeriodsContext& context);
    ~PeriodsSubsystem();

    // The balance calculation as the user sees it: a job behind the
    // progress window "Calculating Balances"; an error is told once the
    // window has closed. Reports and new projects call this.
    BalanceResult runBalances(const BalanceJob& job);
    PeriodStepper& stepper() { return *stepper_; }

private:
    platform::Dialogs& dialogs_;
    std::unique_ptr<PeriodStepper> stepper_;
};

// Makes the progress window, fills ShellHooks::periodStep (Period > Close
// and Open) and registers the recovery of an interrupted period move on the
// session. Keep the result for the program's life.
std::unique_ptr<PeriodsSubsystem> installPeriods(const PeriodsContext& context);

} // namespace kyo::periods
