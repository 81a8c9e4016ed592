#include "currency/CurrencyRules.h"

#include "currency/TableEditing.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

namespace kyo::currency
{

using engine::Dataset;
using namespace store::CurrencyField;

namespace
{

bool isEmptyValue(const engine::Value& v)
{
    return v.isNull() || (v.isText() && v.toString().trimmed().isEmpty());
}

} // namespace

CurrencyRules::CurrencyRules(
    store::TDM1& dm, Currencies& currencies, platform::Dialogs& dialogs, platform::Tones& tones)
    : dm_(dm)
    , currencies_(currencies)
    , dialogs_(dialogs)
    , tones_(tones)
{
    engine::Table& t = dm_.TblCur;
    t.beforeEdit = [this](Dataset& d) { TblCurBeforeEdit(d); };
    t.beforeInsert = [this](Dataset& d) { TblCurBeforeInsert(d); };
    t.onNewRecord = [this](Dataset& d) { TblCurNewRecord(d); };
    t.beforeDelete = [this](Dataset& d) { TblCurBeforeDelete(d); };
    t.beforePost = [this](Dataset& d) { TblCurBeforePost(d); };
    // whatever writes the table, the rate lookup reads it again
    t.afterPost = [this](Dataset&) { currencies_.ratesChanged(); };
    t.afterDelete = [this](Dataset&) { currencies_.ratesChanged(); };
    dm_.dsCur.onDataChange = [this](engine::DataSource&, int field) { dsCurDataChange(field); };
}

CurrencyRules::~CurrencyRules()
{
    engine::Table& t = dm_.TblCur;
    t.beforeEdit = t.beforeInsert = t.onNewRecord = t.beforeDelete = t.beforePost = t.afterPost = t.afterDelete
        = nullptr;
    dm_.dsCur.onDataChange = nullptr;
}

bool& CurrencyRules::rulesSwitch()
{
    return dm_.state.rulesSwitch;
}

void CurrencyRules::TblCurBeforeEdit(Dataset& table)
{
    if (state.active && rulesSwitch())
        state.OldDate = table.value(CURDAT).toDate();
}

void CurrencyRules::TblCurBeforeInsert(Dataset&)
{
    if (state.active && currencies_.SelCur == currencies_.referenceCode())
        throw engine::Abort();
}

void CurrencyRules::TblCurNewRecord(Dataset& table)
{
    if (!state.active)
        return;
    // The rules stay as they were: adding a currency writes its base row with
    // the rules off, and its fields must not count as the user's changes.
    const bool wasOn = rulesSwitch();
    rulesSwitch() = false;
    table.setValue(CURNAM, currencies_.SelCur);
    table.setValue(CURDEC, currencies_.SelDec == QLatin1Char('2') ? 2 : 0);
    state.OldDate = state.NextDate;
    rulesSwitch() = wasOn;
}

void CurrencyRules::TblCurBeforeDelete(Dataset& table)
{
    if (!state.active)
        return;
    if (table.value(CURDAT).toDate() == currencies_.StartDate)
        throw engine::Abort();
    state.changed = true;
}

void CurrencyRules::TblCurBeforePost(Dataset& table)
{
    if (!state.active || state.systemWrite)
        return;
    for (int field : { CURNAM, CURDEC, CURDAT, CURRAT })
        if (isEmptyValue(table.value(field)))
            throw engine::Abort();
}

void CurrencyRules::dsCurDataChange(int fieldIndex)
{
    engine::Table& t = dm_.TblCur;
    if (fieldIndex < 0 || !state.active || !rulesSwitch() || !editing(t))
        return;
    rulesSwitch() = false;
    bool rejected = false;
    QString message;
    newRowSaved_ = false;
    try {
        if (fieldIndex == CURDAT) {
            dateChanged(rejected, message);
        } else if (fieldIndex == CURRAT && !t.value(CURRAT).isNull() && t.value(CURRAT).toDouble() == 0) {
            t.setValue(CURRAT, 1.0);
        }
        if (rejected) {
            tones_.refusal();
            if (!message.isEmpty())
                dialogs_.error(kyo::tr(message));
            if (editing(t) && !message.isEmpty() && newRowSaved_) {
                // The refused row was saved only to check the order: it goes
                // again, and the table is as it was before the row was begun
                // (kept with a proposed date and a rate of 1 it would pass for
                // a rate the user gave).
                t.cancel();
                unlessAborted([&] { t.remove(); });
            } else if (editing(t)) {
                t.setValue(CURDAT, state.OldDate);
                // The refused date was saved to check the order: the row goes
                // back to its old date on disk as well, so leaving the edit
                // by Escape cannot keep the refused date.
                if (!message.isEmpty())
                    unlessAborted([&] { t.post(); });
            }
        }
    } catch (...) {
        state.changed = true;
        rulesSwitch() = true;
        throw;
    }
    state.changed = true;
    rulesSwitch() = true;
}

void CurrencyRules::dateChanged(bool& rejected, QString& message)
{
    engine::Table& t = dm_.TblCur;
    // the base row keeps its date
    rejected = state.OldDate == currencies_.StartDate;
    if (rejected)
        return;
    if (t.value(CURDAT).isNull()) {
        // an emptied date deletes the row (a new row is simply dropped)
        unlessAborted([&] { t.remove(); });
        return;
    }
    const engine::Value rate = t.value(CURRAT);
    if (rate.isNull() || rate.toDouble() == 0)
        t.setValue(CURRAT, 1.0);
    newRowSaved_ = t.state() == Dataset::State::Insert;
    if (!unlessAborted([&] { t.post(); }))
        return;
    const engine::Bookmark saved = t.bookmark();
    // Dates must rise from the base row on, in table order.
    QDate previous = currencies_.StartDate;
    bool baseRow = true;
    for (t.first(); !t.eof(); t.next()) {
        if (baseRow) {
            baseRow = false;
            continue;
        }
        const QDate date = t.value(CURDAT).toDate();
        if (!(date > previous))
            rejected = true;
        previous = date;
    }
    t.gotoBookmark(saved);
    t.edit();
    message = QString::fromLatin1(N_("Dates must be in order"));
}

} // namespace kyo::currency
