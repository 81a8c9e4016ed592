#pragma once

#include "charts/ChartSelection.h"
#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"

#include <memory>
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::reports
{
class QtReportOutput;
}

namespace kyo::charts
{

class TFrmChr;

struct ChartsContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Dialogs& dialogs;
    periods::BalanceService& balances; // with its progress window
};

// The charts' objects, alive as long as the program: the selection's rules,
// the output and the window (last, so it goes first).
class ChartsSubsystem
{
public:
    ChartsSubsystem(const ChartsContext& context, QWidget* mainWindow);
    ~ChartsSubsystem();
    TFrmChr& window() { return **window_; }
    ChartSelection& selection() { return selection_; }

private:
    ChartSelection selection_;
    std::unique_ptr<reports::QtReportOutput> output_;
    std::unique_ptr<platform::OwnedWindow<TFrmChr>> window_;
};

// Makes the subsystem and fills ShellHooks::chartWindow.
std::unique_ptr<ChartsSubsystem> installCharts(const ChartsContext& context, const app::ShellPlace& shell);

} // namespace kyo::charts
