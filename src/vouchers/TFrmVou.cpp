#include "vouchers/TFrmVou.h"

#include "core/HelpContexts.h"
#include "platform/HelpContext.h"
#include "platform/ModalGuard.h"
#include "platform/WindowPlacement.h"

namespace kyo::vouchers
{

TFrmVou::TFrmVou(VoucherEntry& entry, app::AppState& app, QWidget* parent, std::function<void()> openCalculator)
    : VoucherForm(entry, app, parent, std::move(openCalculator), "TFrmVou")
{
    finishLayout();
}

int TFrmVou::showEntry()
{
    if (platform::alreadyRunning(this))
        return QDialog::Rejected;
    prepare();
    const int result = exec();
    entry_.close();
    return result;
}

void TFrmVou::prepare()
{
    entry_.open(Mode::New);
    platform::setHelpContext(this, app::help::kVoucherEntry);
    if (parentWidget())
        platform::placeOnScreen(this, parentWidget()->geometry().topLeft() + QPoint(20, 0));
    fillLists();
    startEntry();
}

} // namespace kyo::vouchers
