#include "currency/CurrencyEditor.h"
#include "engine/TextCase.h"

#include <QScopeGuard>

#include "currency/TableEditing.h"
#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "currency/CurrencyRules.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "store/ProjectFiles.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <vector>

namespace kyo::currency
{

namespace {
// The rules let the editor's own rewrites of many rows through; the flag
// falls back however the scope ends.
auto systemWriteScope(CurrencyRules& rules)
{
    rules.state.systemWrite = true;
    return qScopeGuard([&rules] { rules.state.systemWrite = false; });
}
} // namespace

using engine::Dataset;
using namespace store::CurrencyField;

namespace
{

QString placeholder()
{
    return QString::fromLatin1(kPlaceholderCode);
}

// A code is three letters or digits. Besides the blank and "-" this keeps
// out quotes and every other sign, so a code is safe in any filter text
// and typeable in the voucher and account fields.
bool isAcceptableCode(const QString& name)
{
    if (name.size() != 3)
        return false;
    for (QChar c : name)
        if (!c.isLetterOrNumber() || c.unicode() > 0xFF)
            return false;
    return true;
}

// Bookmarks of the rows the cursor shows now.
std::vector<engine::Bookmark> rowsShown(engine::Table& table)
{
    std::vector<engine::Bookmark> rows;
    for (table.first(); !table.eof(); table.next())
        rows.push_back(table.bookmark());
    return rows;
}

} // namespace

CurrencyEditor::CurrencyEditor(
    store::TDM1& dm, Currencies& currencies, CurrencyRules& rules, platform::Dialogs& dialogs, platform::Tones& tones)
    : dm_(dm)
    , currencies_(currencies)
    , rules_(rules)
    , dialogs_(dialogs)
    , tones_(tones)
{
}

CurrencyEditor::~CurrencyEditor() = default;

bool CurrencyEditor::changed() const
{
    return rules_.state.changed;
}

bool& CurrencyEditor::rulesSwitch()
{
    return dm_.state.rulesSwitch;
}

bool CurrencyEditor::activate(Mode mode)
{
    mode_ = mode;
    filled_ = false;
    view_ = View();
    std::erase_if(currencies_.CurList, [](const CurrencyEntry& e) { return e.code == placeholder(); });
    engine::Table& t = dm_.TblCur;
    t.close();
    t.setFilter({});
    const QString folder = dm_.appState().projectFolder;
    QString error;
    const CurrencyHold::Outcome held = hold_.take(folder, &error);
    if (held == CurrencyHold::Outcome::InUse) {
        dialogs_.warning(kyo::tr("Another user is editing currencies"), helpContext());
        return false;
    }
    if (held == CurrencyHold::Outcome::Failed) {
        dialogs_.error(kyo::tr("The currency table cannot be opened: ") + error, helpContext());
        return false;
    }
    try {
        t.setFileName(CurrencyHold::workingName());
        t.setExclusive(true);
        t.open();
    } catch (const engine::EngineError& e) {
        t.close();
        t.setFileName(store::projectFileName(store::ProjectFile::Currencies));
        t.setExclusive(false);
        hold_.release();
        dialogs_.engineError(e, kyo::tr("The currency table cannot be opened: "),
            helpContext());
        return false;
    }
    usage_.reset(folder);
    rules_.state = CurrencyEditState();
    rules_.state.active = true;
    view_.rateTitle = kyo::tr("Rate in ") + currencies_.referenceCode();
    if (mode_ == Mode::Currencies)
        currencies_.CurList.push_back({ placeholder(), QLatin1Char('0') });
    filled_ = true;
    fillCurrencyList();
    rulesSwitch() = true;
    return true;
}

void CurrencyEditor::fillCurrencyList()
{
    view_.items.clear();
    for (const CurrencyEntry& e : currencies_.CurList)
        view_.items << e.code;
    if (view_.items.isEmpty()) {
        view_.selected = -1;
        return;
    }
    const int at = currencies_.indexOf(currencies_.SelCur);
    selectCurrency(view_.items[at < 0 ? 0 : at]);
}

void CurrencyEditor::selectCurrency(const QString& code)
{
    if (!filled_)
        return;
    settleEdit();
    engine::Table& t = dm_.TblCur;
    currencies_.SelCur = code;
    const CurrencyEntry* entry = currencies_.find(code);
    DecText = entry ? entry->decimals : QLatin1Char('0');
    view_.name = code;
    view_.decimals = DecText;
    currencies_.SelDec = DecText;

    t.setFilter(currencyFilter(code));
    t.last();
    CurrencyEditState& s = rules_.state;
    s.NextDate = t.bof() ? currencies_.StartDate.addDays(1) : t.value(CURDAT).toDate().addDays(1);
    updateSelectionView();
}

void CurrencyEditor::updateSelectionView()
{
    const QString& code = currencies_.SelCur;
    view_.selected = currencies_.indexOf(code);
    const bool renaming = renameAllowed();
    view_.nameEnabled = renaming;
    view_.deleteVisible = renaming && code != placeholder();
    const bool reference = code == currencies_.referenceCode();
    view_.gridEnabled = code != placeholder() && !reference;
    view_.gridHeight = reference ? kShortGridHeight : kGridHeight;
    view_.focusName = code == placeholder();
}

bool CurrencyEditor::renameAllowed()
{
    if (mode_ != Mode::Currencies)
        return false;
    const QString& code = currencies_.SelCur;
    return code == placeholder() || !usage_.isUsed(code);
}

void CurrencyEditor::settleEdit()
{
    engine::Table& t = dm_.TblCur;
    if (!t.isOpen() || !editing(t))
        return;
    if (!unlessAborted([&] { t.post(); }))
        t.cancel();
}

void CurrencyEditor::leaveName(const QString& text)
{
    if (!filled_)
        return;
    QString name = engine::upperText(text.trimmed());
    if (name == currencies_.SelCur)
        return;
    if (!renameAllowed()) {
        view_.name = currencies_.SelCur;
        return;
    }
    if (name.isEmpty() && currencies_.SelCur != placeholder()) {
        view_.name = currencies_.SelCur;
        deleteCurrency();
        return;
    }
    if (!isAcceptableCode(name)) {
        view_.name = currencies_.SelCur;
        name = view_.name;
    }
    if (name != currencies_.SelCur && currencies_.indexOf(name) >= 0) {
        tones_.beep();
        currencies_.SelCur = name;
    }
    settleEdit();
    rulesSwitch() = false;
    try {
        if (name != currencies_.SelCur) {
            if (currencies_.SelCur == placeholder())
                addCurrency(name);
            else
                renameCurrency(name);
        }
    } catch (...) {
        rulesSwitch() = true;
        fillCurrencyList();
        throw;
    }
    rulesSwitch() = true;
    fillCurrencyList();
}

void CurrencyEditor::addCurrency(const QString& name)
{
    engine::Table& t = dm_.TblCur;
    currencies_.SelCur = name;
    rules_.state.NextDate = currencies_.StartDate;
    t.setFilter({});
    try {
        t.append();
        t.setValue(CURDAT, currencies_.StartDate);
        t.setValue(CURRAT, 1.0);
        t.post();
    } catch (...) {
        if (editing(t))
            t.cancel();
        currencies_.SelCur = placeholder();
        throw;
    }
    // The new entry takes the decimals its base row was written with.
    const auto at = currencies_.CurList.end() - 1;
    currencies_.CurList.insert(at, { name, currencies_.SelDec });
}

void CurrencyEditor::renameCurrency(const QString& name)
{
    engine::Table& t = dm_.TblCur;
    const int at = currencies_.indexOf(currencies_.SelCur);
    if (at >= 0)
        currencies_.CurList[static_cast<std::size_t>(at)].code = name;
    currencies_.SelCur = name;
    // the cursor still shows the rows of the old code
    const auto systemWrite = systemWriteScope(rules_);
    try {
        for (const engine::Bookmark& row : rowsShown(t)) {
            t.gotoBookmark(row);
            t.edit();
            t.setValue(CURNAM, name);
            t.post();
        }
    } catch (...) {
        if (editing(t))
            t.cancel();
        throw;
    }
}

void CurrencyEditor::leaveDecimals(const QString& text)
{
    if (!filled_)
        return;
    const QString typed = text.trimmed();
    const QChar value = typed.isEmpty() || typed == QLatin1String("0") ? QLatin1Char('0') : QLatin1Char('2');
    view_.decimals = value;
    if (value != DecText) {
        settleEdit();
        currencies_.SelDec = value;
        engine::Table& t = dm_.TblCur;
        {
            const auto systemWrite = systemWriteScope(rules_);
            try {
                for (const engine::Bookmark& row : rowsShown(t)) {
                    t.gotoBookmark(row);
                    t.edit();
                    t.setValue(CURDEC, value == QLatin1Char('2') ? 2 : 0);
                    t.post();
                }
            } catch (...) {
                if (editing(t))
                    t.cancel();
                throw;
            }
        }
        const int at = currencies_.indexOf(currencies_.SelCur);
        if (at >= 0)
            currencies_.CurList[static_cast<std::size_t>(at)].decimals = value;
        // a currency without rows (the placeholder) has nothing the rules saw change
        rules_.state.changed = true;
    }
    DecText = value;
}

void CurrencyEditor::deleteCurrency()
{
    if (!filled_ || !renameAllowed() || currencies_.SelCur == placeholder())
        return;
    const QString code = currencies_.SelCur;
    const QString question
        = kyo::tr("Currency") + QLatin1Char(' ') + code + QStringLiteral("\r\n") + kyo::tr("OK to DELETE ?");
    if (dialogs_.ask(platform::MessageKind::Confirmation, question, platform::Buttons::OkCancel, helpContext())
        != platform::Answer::Ok) {
        view_.name = code;
        return;
    }
    settleEdit();
    deleteSelected();
    const int at = currencies_.indexOf(code);
    if (at >= 0)
        currencies_.CurList.erase(currencies_.CurList.begin() + at);
    currencies_.SelCur = currencies_.referenceCode();
    fillCurrencyList();
}

void CurrencyEditor::deleteSelected()
{
    engine::Table& t = dm_.TblCur;
    // A day back, the base row is no longer dated on the starting date, and
    // the rule that guards base rows lets it go.
    const QDate start = currencies_.StartDate;
    currencies_.StartDate = start.addDays(-1);
    try {
        for (const engine::Bookmark& row : rowsShown(t)) {
            t.gotoBookmark(row);
            unlessAborted([&] { t.remove(); });
        }
    } catch (...) {
        currencies_.StartDate = start;
        throw;
    }
    currencies_.StartDate = start;
}

void CurrencyEditor::insertRateRow()
{
    if (!filled_ || !view_.gridEnabled)
        return;
    engine::Table& t = dm_.TblCur;
    if (t.state() == Dataset::State::Insert && !t.isModified())
        return;
    settleEdit();
    // The currency's rows end with its latest date: a new row follows the
    // last, and the date it falls back to when a typed one is refused is the
    // day after it, also for the second row added in one selection.
    t.last();
    rules_.state.NextDate = t.bof() ? currencies_.StartDate.addDays(1) : t.value(CURDAT).toDate().addDays(1);
    unlessAborted([&] { t.append(); });
}

void CurrencyEditor::moveRateRow(int step)
{
    if (!filled_ || !view_.gridEnabled || step == 0)
        return;
    engine::Table& t = dm_.TblCur;
    unlessAborted([&] {
        if (step > 0)
            t.next();
        else
            t.prior();
    });
}

void CurrencyEditor::confirm()
{
    if (!filled_ || !rules_.state.changed)
        return;
    settleEdit();
    engine::Table& t = dm_.TblCur;
    t.setFilter({});
    std::vector<engine::Bookmark> incomplete;
    for (t.first(); !t.eof(); t.next()) {
        const engine::Value name = t.value(CURNAM);
        if (name.toString().trimmed().isEmpty() || t.value(CURDAT).isNull())
            incomplete.push_back(t.bookmark());
    }
    for (const engine::Bookmark& row : incomplete) {
        t.gotoBookmark(row);
        unlessAborted([&] { t.remove(); });
    }
    rules_.state.changed = false;
}

bool CurrencyEditor::mayClose()
{
    bool abandon = false;
    if (filled_) {
        settleEdit();
        if (rules_.state.changed) {
            if (!dialogs_.confirm(kyo::tr("Abandon all changes?"), helpContext()))
                return false;
            abandon = true;
        }
    }
    if (filled_ && !abandon) {
        // Leaves the hold and the working copy in place when the table cannot
        // be replaced: the window stays open, and closing it again asks
        // whether to abandon the changes.
        engine::Table& t = dm_.TblCur;
        t.close();
        try {
            hold_.commit();
        } catch (const engine::EngineError& e) {
            dialogs_.engineError(e, kyo::tr("The currencies could not be saved: "),
                helpContext());
            t.open();
            t.setFilter(currencyFilter(currencies_.SelCur));
            rules_.state.changed = true;
            return false;
        }
    }
    endSession();
    return true;
}

void CurrencyEditor::endSession()
{
    engine::Table& t = dm_.TblCur;
    // A window that never held the table changed nothing: its list stands,
    // and reading the table another copy holds would only fail again.
    const bool reload = filled_;
    rulesSwitch() = false;
    rules_.state.active = false;
    rules_.state.changed = false;
    t.close();
    hold_.release();
    t.setFilter({});
    t.setFileName(store::projectFileName(store::ProjectFile::Currencies));
    t.setExclusive(false);
    filled_ = false;
    if (!reload)
        return;
    try {
        currencies_.LoadCurList();
    } catch (const engine::EngineError& e) {
        dialogs_.engineError(e);
    }
}

} // namespace kyo::currency
