#pragma once

#include "platform/OwnedWindow.h"

#include <memory>

#include <QString>
#include <functional>

class QWidget;

namespace kyo::app
{
struct AppState;
struct ShellHooks;
} // namespace kyo::app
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
    QWidget* mainWindow; // the editor's parent, placed relative to it
    app::ShellHooks& hooks;
    // The currencies subsystem's list (CurList) and selected currency
    // (SelCur); left empty, the editor reads the currency table and the
    // header's h_Cur itself.
    std::function<QString()> currencyList = {};
    std::function<QString()> selectedCurrency = {};
};

// Makes the series editor (a child of the main window, living as long as
// it) and fills ShellHooks::reopenAccountsExclusive and
// ShellHooks::seriesEditor for Setup > Accounts > 0 to 4. Returns the window.
std::unique_ptr<platform::OwnedWindow<TFrmAcc>> installAccounts(AccountsContext& ctx);

} // namespace kyo::accounts
