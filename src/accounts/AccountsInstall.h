#pragma once

#include "core/CurrencyService.h"
#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"

#include <memory>
namespace kyo::platform
{
class Dialogs;
class Tones;
} // namespace kyo::platform
namespace kyo::store
{
class ProjectSession;
class TDM1;
} // namespace kyo::store

namespace kyo::accounts
{

class TFrmAcc;

// What the chart of accounts needs to be reached from the main window.
struct AccountsContext {
    store::TDM1& dm;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    platform::Tones& tones;
    // The currencies subsystem's list (CurList) and selected currency
    // (SelCur); none: the editor reads the currency table and the header's
    // h_Cur itself.
    app::CurrencyService* currencies = nullptr;
};

// Makes the series editor (a child of the main window, placed relative to
// it and living as long as it) and fills ShellHooks::reopenAccountsExclusive
// and ShellHooks::seriesEditor for Setup > Accounts > 0 to 4. Returns the
// window.
std::unique_ptr<platform::OwnedWindow<TFrmAcc>> installAccounts(const AccountsContext& context, const app::ShellPlace& shell);

} // namespace kyo::accounts
