#pragma once

#include "engine/FieldDef.h"

#include <QString>
#include <cstdint>

namespace kyo::bench {

// The voucher layout as the benchmark stores it: the order and names of
// KyoVou.dbf, amounts as N(18,4) and the user number as N(6,0).
engine::FieldList voucherLayout();

// The same vouchers twice: as a dBase table (dbfPath, written in large raw
// batches) and as a native SQLite table `t` in a file database (sqlitePath),
// dates there as ISO text, blank dates NULL, text without padding. The data
// look like a busy project's: three currencies, ten years of dates in
// roughly ascending order, a few hundred accounts used unevenly. The same
// count gives the same data on every run.
void writeVouchers(const QString& dbfPath, const QString& sqlitePath, std::uint32_t count);

} // namespace kyo::bench
