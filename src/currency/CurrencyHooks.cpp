#include "currency/CurrencyHooks.h"

#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "store/ProjectSession.h"

namespace kyo::currency
{

void connectProjectHooks(store::ProjectHooks& hooks, Currencies& currencies, platform::Dialogs& dialogs)
{
    hooks.loadCurrencies = [&currencies, &dialogs] {
        try {
            currencies.LoadCurList();
        } catch (const engine::EngineError& e) {
            dialogs.engineError(e, kyo::tr("The currency table cannot be read: "));
        }
        return currencies.StartDate;
    };
    hooks.clearCurrencies = [&currencies] { currencies.clear(); };
}

} // namespace kyo::currency
