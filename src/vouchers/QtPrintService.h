#pragma once

#include "vouchers/VoucherPrintout.h"

namespace kyo::app
{
struct AppState;
}

namespace kyo::vouchers
{

// Prints on the printer of the settings (or the system's default) through
// Qt; on a system without any printer the document goes to a PDF file in the
// user's documents folder ($HOME/Documents/kyo), and the outcome names it.
class QtPrintService : public PrintService
{
public:
    explicit QtPrintService(const app::AppState& app);
    Outcome print(VoucherDocument& document) override;

private:
    const app::AppState& app_;
};

} // namespace kyo::vouchers
