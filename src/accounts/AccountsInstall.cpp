#include "accounts/AccountsInstall.h"

#include "accounts/TFrmAcc.h"
#include "core/CommandRouter.h"

namespace kyo::accounts
{

std::unique_ptr<platform::OwnedWindow<TFrmAcc>> installAccounts(AccountsContext& ctx)
{
    auto owned = std::make_unique<platform::OwnedWindow<TFrmAcc>>(new TFrmAcc(
        SeriesEditorServices { ctx.dm, ctx.session, ctx.dialogs, ctx.tones, ctx.currencyList, ctx.selectedCurrency },
        ctx.mainWindow));
    TFrmAcc* window = owned->get();
    store::TDM1& dm = ctx.dm;
    ctx.hooks.reopenAccountsExclusive = [&dm] { return ReopenAccountsExclusive(dm); };
    ctx.hooks.seriesEditor = [window](int series) { window->showSeries(series); };
    return owned;
}

} // namespace kyo::accounts
