#include "accounts/AccountsInstall.h"

#include "accounts/TFrmAcc.h"
#include "core/CommandRouter.h"

namespace kyo::accounts
{

TFrmAcc* installAccounts(AccountsContext& ctx)
{
    auto* window = new TFrmAcc(
        SeriesEditorServices { ctx.dm, ctx.session, ctx.dialogs, ctx.tones, ctx.currencyList, ctx.selectedCurrency },
        ctx.mainWindow);
    store::TDM1& dm = ctx.dm;
    ctx.hooks.reopenAccountsExclusive = [&dm] { return ReopenAccountsExclusive(dm); };
    ctx.hooks.seriesEditor = [window](int series) { window->showSeries(series); };
    return window;
}

} // namespace kyo::accounts
