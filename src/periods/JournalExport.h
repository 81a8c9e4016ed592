#pragma once

#include "periods/BalanceExport.h"

#include <QString>
#include <QStringList>

namespace kyo::periods
{

// The vouchers of a window (archive and current, by voucher date) as a
// plain-text journal of the kind ledger-cli and hledger read:
//   - one transaction per voucher: its value date (the rates of which
//     convert it, as in the balance calculation) and its own date as the
//     second date where it differs, its number as the code, the payee and
//     the description ("2024-03-12=2024-03-10 (00017) Payee | Text");
//   - a posting pair per series it books on: the credit account ("To")
//     takes the amount, the debit account ("From") gives it, so each
//     account's balance has the sign the balance calculation gives it; a
//     series with one account only books it as a virtual posting;
//   - accounts named by series and code with their description
//     ("0 Accounts:1110 Current account"), declared with their currency;
//   - amounts in the voucher's currency;
//   - the dated rates as price directives into the project's currency, so
//     a report converted at each transaction's date gives the converted
//     balances.
// Runs on a project the caller opened as `kyo --balance` opens it
// (options.currency and mode are not read). Nothing of the project changes.
struct JournalExport {
    QString error; // one line; empty when written
    int transactions = 0;
};

JournalExport exportJournal(const BalanceExportOptions& options, const store::ProjectHeader& header,
                            const QString& target);

} // namespace kyo::periods
