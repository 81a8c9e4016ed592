#include "currency/InstallCurrencies.h"

#include "core/CommandRouter.h"
#include "currency/Currencies.h"
#include "currency/CurrencyEditor.h"
#include "currency/CurrencyHooks.h"
#include "currency/CurrencyRules.h"
#include "currency/TFrmCur.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"

namespace kyo::currency
{

CurrencySubsystem::CurrencySubsystem(const CurrencyContext& context, QWidget* mainWindow)
    : currencies_(std::make_unique<Currencies>(context.dm.TblCur, context.session.header.currency))
    , rules_(std::make_unique<CurrencyRules>(context.dm, *currencies_, context.dialogs, context.tones))
    , editor_(std::make_unique<CurrencyEditor>(context.dm, *currencies_, *rules_, context.dialogs, context.tones))
    , window_(std::make_unique<TFrmCur>(*editor_, context.dm, context.dialogs, mainWindow))
{
}

CurrencySubsystem::~CurrencySubsystem() = default;

std::unique_ptr<CurrencySubsystem> installCurrencies(const CurrencyContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<CurrencySubsystem>(context, shell.mainWindow);
    connectProjectHooks(context.session.hooks, subsystem->currencies(), context.dialogs);
    CurrencySubsystem* s = subsystem.get();
    shell.hooks.currencyWindow = [s](app::CurrencyView view) {
        s->window().run(view == app::CurrencyView::Rates ? CurrencyEditor::Mode::Rates : CurrencyEditor::Mode::Currencies);
    };
    return subsystem;
}

} // namespace kyo::currency
