#include "periods/InstallPeriods.h"

#include "core/CommandRouter.h"
#include "engine/EngineError.h"
#include "periods/PeriodStep.h"
#include "periods/BalanceRun.h"
#include "core/Dialogs.h"

namespace kyo::periods
{

PeriodsSubsystem::PeriodsSubsystem(const PeriodsContext& c)
    : dialogs_(c.dialogs)
{
    PeriodContext period { c.app, c.dm, c.session, c.dialogs, c.currencyCount, c.rate };
    stepper_ = std::make_unique<PeriodStepper>(period);
}

PeriodsSubsystem::~PeriodsSubsystem() = default;

BalanceResult PeriodsSubsystem::runBalances(const BalanceJob& job)
{
    BalanceResult result = runBalanceJob(dialogs_.jobRunner(), job);
    if (!result.error.isEmpty()) {
        // inside a job of its own (a report's preparation) the error ends
        // that job, whose caller tells it on the window thread
        if (jobs::JobControl::current())
            throw jobs::Failure(result.error);
        dialogs_.error(result.error);
    }
    return result;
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
