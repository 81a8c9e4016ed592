#pragma once

#include <QString>
#include <cstdint>

namespace kyo::engine
{
class DbfFile;
class Table;
} // namespace kyo::engine

namespace kyo::vouchers
{

// Voucher numbers count modulo 100000: after 99999 comes 00000. Of two
// numbers, the later is the one the other reaches by counting forward less
// than half the circle, so 00000 is later than 99999.
inline constexpr int kVoucherNumberModulus = 100000;
int laterVoucherNumber(int a, int b);
// Five digits with leading zeros.
QString voucherNumberText(int number);

// One period holds at most as many vouchers as there are numbers; from
// kNumbersRunningOut vouchers on the user is told to close the period.
inline constexpr int kNumbersRunningOut = 99000;
// The warning for a period that holds this many vouchers (empty below
// kNumbersRunningOut), or, once every number is used, the refusal.
QString periodNumbersMessage(std::int64_t vouchersInPeriod);
bool periodIsFull(std::int64_t vouchersInPeriod);

// The number of the voucher being saved: the one that follows the later of
// the highest number this copy issued (LastVoucherNumber) and the last
// number in the table, or in the archive while the table is empty. Another
// copy of KYO saving into the same project moves the table's last number on,
// so each copy reads it under the table's append lock.
int numberAtSave(int lastVoucherNumber, int lastInTable);

// A voucher saved with number `saved` moves the highest number this copy
// issued on, when it is the later of the two.
void noteIssuedNumber(int& lastVoucherNumber, int saved);

// The number of the last live voucher among the first existing records of
// the file; -1 when there is none.
int lastVoucherNumberIn(engine::DbfFile& file, std::uint32_t existing);

// Makes the next post of a new record into the vouchers table number it
// under the table's append lock (numberAtSave), or refuse it with an
// EngineError when the period has used every number: lastVoucherNumber is read at
// the moment of the post; archivePath names the archive read while the
// table holds no voucher. lastVoucherNumber must outlive the hook, which
// disarmNumbering removes.
void armNumbering(engine::Table& vouchers, const int& lastVoucherNumber, const QString& archivePath);
void disarmNumbering(engine::Table& vouchers);

} // namespace kyo::vouchers
