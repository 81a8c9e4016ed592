#include "periods/InstallPeriods.h"

#include "core/CommandRouter.h"
#include "engine/EngineError.h"
#include "periods/PeriodStep.h"
#include "periods/TFrmBal.h"
#include "core/Dialogs.h"

namespace kyo::periods
{

PeriodsSubsystem::PeriodsSubsystem(const PeriodsContext& c, QWidget* mainWindow)
    : window_(new TFrmBal(c.dialogs, mainWindow))
    , stepper_(std::make_unique<PeriodStepper>(PeriodContext { c.app, c.dm, c.session, c.dialogs, c.currencies, *this }))
{
}

PeriodsSubsystem::~PeriodsSubsystem() = default;

BalanceResult PeriodsSubsystem::runBalances(BalanceJob job)
{
    return window_->run(std::move(job));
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
