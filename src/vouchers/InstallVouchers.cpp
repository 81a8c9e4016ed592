#include "vouchers/InstallVouchers.h"

#include "core/CommandRouter.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "filter/TFrmFlt.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "vouchers/QtPrintService.h"
#include "vouchers/TFrmVou.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherCancel.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherPrinting.h"

namespace kyo::vouchers
{

VouchersSubsystem::VouchersSubsystem(const VouchersContext& c, QWidget* mainWindow)
    : service_(std::make_unique<QtPrintService>(c.app))
    , printing_(std::make_unique<VoucherPrinting>(
          PrintingContext {c.app, c.dm, c.session, c.currencies, c.dialogs, *service_}))
    , entry_(std::make_unique<VoucherEntry>(EntryContext {c.app, c.dm, c.dm2, c.session, c.currencies, c.tones, *printing_}))
    , browse_(std::make_unique<VoucherBrowse>(c.app, c.dm, c.session, c.dialogs, *printing_))
    , filterWindow_(new filter::TFrmFlt(c.app, mainWindow))
    , window_(new TFrmVou(*entry_, c.app, mainWindow, c.openCalculator))
{
    window_->setBrowser(browse_.get(), filter::filterEditor(*filterWindow_));
}

VouchersSubsystem::~VouchersSubsystem() = default;

filter::FilterEditor VouchersSubsystem::filterEditor() { return filter::filterEditor(*filterWindow_); }

std::unique_ptr<VouchersSubsystem> installVouchers(const VouchersContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<VouchersSubsystem>(context, shell.mainWindow);
    VouchersSubsystem* s = subsystem.get();
    platform::Dialogs& dialogs = context.dialogs;
    vouchers::registerCancelRecovery(context.session.recovery);
    shell.hooks.voucherWindow = [s, &dialogs](int mode) {
        try {
            s->window().showMode(mode);
        } catch (const engine::EngineError& e) {
            s->browse().close();
            s->entry().close();
            dialogs.engineError(e);
        }
    };
    shell.hooks.printVoucherQueue = [s] { s->printing().PrintQueue(); };
    return subsystem;
}

} // namespace kyo::vouchers
