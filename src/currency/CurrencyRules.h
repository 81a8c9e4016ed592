#pragma once

#include <QDate>

namespace kyo::engine
{
class Dataset;
}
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

// What the currencies window and the table rules share while the window
// edits the table.
struct CurrencyEditState {
    // The window holds the table for editing; outside that the rules stay out
    // of the way of the system's own writes (a new project rebuilds the table).
    bool active = false;
    // Set by deleting a rate row, by any change made in the rate grid and by
    // a change of decimals; Cancel then offers to abandon all changes.
    bool changed = false;
    // The date of the rate row when its editing began.
    QDate OldDate;
    // The date proposed for a new rate row.
    QDate NextDate;
    // The window itself rewrites every row of a currency (a new code, new
    // decimals): the save rule, meant for the user's rows, stands aside, so
    // no row of a damaged table keeps the old value.
    bool systemWrite = false;
};

// The record rules of the currency table, hung on TDM1::TblCur and
// TDM1::dsCur. They keep the table's invariants: the reference currency
// gets no rows beyond its base row, a base row keeps its date and cannot be
// deleted, dates rise within a currency, a rate is never 0.
class CurrencyRules
{
public:
    CurrencyRules(store::TDM1& dm, Currencies& currencies, platform::Dialogs& dialogs, platform::Tones& tones);
    ~CurrencyRules();
    CurrencyRules(const CurrencyRules&) = delete;
    CurrencyRules& operator=(const CurrencyRules&) = delete;

    CurrencyEditState state;

    void TblCurBeforeEdit(engine::Dataset& table);
    void TblCurBeforeInsert(engine::Dataset& table);
    void TblCurNewRecord(engine::Dataset& table);
    void TblCurBeforeDelete(engine::Dataset& table);
    void TblCurBeforePost(engine::Dataset& table);
    void dsCurDataChange(int fieldIndex);

private:
    // The date rule saved a row that was being inserted to check the order.
    bool newRowSaved_ = false;
    bool& rulesSwitch();
    void dateChanged(bool& rejected, QString& message);

    store::TDM1& dm_;
    Currencies& currencies_;
    platform::Dialogs& dialogs_;
    platform::Tones& tones_;
};

} // namespace kyo::currency
