#pragma once

#include "engine/Value.h"

#include <QString>
#include <functional>

namespace kyo::engine
{
class Dataset;
class DataSource;
} // namespace kyo::engine
namespace kyo::platform
{
class Dialogs;
class Tones;
} // namespace kyo::platform
namespace kyo::store
{
class TDM1;
}

namespace kyo::accounts
{

// What the account rules call out to: the series editor that has the
// working copy open.
class AccountRulesHost
{
public:
    virtual ~AccountRulesHost() = default;
    // The series being edited, 0 to 4.
    virtual int series() const = 0;
    // The project's currency list (CurList, four characters an entry) and
    // the default currency of new accounts (SelCur).
    virtual QString currencyList() const = 0;
    virtual QString defaultCurrency() const = 0;
    // Moves the budget of the account being edited in the totals.
    virtual void moveBudget(const QString& type, const QString& currency, double amount) = 0; // BudChange
    // Sorts the working copy again ("*": by the bold column).
    virtual void sortWorkingCopy(const QString& field) = 0; // SetQuery
    virtual void markChanged() = 0;
    // The grid's cell cursor goes to the column of the field.
    virtual void moveToColumn(const QString& field) = 0;
    // The working copy was written behind the grid (new levels); show it again.
    virtual void refreshWorkingCopy() = 0;
};

// The record rules of accounts, as handlers of TDM1's TblAc1 and of its data
// source dsAc1: which fields may change when, the unique codes and quick
// keys, the parent link with the tree check, the budget totals, the save
// check and the deletion rules. TblAc1 and TblAc2 are both open on the
// series editor's working copy while the rules run, so every uniqueness
// lookup is among the accounts of that one series.
//
// The rules switch, the start values and the accepted values live in
// TDM1::state; the rules switch suspends every rule while the system writes
// fields itself.
class AccountRules
{
public:
    AccountRules(store::TDM1& dm, platform::Dialogs& dialogs, platform::Tones& tones, AccountRulesHost& host);
    ~AccountRules();
    AccountRules(const AccountRules&) = delete;
    AccountRules& operator=(const AccountRules&) = delete;

    // Hangs the handlers on TblAc1 and dsAc1 (replacing any there).
    void attach();
    void detach();

    bool newAccount() const { return newAccount_; }

    // AccountUsed for the series being edited. An unreadable voucher table
    // is reported and counts as used, so nothing is allowed on a guess.
    bool AccountUsed(const QString& code);

    // The handlers, public for the tests that drive them one by one.
    void editStart(engine::Dataset& table);
    void newRecord(engine::Dataset& table);
    void fieldChanged(int fieldIndex);
    void beforePost(engine::Dataset& table);
    void afterPost(engine::Dataset& table);
    void beforeCancel(engine::Dataset& table);
    void beforeDelete(engine::Dataset& table);
    void afterDelete(engine::Dataset& table);

    // A code as the rules store it: trimmed, leading characters above "z"
    // dropped, cut to 6 characters, upper-cased unless the special-series
    // switch is on.
    static QString normalizedCode(const QString& typed, bool specialSeries);
    // The currency a typed value stands for: a value that is no entry of the
    // list keeps the accepted currency; a partial code completes to the
    // currency it starts, an empty one to the first currency.
    static QString completedCurrency(const QString& typed, const QString& currencyList, const QString& accepted);

private:

    engine::Value current(int field) const;
    QString currentText(int field) const;
    void write(int field, const engine::Value& value);
    void restoreStart(int field);
    const engine::Value& start(int field) const;
    QString startText(int field) const;
    void parentRule(const QString& typed);
    void codeRule(const QString& typed, QString& message);
    void deleteAtOnce();

    store::TDM1& dm_;
    platform::Dialogs& dialogs_;
    platform::Tones& tones_;
    AccountRulesHost& host_;
    bool newAccount_ = false;
    bool error_ = false;
    int usedCacheSeries_ = -1;
    QString usedCacheCode_;
    bool usedCacheValue_ = false;
};

} // namespace kyo::accounts
