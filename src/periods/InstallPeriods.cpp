#include "periods/InstallPeriods.h"

#include "core/CommandRouter.h"
#include "engine/EngineError.h"
#include "periods/PeriodStep.h"
#include "periods/BalanceRun.h"
#include "core/Dialogs.h"

namespace kyo::periods
{

PeriodsSubsystem::PeriodsSubsystem(const PeriodsContext& c, QWidget*)
    : dialogs_(c.dialogs)
    , stepper_(std::make_unique<PeriodStepper>(PeriodContext { c.app, c.dm, c.session, c.dialogs, c.currencies, *this }))
{
}

PeriodsSubsystem::~PeriodsSubsystem() = default;

BalanceResult PeriodsSubsystem::runBalances(BalanceJob job)
{
    BalanceResult result = runBalanceJob(dialogs_.jobRunner(), job);
    if (!result.error.isEmpty()) {
        // inside a job of its own (a new project's copy) the error ends
        // that job, whose caller tells it on the window thread
        if (jobs::JobControl::current())
            throw jobs::Failure(result.error);
        dialogs_.error(result.error);
    }
    return result;
}

std::unique_ptr<PeriodsSubsystem> installPeriods(const PeriodsContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<PeriodsSubsystem>(context, shell.mainWindow);
    PeriodsSubsystem* s = subsystem.get();
    platform::Dialogs& dialogs = context.dialogs;
    shell.hooks.periodStep = [s, &dialogs] {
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
