#include "charts/InstallCharts.h"

#include "charts/TFrmChr.h"
#include "core/CommandRouter.h"
#include "reports/QtReportOutput.h"

namespace kyo::charts
{

ChartsSubsystem::ChartsSubsystem(const ChartsContext& c, QWidget* mainWindow)
    : selection_({ c.app, c.dm, c.session, c.currencies, c.balances })
    , output_(std::make_unique<reports::QtReportOutput>(c.app, c.dialogs, mainWindow))
    , window_(
          std::make_unique<platform::OwnedWindow<TFrmChr>>(new TFrmChr(selection_, c.dialogs, *output_, mainWindow)))
{
}

ChartsSubsystem::~ChartsSubsystem() = default;

std::unique_ptr<ChartsSubsystem> installCharts(const ChartsContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<ChartsSubsystem>(context, shell.mainWindow);
    ChartsSubsystem* s = subsystem.get();
    shell.hooks.chartWindow = [s] { s->window().run(); };
    return subsystem;
}

} // namespace kyo::charts
