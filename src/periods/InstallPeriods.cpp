#include "periods/InstallPeriods.h"

#include "core/CommandRouter.h"
#include "engine/EngineError.h"
#include "periods/PeriodStep.h"
#include "periods/TFrmBal.h"
#include "core/Dialogs.h"

namespace kyo::periods
{

PeriodsSubsystem::PeriodsSubsystem(const PeriodsContext& c)
    : window_(new TFrmBal(c.dialogs, c.mainWindow))
{
    PeriodContext period { c.app, c.dm, c.session, c.dialogs, c.currencyCount, c.rate,
        [this](BalanceJob& job) { return runBalances(job); } };
    stepper_ = std::make_unique<PeriodStepper>(period);
}

PeriodsSubsystem::~PeriodsSubsystem() = default;

BalanceResult PeriodsSubsystem::runBalances(BalanceJob job)
{
    return window_->run(std::move(job));
}

std::unique_ptr<PeriodsSubsystem> installPeriods(const PeriodsContext& context)
{
    auto subsystem = std::make_unique<PeriodsSubsystem>(context);
    PeriodsSubsystem* s = subsystem.get();
    platform::Dialogs& dialogs = context.dialogs;
    context.shellHooks.periodStep = [s, &dialogs] {
        try {
            s->stepper().PeriodStep();
        } catch (const engine::EngineError& e) {
            dialogs.engineError(e);
        }
    };
    registerPeriodRecovery(context.session, context.app);
    return subsystem;
}

} // namespace kyo::periods
