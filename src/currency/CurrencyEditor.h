#pragma once

#include "currency/CurrencyHold.h"
#include "core/HelpContexts.h"
#include "currency/CurrencyUsage.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace kyo::platform
{
class Dialogs;
class Tones;
} // namespace kyo::platform
namespace kyo::store
{
class TDM1;
}

namespace kyo::currency
{

class Currencies;
class CurrencyRules;

// The rules of the currencies window (TFrmCur), without the window: which
// currency is selected, what the controls show and allow, and what leaving
// the name or decimals field, Delete, the rate grid's Insert key, OK and
// closing do. The window shows view() after every call.
class CurrencyEditor
{
public:
    enum class Mode {
        Currencies, // Setup > Currencies: add, rename and delete currencies, decimals, rates
        Rates, // Period > Rates: decimals and rates
    };
    static constexpr int kHelpCurrencies = app::help::kCurrencies;
    static constexpr int kHelpRates = app::help::kRates;
    // The rate grid's height for the reference currency (which uncovers the
    // "Reference Currency" caption) and for any other.
    static constexpr int kShortGridHeight = 40;
    static constexpr int kGridHeight = 192;

    // What the controls show.
    struct View {
        QStringList items; // CmbCur, one code a currency
        int selected = -1; // CmbCur's item
        QString name; // EdtNam
        bool nameEnabled = false;
        QString decimals; // EdtDec
        bool deleteVisible = false; // BtnDel
        bool gridEnabled = false; // dbgRat
        int gridHeight = kGridHeight;
        QString rateTitle; // the grid's "Rate in ..." column title
        bool focusName = false; // the name field takes the focus (adding)
    };

    CurrencyEditor(store::TDM1& dm, Currencies& currencies, CurrencyRules& rules, platform::Dialogs& dialogs,
        platform::Tones& tones);
    ~CurrencyEditor();
    CurrencyEditor(const CurrencyEditor&) = delete;
    CurrencyEditor& operator=(const CurrencyEditor&) = delete;

    Mode mode() const { return mode_; }
    int helpContext() const { return mode_ == Mode::Currencies ? kHelpCurrencies : kHelpRates; }
    const View& view() const { return view_; }
    // The window holds the table and its controls are filled.
    bool filled() const { return filled_; }
    bool changed() const;

    // Holds the table and fills the controls; false (after the warning
    // "Another user is editing currencies" or an error) when the table cannot
    // be held; the window then stays open without content.
    bool activate(Mode mode); // FormActivate

    void selectCurrency(const QString& code); // CmbCurSelect
    // With the field's text.
    void leaveName(const QString& text); // EdtNamExit
    void leaveDecimals(const QString& text); // EdtDecExit
    // Deletes the selected currency after asking.
    void deleteCurrency(); // BtnDelClick
    // The rate grid's Insert key: a new rate row after the currency's last one.
    void insertRateRow();
    // The mouse wheel over the rate grid: one row down (+1) or up (-1).
    void moveRateRow(int step);
    // OK: drops the rows left without code or date. The window then closes
    // as by mayClose.
    void confirm(); // BtnOK1Click
    // True when the window may close. With unsaved changes the user is asked
    // "Abandon all changes?"; No keeps the window open.
    bool mayClose(); // FormClose

private:
    void fillCurrencyList();
    void updateSelectionView();
    bool renameAllowed();
    // Leaves a pending edit of the rate grid: saved when it can be, dropped otherwise.
    void settleEdit();
    void addCurrency(const QString& name);
    void renameCurrency(const QString& name);
    void deleteSelected();
    void endSession();
    bool& rulesSwitch();

    store::TDM1& dm_;
    Currencies& currencies_;
    CurrencyRules& rules_;
    platform::Dialogs& dialogs_;
    platform::Tones& tones_;

    Mode mode_ = Mode::Currencies;
    bool filled_ = false;
    QChar DecText = QLatin1Char('0');
    View view_;
    CurrencyHold hold_;
    CurrencyUsage usage_;
};

} // namespace kyo::currency
