#pragma once

#include "core/CurrencyService.h"
#include "currency/RateIndex.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kyo::engine
{
class Table;
}

namespace kyo::currency
{

// The code of the placeholder entry that stands at the end of the list
// while the currencies window offers to add a currency.
inline constexpr const char* kPlaceholderCode = "---";

struct CurrencyEntry {
    QString code; // three characters
    QChar decimals; // '0' or '2'
};

// The currencies of the open project: the list every window offers, the
// selected currency, the project's starting date and the rate lookup.
// Loaded when a project opens and whenever the currencies window closes.
// It is the currency service every other subsystem is given.
class Currencies final : public app::CurrencyService
{
public:
    // table: the currency cursor (TDM1::TblCur); selectedCurrency: the
    // project header's h_Cur, which SelCur stands for.
    Currencies(engine::Table& table, QString& selectedCurrency);

    // One entry per currency in order of first appearance in the table; the
    // first is the reference currency.
    std::vector<CurrencyEntry> CurList;
    // The selected currency: the default of new accounts and vouchers.
    QString& SelCur;
    // The decimals of SelCur while the currencies window is open; a new rate
    // row takes them.
    QChar SelDec = QLatin1Char('0');
    // CURDAT of the table's first row: the project's starting date.
    QDate StartDate;

    int CurCount() const override { return static_cast<int>(CurList.size()); }
    QString selectedCurrency() const override { return SelCur; }
    QDate startDate() const override { return StartDate; }

    // Rebuilds CurList and StartDate from the table and makes SelCur name an
    // existing currency. EngineError when the table cannot be read; the list
    // is then empty.
    void LoadCurList();
    // Forgets the list and the starting date (the project closed).
    void clear();

    // The rate of the currency on the date: that of its latest row dated on
    // or before it (a date before StartDate counts as StartDate; of two rows
    // of one date the later in the table wins); 1 for a currency without
    // such a row. Amounts convert from X to Y on d as
    // amount * CurRate(X, d) / CurRate(Y, d). Safe to call from the balance
    // worker while the user-interface thread waits. EngineError when the
    // table cannot be read.
    double CurRate(QStringView code, QDate date) override;
    // The table was written: the next lookup reads it again. Changes made by
    // another copy of KYO are seen within kRecheckInterval.
    void ratesChanged();
    static constexpr std::chrono::milliseconds kRecheckInterval { 200 };
    // The monotonic clock the recheck reads, in milliseconds (tests put their own).
    using MillisecondClock = std::int64_t (*)();
    void setClock(MillisecondClock clock) { clock_ = clock; }

    // Position of the code in CurList, -1 when absent.
    int indexOf(QStringView code) const;
    const CurrencyEntry* find(QStringView code) const;
    // The reference currency's code; empty without currencies.
    QString referenceCode() const;
    // CurList as one text of four characters an entry, code and decimals:
    // "EUR2USD2JPY0".
    QString packed() const override;

private:
    struct FileStamp {
        QString path;
        std::int64_t size = -1;
        std::int64_t modifiedNs = -1;
        std::uint64_t inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stampOf(const QString& path) const;
    void rebuildRates(const QString& path);

    engine::Table& table_;

    std::mutex ratesMutex_;
    RateIndex rates_;
    bool ratesStale_ = true;
    FileStamp ratesStamp_;
    std::int64_t ratesCheckedMs_ = 0;
    MillisecondClock clock_;
};

// The text of a local-SQL condition that selects one currency's rows.
QString currencyFilter(const QString& code);

} // namespace kyo::currency
