#pragma once

#include <QString>

namespace kyo::app
{

// kyo --balance FOLDER --user NAME [--currency CUR] [--mode C|S|A]
//     [--dates voucher|value] [--from YYYY-MM-DD --until YYYY-MM-DD]
// prints the balances as CSV; the password comes from KYO_PASSWORD or the
// terminal, never from the command line. Exit status 1 with one line on any
// error.
int balanceOnTerminal(int argc, char** argv, const QString& programFolder);

// The password of a window-less command: KYO_PASSWORD, else typed on the
// controlling terminal without echo. False when there is neither.
bool readCommandPassword(QString& password);

} // namespace kyo::app
