#pragma once

#include "core/ShellPlace.h"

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

namespace kyo::currency
{

class Currencies;
class CurrencyEditor;
class CurrencyRules;
class TFrmCur;

// What the currencies subsystem needs of the program.
struct CurrencyContext {
    store::TDM1& dm;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    platform::Tones& tones;
};

// The subsystem's objects, alive as long as the program: the currency list
// and rate lookup (which other subsystems read through currencies()), the
// currency table's rules on TDM1::TblCur, and the currencies window.
class CurrencySubsystem
{
public:
    CurrencySubsystem(const CurrencyContext& context, QWidget* mainWindow);
    ~CurrencySubsystem();
    CurrencySubsystem(const CurrencySubsystem&) = delete;
    CurrencySubsystem& operator=(const CurrencySubsystem&) = delete;

    Currencies& currencies() { return *currencies_; }
    CurrencyEditor& editor() { return *editor_; }
    TFrmCur& window() { return *window_; }

private:
    std::unique_ptr<Currencies> currencies_;
    std::unique_ptr<CurrencyRules> rules_;
    std::unique_ptr<CurrencyEditor> editor_;
    std::unique_ptr<TFrmCur> window_;
};

// Makes the subsystem and fills the hooks: ShellHooks::currencyWindow
// ('A' Setup > Currencies, 'B' Period > Rates) and the project's
// loadCurrencies and clearCurrencies. Keep the result for the program's life.
std::unique_ptr<CurrencySubsystem> installCurrencies(const CurrencyContext& context, const app::ShellPlace& shell);

} // namespace kyo::currency
