#pragma once

#include "vouchers/VoucherForm.h"

namespace kyo::vouchers
{

// The voucher entry window: new vouchers typed into the voucher form, saved,
// and the next one started as the save panel's Next Action says.
class TFrmVou : public VoucherForm
{
    Q_OBJECT
public:
    TFrmVou(VoucherEntry& entry, app::AppState& app, QWidget* parent, std::function<void()> openCalculator = {});

    // Shows the window modally on a new voucher; the dialog's result.
    int showEntry();
    // Lays the window out for a new voucher and starts its entry, without
    // running it modally (tests drive it this way too).
    void prepare();
};

} // namespace kyo::vouchers
