#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

namespace kyo::sample
{

struct SampleOptions {
    int vouchers = 2000;
    std::uint64_t seed = 1;
    // A level-5 user written into the header; without one the project asks
    // for its first users when it is first opened.
    QString userName;
    QString password;
    // The project starts on the first day of the quarter of this date; that
    // many quarters are closed and archived, the next one is open.
    QDate startDate = QDate(2024, 1, 1);
    int closedPeriods = 4;
    // No voucher is dated after this day, and the project's working date
    // (the date a new voucher starts with) is not either: entry refuses a
    // voucher date later than today.
    QDate today = QDate::currentDate();
    // told of the vouchers written so far, now and then
    std::function<void(int written, int total)> progress;
};

struct SampleSummary {
    int accounts = 0;
    int archivedVouchers = 0;
    int currentVouchers = 0;
    int cancelledVouchers = 0;
    QDate startDate;
    QDate currentPeriodFirstDay;
    QDate currentPeriodLastDay;
    QDate workingDate;
};

// Writes a complete project into folder (created when missing; earlier
// project files are replaced): accounts in all five series with trees
// several levels deep and the system accounts, budgets, three currencies
// with dated rates, payers/payees and descriptions, predefined reports, the
// closed periods' vouchers in the archive with the balances carried forward,
// the open period's vouchers, numbered without gaps (modulo 100000, no
// period holding more vouchers than numbers), and the header. The
// same options give the same tables. EngineError when a file cannot be
// written; std::invalid_argument for options out of range.
SampleSummary writeSampleProject(const QString& folder, const SampleOptions& options);

} // namespace kyo::sample
