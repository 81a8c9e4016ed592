#include "accounts/AccountsInstall.h"

#include "accounts/TFrmAcc.h"
#include "core/CommandRouter.h"

namespace kyo::accounts
{

std::unique_ptr<platform::OwnedWindow<TFrmAcc>> installAccounts(const AccountsContext& ctx, const app::ShellPlace& shell)
{
    auto owned = std::make_unique<platform::OwnedWindow<TFrmAcc>>(new TFrmAcc(
        SeriesEditorServices { ctx.dm, ctx.session, ctx.dialogs, ctx.tones, ctx.currencies }, shell.mainWindow));
    TFrmAcc* window = owned->get();
    store::TDM1& dm = ctx.dm;
    shell.hooks.reopenAccountsExclusive = [&dm] { return ReopenAccountsExclusive(dm); };
    shell.hooks.seriesEditor = [window](int series) { window->showSeries(series); };
    return owned;
}

} // namespace kyo::accounts
