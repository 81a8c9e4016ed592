#pragma once

#include "cli/CommandLine.h"

#include <QString>

namespace kyo::app
{

// kyo --balance FOLDER --user NAME [--currency CUR] [--mode C|S|A]
//     [--dates voucher|value] [--from YYYY-MM-DD --until YYYY-MM-DD]
// prints the balances as CSV; the password comes from KYO_PASSWORD or the
// terminal, never from the command line. A value that makes no sense is a
// usage error (status 2); any other failure gives status 1 with one line.
int balanceOnTerminal(const cli::Invocation& call, const QString& programFolder);

// The password of a window-less command: KYO_PASSWORD, else typed on the
// controlling terminal without echo. False when there is neither.
bool readCommandPassword(QString& password);

} // namespace kyo::app
