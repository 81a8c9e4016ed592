#pragma once

#include "store/ProjectState.h"

#include <QString>

namespace kyo::engine
{
class Table;
}

namespace kyo::store
{

// Checks that the table "KYO" + suffix + ".dbf" of the project folder
// ("Vob" for the archive, "Vou" for the current vouchers) holds its
// vouchers numbered without gaps from its first record to its last
// (counting modulo 100000: 00000 follows 99999; the current table, one
// period, holds no more vouchers than there are numbers), and
// records its last number as the highest voucher number. An empty table
// leaves the highest number as it was, so checking the archive and then
// the current vouchers leaves the number the next voucher follows. False
// when the numbers have a gap; the caller decides how to say so. The table
// object is bound to KyoVou.dbf again afterwards.
bool CheckVoucherSequence(engine::Table& vouchers, const QString& projectFolder, const QString& suffix,
    ProjectState& state);

} // namespace kyo::store
