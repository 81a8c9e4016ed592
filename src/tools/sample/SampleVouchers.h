#pragma once

#include "engine/RecordScan.h"
#include "tools/sample/Rng.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

namespace kyo::sample
{

// Fills raw records of an open dBase file in large batches: a million
// records take one write per few thousand, not one statement each.
class RecordWriter
{
public:
    explicit RecordWriter(engine::DbfFile& file, std::uint32_t batch = 4096) : file_(file), out_(file, batch) {}

    // A new blank record of the batch.
    char* add() { return out_.add().data(); }
    void flush() { out_.flush(); }
    std::uint32_t pending() const { return out_.pending(); }
    // Record i of the batch not yet written.
    char* at(std::uint32_t i) { return out_.pendingRecord(i); }

    // Text already in the table's code page, cut at the field width.
    void text(char* record, int field, const QByteArray& bytes) const;
    void text(char* record, int field, const QString& text) const;
    void text(char* record, int field, const char* ascii) const { text(record, field, QByteArray(ascii)); }
    void number(char* record, int field, double value) const;
    void date(char* record, int field, QDate date) const;
    void logical(char* record, int field, bool value) const;
    // The bytes of a character field.
    QByteArray bytes(const char* record, int field) const;

    engine::DbfFile& file() { return file_; }

private:
    engine::DbfFile& file_;
    engine::RecordAppender out_;  // written as the writer ends, unless an error ends it
};

// The text of a code-page field: Windows-1252 bytes.
QByteArray encode1252(const QString& text);

struct RateRow {
    QDate date;
    double rate;
};
// Rate rows per currency, in the order of sampleCurrencies().
using RateTable = std::vector<std::vector<RateRow>>;
// The rate of a currency on a date: that of its latest row on or before it
// (a date before the first row takes the first row's rate).
double rateOn(const RateTable& rates, int currency, QDate date);

struct SampleAccount {
    int series = 0;
    char type = 'S';
    QString code;
    QString parent;
    QString name;
    QString currency;
    int currencyIndex = 0;
    double budget = 0;
    char quickKey = 0;
    double balance = 0; // carried forward, in the account's currency, credit positive
    bool hasChildren = false;
    QByteArray codeBytes;
};

// The system accounts and the sample chart, ordered by series and code as
// the series editor leaves the table.
std::vector<SampleAccount> makeSampleAccounts();

struct VoucherPlan {
    int total = 0;
    QDate startDate;
    int monthsPerPeriod = 3;
    int closedPeriods = 0;
    QDate workingDate;
    // told of the vouchers written so far, now and then
    std::function<void(int written, int total)> progress;
};

struct VoucherResult {
    int archived = 0;
    int current = 0;
    int cancelled = 0;
    std::vector<QString> queued; // voucher numbers waiting to be printed
};

// A period holds at most as many vouchers as there are voucher numbers; the
// open one stays below the count at which entry warns that they run out.
inline constexpr int kClosedPeriodVouchers = 100000;
inline constexpr int kOpenPeriodVouchers = 98999;

struct PeriodShares {
    std::vector<int> closed; // per closed period, oldest first
    int open = 0;
};
// How many of total vouchers each period gets: each closed period twice the
// open one's share while that fits, else as the periods' numbers allow.
// std::invalid_argument when they do not fit into the periods at all.
PeriodShares sharePeriods(int total, int closedPeriods);

// Writes KyoVob.dbf (the closed periods) and KyoVou.dbf (the open period)
// into folder, numbered from 00001 without gaps, and adds the archived
// vouchers to the accounts' balances.
VoucherResult writeSampleVouchers(const QString& folder, const VoucherPlan& plan, const RateTable& rates,
    std::vector<SampleAccount>& accounts, Rng& rng);

} // namespace kyo::sample
