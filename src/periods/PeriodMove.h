#pragma once

#include "periods/BalanceCalculation.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

namespace kyo::engine
{
class DbfFile;
}
namespace kyo::store
{
struct PendingRecord;
class PendingRecovery;
}

namespace kyo::periods
{

// The kinds of intent file the period moves leave while they work.
inline constexpr const char* kClosingKind = "period-close";
inline constexpr const char* kOpeningKind = "period-open";

// What the header holds after a move.
struct PeriodHeaderChange {
    bool closed = false; // h_Clos
    int workingDate = 0; // h_Date, a day number
    bool clearSetup = false; // h_Niew cleared (the first opening of a next period)
    QString periodName; // for the messages
};

// The project's two voucher tables held exclusively for a move: no other
// copy reads or writes them until it is whole.
struct VoucherHold {
    std::unique_ptr<engine::DbfFile> current; // KyoVou.dbf
    std::unique_ptr<engine::DbfFile> archive; // KyoVob.dbf
    VoucherHold();
    ~VoucherHold();
    VoucherHold(VoucherHold&&) noexcept;
    VoucherHold& operator=(VoucherHold&&) noexcept;
};
// EngineError when another user has one of them open.
VoucherHold holdVoucherTables(const QString& projectFolder);

// Closing: the carried-forward balances (ACCBAL := figure, ACCPER := 0) and
// the header, as one operation. Opening: the balances, every current
// voucher appended to the archive, the current table emptied and the header,
// as one operation. Each keeps an intent file while it works; a failure is
// undone (or, past the point where the vouchers are archived, finished)
// before the call returns, and a kill is finished or undone by the next
// opening of the project (recoverPeriodMove). EngineError when it failed:
// the project is then as it was before.
void closePeriodWhole(const QString& projectFolder, const QString& accountsPath,
    const std::vector<AccountFigures>& figures, const PeriodHeaderChange& change);
void openPeriodWhole(const QString& projectFolder, const QString& accountsPath,
    const std::vector<AccountFigures>& figures, const PeriodHeaderChange& change, VoucherHold& hold);

// Opening in two halves, so the archive grows while the balances are
// calculated. The constructor records the intent (EngineError when it cannot);
// start() begins appending every current voucher to the archive on a thread
// of its own (a calculation calls it through BalanceJob::sourcesOpened, once
// it has counted the archive's records); finish() waits for the archive and
// does the rest with the figures, as openPeriodWhole. Gone without finish()
// (a cancelled or failed calculation), it is undone: the archive goes back
// to its records, the intent file goes. EngineError from finish() when the
// move failed: the project is then as it was before.
class PeriodOpening
{
public:
    PeriodOpening(const QString& projectFolder, const QString& accountsPath, const PeriodHeaderChange& change,
        VoucherHold& hold);
    ~PeriodOpening();
    PeriodOpening(const PeriodOpening&) = delete;
    PeriodOpening& operator=(const PeriodOpening&) = delete;
    void start();
    void finish(const std::vector<AccountFigures>& figures);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The recovery handler of both kinds: finishes or undoes the move the record
// describes and returns what the user is told. EngineError when it cannot
// (a table held by another user): the intent file then stays.
QString recoverPeriodMove(const store::PendingRecord& record, const QDate& today);
// Adds the period moves' handler (both kinds) to a recovery.
void addPeriodRecovery(store::PendingRecovery& recovery, const QDate& today);

// A test hook: probe hears the name of every step just recorded and of every
// block of vouchers appended to the archive (of blockRecords records; 0:
// about 1 MiB), so a test can end the process anywhere in a move.
void setPeriodStepProbe(void (*probe)(const char* step), std::uint32_t blockRecords = 0);

} // namespace kyo::periods
