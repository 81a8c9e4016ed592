#include "charts/InstallCharts.h"

#include "charts/TFrmChr.h"
#include "core/CommandRouter.h"
#include "reports/QtReportOutput.h"

namespace kyo::charts
{

ChartsSubsystem::ChartsSubsystem(const ChartsContext& c)
    : selection_({ c.app, c.dm, c.session, c.currencies })
    , output_(std::make_unique<reports::QtReportOutput>(c.app, c.dialogs, c.mainWindow))
    , window_(
          std::make_unique<platform::OwnedWindow<TFrmChr>>(new TFrmChr(selection_, c.dialogs, *output_, c.mainWindow)))
{
}

ChartsSubsystem::~ChartsSubsystem() = default;

std::unique_ptr<ChartsSubsystem> installCharts(const ChartsContext& context)
{
    auto subsystem = std::make_unique<ChartsSubsystem>(context);
    ChartsSubsystem* s = subsystem.get();
    context.shellHooks.chartWindow = [s] { s->window().run(); };
    return subsystem;
}

} // namespace kyo::charts
