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
#include "vouchers/TFrmVouBrowse.h"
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
    , entryWindow_(new TFrmVou(*entry_, c.app, mainWindow, c.openCalculator))
    , browseWindow_(new TFrmVouBrowse(
          *entry_, *browse_, filter::filterEditor(*filterWindow_), c.app, mainWindow, c.openCalculator))
{
}

VouchersSubsystem::~VouchersSubsystem() = default;

filter::FilterEditor VouchersSubsystem::filterEditor() { return filter::filterEditor(*filterWindow_); }

std::unique_ptr<VouchersSubsystem> installVouchers(const VouchersContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<VouchersSubsystem>(context, shell.mainWindow);
    VouchersSubsystem* s = subsystem.get();
    platform::Dialogs& dialogs = context.dialogs;
    vouchers::registerCancelRecovery(context.session.recovery);
    shell.hooks.voucherWindow = [s, &dialogs](app::VoucherView view) {
        try {
            if (view == app::VoucherView::Entry)
                s->entryWindow().showEntry();
            else
                s->browseWindow().showVouchers(
                    view == app::VoucherView::Archive ? TableChoice::Archive : TableChoice::Current);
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
