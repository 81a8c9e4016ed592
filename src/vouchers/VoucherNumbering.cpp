#include "vouchers/VoucherNumbering.h"

#include "engine/EngineError.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "store/StoreHelpers.h"
#include "store/TableLayouts.h"
#include "core/Translation.h"

#include <vector>

namespace kyo::vouchers
{

QString voucherNumberText(int number)
{
    return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
}

bool periodIsFull(std::int64_t vouchersInPeriod)
{
    return vouchersInPeriod >= kVoucherNumberModulus;
}

QString periodNumbersMessage(std::int64_t vouchersInPeriod)
{
    if (periodIsFull(vouchersInPeriod))
        return kyo::tr(N_("This period has used all 100000 voucher numbers.")) + QLatin1Char(' ')
            + kyo::tr(N_("Close the period and open the next one to enter more vouchers."));
    if (vouchersInPeriod < kNumbersRunningOut)
        return {};
    return kyo::tr(N_("This period holds %1 vouchers; its numbers run out at 100000."))
               .arg(vouchersInPeriod)
        + QLatin1Char(' ') + kyo::tr(N_("Close the period soon and open the next one."));
}

int laterVoucherNumber(int a, int b)
{
    const int ahead = ((a - b) % kVoucherNumberModulus + kVoucherNumberModulus) % kVoucherNumberModulus;
    return ahead < kVoucherNumberModulus / 2 ? a : b;
}

int numberAtSave(int lastVoucherNumber, int lastInTable)
{
    const int highest = lastInTable < 0 ? lastVoucherNumber : laterVoucherNumber(lastInTable, lastVoucherNumber);
    return (highest + 1) % kVoucherNumberModulus;
}

void noteIssuedNumber(int& lastVoucherNumber, int saved)
{
    if (saved != lastVoucherNumber && laterVoucherNumber(saved, lastVoucherNumber) == saved)
        lastVoucherNumber = saved;
}

int lastVoucherNumberIn(engine::DbfFile& file, std::uint32_t existing)
{
    // a record dropped as deleted still used its number: the first live
    // record from the end is normally the very last one
    engine::RecordScan scan(file, 0, existing, engine::RecordScan::Order::Backward);
    if (!scan.next())
        return -1;
    return store::voucherNumberValue(scan.record().trimmed(store::VoucherField::VOUNUM));
}

void armNumbering(engine::Table& vouchers, const int& lastVoucherNumber, const QString& archivePath)
{
    vouchers.completeAppend = [&lastVoucherNumber, archivePath](
                                  engine::DbfFile& file, char* record, std::uint32_t existing) {
        // vouchers are never deleted: the records are the period's vouchers
        if (periodIsFull(existing))
            throw engine::EngineError(periodNumbersMessage(existing), file.path());
        int last = lastVoucherNumberIn(file, existing);
        if (last < 0) {
            try {
                engine::RecordScan archive = engine::RecordScan::open(archivePath);
                last = lastVoucherNumberIn(archive.file(), archive.file().knownRecordCount());
            } catch (const engine::EngineError&) {
                // without a readable archive the number this copy issued counts alone
            }
        }
        const int number = numberAtSave(lastVoucherNumber, last);
        file.setValue(record, store::VoucherField::VOUNUM, engine::Value(voucherNumberText(number)));
    };
}

void disarmNumbering(engine::Table& vouchers)
{
    vouchers.completeAppend = nullptr;
}

} // namespace kyo::vouchers
