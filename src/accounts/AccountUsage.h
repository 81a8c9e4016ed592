#pragma once

#include <QString>

namespace kyo::accounts
{

// AccountUsed: true when a voucher of the current vouchers (KyoVou.dbf) or of
// the archive (KyoVob.dbf) of the project folder carries the code, exactly,
// as debit or credit account of the series (0 to 4). An empty or blank code
// is never used. The tables are scanned; no index is needed. EngineError
// when a voucher table cannot be read.
bool AccountUsed(const QString& projectFolder, int series, const QString& code);

} // namespace kyo::accounts
