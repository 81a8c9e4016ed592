#pragma once

#include "charts/ChartSelection.h"
#include "platform/OwnedWindow.h"

#include <memory>

class QWidget;

namespace kyo::app
{
struct ShellHooks;
}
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
    app::ShellHooks& shellHooks;
    QWidget* mainWindow;
};

// The charts' objects, alive as long as the program: the selection's rules,
// the output and the window (last, so it goes first).
class ChartsSubsystem
{
public:
    explicit ChartsSubsystem(const ChartsContext& context);
    ~ChartsSubsystem();
    TFrmChr& window() { return **window_; }
    ChartSelection& selection() { return selection_; }

private:
    ChartSelection selection_;
    std::unique_ptr<reports::QtReportOutput> output_;
    std::unique_ptr<platform::OwnedWindow<TFrmChr>> window_;
};

// Makes the subsystem and fills ShellHooks::chartWindow.
std::unique_ptr<ChartsSubsystem> installCharts(const ChartsContext& context);

} // namespace kyo::charts
