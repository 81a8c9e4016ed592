#pragma once

#include "engine/Value.h"
#include "vouchers/VoucherBrowse.h"

#include <QDate>
#include <QString>
#include <vector>

namespace kyo::store
{
struct PendingRecord;
class PendingRecovery;
} // namespace kyo::store

namespace kyo::vouchers
{

// What a cancellation needs of the running program.
struct CancelContext {
    QString projectFolder; // ends with '/'
    int& lastVoucherNumber; // the highest number this copy issued; moved on by the cancellation
    QDate workingDate; // the cancellation voucher's date
    int user; // the logged-in user's number
};

// The cancelled voucher's new description: its text to 24 characters and "^".
QString cancelledDescription(const QString& description);
// The fields of the reversing voucher of a voucher (all 20, in record
// order): its description to 19 characters, the cancelled number and "(";
// references and the ten account fields exchanged between debit and credit;
// the working date and the user; every other field kept. The number is
// left to the append, which takes it under the table's append lock.
std::vector<engine::Value> cancellationFields(const std::vector<engine::Value>& cancelled, QDate workingDate, int user);

struct CancelResult {
    enum class Outcome {
        Done,
        NotFound, // no voucher of that number in the table: nothing written
        Busy, // another copy edits or cancels it: nothing written
        NotCancellable, // meanwhile cancelled, or a voucher that cannot be cancelled
    };
    Outcome outcome = Outcome::NotFound;
    QString cancellationNumber; // Done: the reversing voucher's number
    QString message; // translated, for Busy and NotCancellable
    std::int64_t vouchersInPeriod = 0; // Done: the current vouchers, the reversal included
};

// Cancels voucher `number` of the table: marks it and appends its reversing
// voucher to the current vouchers, as one operation (an intent file "cancel"
// in the project folder names it while it runs), so after a failure or a
// kill at any moment the project holds both changes or, once the next
// opening has recovered it, neither. The voucher's record lock is held
// throughout and the record read again under it, so two copies never
// cancel one voucher twice nor overwrite an edit unseen.
// EngineError when a table cannot be opened or written.
CancelResult cancelVoucher(const CancelContext& context, TableChoice table, const QString& number);

// Finishes or undoes a cancellation a killed copy left; the message says which.
QString recoverCancellation(const store::PendingRecord& record);
void registerCancelRecovery(store::PendingRecovery& recovery);

} // namespace kyo::vouchers
