#pragma once

#include "definition/ReportDefinition.h"
#include "engine/Value.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace kyo::periods
{

// What the progress window shows while a calculation runs.
enum class DisplayStep {
    Date = 1, // "Date = " + the window's last date
    Currency = 2, // "Converting to " + the target currency
    CurrencyShown = 3, // the currency line shows only when the text is "C"
    Voucher = 4, // "Processing voucher " + "n / count"
    Finished = 5, // the window closes with result 9
};

// The two outcomes every caller sees.
enum BalanceOutcome : int {
    Completed = 9,
    Cancelled = 2, // also after an error: the message is in BalanceResult::error
};

// The rate of a currency on a date (Currencies::CurRate).
using RateLookup = std::function<double(QStringView code, QDate date)>;

// Everything a calculation reads. What is computed comes from a report
// definition (select()), as every caller has one at hand.
struct BalanceJob {
    QString projectFolder; // ends with '/'; the statements and NixVb/NixVc live here
    QString programFolder; // holds the empty voucher template KyoVou.dbf
    QString accountsPath; // the accounts table to compute (the project's or a scratch copy)
    // What is computed: the accounts of the series firstSeries to lastSeries;
    // withIncomeVouchers (family "E") also NixVc.dbf, the vouchers booked on an
    // income account of series 0. Mode "C" converts into currency, "S"
    // takes only vouchers in it, "A" keeps each account's own currency.
    int firstSeries = 0;
    int lastSeries = 4;
    bool withIncomeVouchers = false;
    QString currency = QStringLiteral("   ");
    QChar currencyMode = QLatin1Char('A');
    // The date kind and From and Until, whose two-digit years are read
    // against today (or replaced by from and until below).
    definition::Period period;
    std::array<int, 5> seriesCount {}; // ProjectState::seriesCount: a series of count 0 is skipped
    int currencyCount = 1; // CurCount: mode S adds no currency condition for one currency
    RateLookup rate; // CurRate
    QDate budgetDate; // h_DBud: the rate date of budget conversions
    QDate today; // reads the definition's two-digit years
    // When both are valid they stand for the period's From and Until (whose
    // two-digit years fall within 80 years before and 20 after today): exact
    // for any year. The date kind still applies.
    QDate from;
    QDate until;
    QString dateFormat = QStringLiteral("dd/MM/yy"); // the user's short date format, for the display
    // When set, the accounts table is rewritten at the end, in one step:
    // ACCPER, and in modes C and S ACCCUR and ACCBUD. Callers that write the
    // figures themselves (period closing) clear it.
    bool writeAccounts = true;
    // When set, the window's vouchers are gathered into NixVb.dbf (and for
    // family "E" NixVc.dbf), which the reports read afterwards; the two
    // statements run on a thread of their own while the sums are taken from
    // KyoVob.dbf and KyoVou.dbf themselves, with the same conditions. A
    // caller that reads no scratch table (period closing, kyo --balance)
    // clears it: no file is written for the vouchers then.
    bool gatherVouchers = true;

    // Called once the voucher tables are open and counted, before the walk
    // (which reads only the records counted): opening the next period starts
    // growing the archive here, on a thread of its own.
    std::function<void()> sourcesOpened;
    // Threads that walk the vouchers: 0 lets the calculation choose (one for a
    // small table, more for a large one on a machine with several cores).
    int threads = 0;
    // When not empty, the sums are also kept by date in buckets, in the same
    // walk: bucket 0 holds the window's vouchers dated before
    // bucketStarts[0], bucket k those from bucketStarts[k-1] to the day
    // before bucketStarts[k], the last those from bucketStarts.back() on
    // (the date the window selects by: voucher or value date). The starts
    // must ascend. AccountFigures::buckets receives them.
    std::vector<QDate> bucketStarts;

    // Progress; called on the calculating thread, must not wait for anything.
    std::function<void(DisplayStep step, const QString& text)> display;
    // Tested after the two gathering statements and at every 20th voucher.
    const std::atomic<bool>* stop = nullptr;

    // Takes what is computed from a report definition: family "Z" all
    // series, "E" the series from the vertical to the horizontal one (and
    // income vouchers), others the vertical series; its currency, mode and
    // period.
    void select(const definition::ReportDefinition& d);
};

// One account after the calculation, in the table's record order.
struct AccountFigures {
    std::uint32_t record = 0; // 0-based record number in the accounts table
    double period = 0; // ACCPER: credits - debits of the window, in the account's currency
    QString currency; // ACCCUR after the calculation
    engine::Value budget; // ACCBUD after the calculation (null stays null)
    bool currencyChanged = false; // ACCCUR and ACCBUD were converted
    // With BalanceJob::bucketStarts: the figure of each bucket (they add up
    // to period, each rounded to four decimals); empty otherwise.
    std::vector<double> buckets;
};

struct BalanceResult {
    int outcome = Cancelled;
    QString error; // an engine error ended the run (outcome Cancelled)
    QDate firstDay; // the date window, both ends included
    QDate lastDay;
    bool byValueDate = false;
    int vouchers = 0; // vouchers of the window (those gathered into NixVb.dbf)
    std::vector<AccountFigures> accounts; // every live record of the accounts table
};

// Recomputes the period amount ACCPER of every account from the vouchers of
// the job's date window, converting at each voucher's value date:
//
//   the series firstSeries to lastSeries; a series with count 0 (only its
//   system account) is skipped. In modes C and S every account takes the
//   target currency and its budget is converted at the budget date. An
//   upper-case date kind ends the window the day before From (and starts it
//   10000 days earlier), a lower-case one is From..Until; "V"/"v" select by
//   value date, others by voucher date.
//
// On the way NixVb.dbf receives the window's vouchers (archive first), and
// with withIncomeVouchers NixVc.dbf those booked on an income account of series 0.
// The figures are summed in memory; nothing of the accounts table changes
// until the end, when it is replaced in one step (a kill leaves the old or
// the new table). A cancel or an error leaves it as it was.
BalanceResult calculateBalances(const BalanceJob& job);

// Rewrites the accounts table at path with the figures: ACCPER, ACCCUR and
// ACCBUD of each record. With shift, ACCBAL takes the figure and ACCPER
// becomes 0 instead (a calculation followed by ShiftBalances in one write).
// The new table is written beside the old one and renamed into place; when
// preparedPath is given it is written there instead and left for the caller
// to put in place. EngineError when it cannot be written.
void writeAccountFigures(const QString& path, const std::vector<AccountFigures>& figures, bool shift,
    const QString& preparedPath = {});

// ShiftBalances: ACCBAL := ACCPER and ACCPER := 0 on every account of the
// table, in one step.
void ShiftBalances(const QString& accountsPath);

// The window of a period: upper-case date kinds give From - 10000 days to
// From - 1 day, lower-case ones From..Until.
struct DateWindow {
    QDate first;
    QDate last;
    bool byValueDate = false;
};
// With from and until valid, they replace the definition's dates.
DateWindow balanceWindow(const definition::Period& period, const QDate& today, const QDate& from = {}, const QDate& until = {});

} // namespace kyo::periods
