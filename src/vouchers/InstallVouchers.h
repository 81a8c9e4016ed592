#pragma once

#include "core/ShellPlace.h"
#include "filter/FilterEditor.h"
#include "platform/OwnedWindow.h"

#include <functional>
#include <memory>

namespace kyo::app
{
struct AppState;
} // namespace kyo::app
namespace kyo::currency
{
class Currencies;
}
namespace kyo::platform
{
class Dialogs;
class Tones;
} // namespace kyo::platform
namespace kyo::store
{
class ProjectSession;
class TDM1;
class TDM2;
} // namespace kyo::store

namespace kyo::filter
{
class TFrmFlt;
}

namespace kyo::vouchers
{

class QtPrintService;
class TFrmVou;
class TFrmVouBrowse;
class VoucherBrowse;
class VoucherEntry;
class VoucherPrinting;

// What voucher entry and printing need of the running program.
struct VouchersContext {
    app::AppState& app;
    store::TDM1& dm;
    store::TDM2& dm2;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Dialogs& dialogs;
    platform::Tones& tones;
    std::function<void()> openCalculator = {}; // the main window's calculator
};

// The subsystem's objects, alive as long as the program.
class VouchersSubsystem
{
public:
    VouchersSubsystem(const VouchersContext& context, QWidget* mainWindow);
    ~VouchersSubsystem();
    VoucherEntry& entry() { return *entry_; }
    VoucherPrinting& printing() { return *printing_; }
    VoucherBrowse& browse() { return *browse_; }
    TFrmVou& entryWindow() { return *entryWindow_; }
    TFrmVouBrowse& browseWindow() { return *browseWindow_; }
    // The filter builder over any table: the voucher window's, and the report
    // definition's "Filter" buttons.
    filter::FilterEditor filterEditor();

private:
    std::unique_ptr<QtPrintService> service_;
    std::unique_ptr<VoucherPrinting> printing_;
    std::unique_ptr<VoucherEntry> entry_;
    std::unique_ptr<VoucherBrowse> browse_;
    platform::OwnedWindow<filter::TFrmFlt> filterWindow_;
    // bound to entry_, browse_ and filterWindow_: they go first
    platform::OwnedWindow<TFrmVou> entryWindow_;
    platform::OwnedWindow<TFrmVouBrowse> browseWindow_;
};

// Makes the voucher entry and browsing windows and the filter builder, fills
// ShellHooks::voucherWindow (entry, the current vouchers or the archive) and ShellHooks::printVoucherQueue, and registers the recovery of
// an unfinished cancellation with the project session. Keep the result for
// the program's life.
std::unique_ptr<VouchersSubsystem> installVouchers(const VouchersContext& context, const app::ShellPlace& shell);

} // namespace kyo::vouchers
