#pragma once

#include "cli/CommandLine.h"

#include <QString>

namespace kyo::periods
{
struct BalanceExportOptions;
}

namespace kyo::app
{

class TerminalProject;

// kyo --balance FOLDER --user NAME [--currency CUR] [--mode C|S|A]
//     [--dates voucher|value] [--from YYYY-MM-DD --until YYYY-MM-DD]
// prints the balances as CSV; the password comes from KYO_PASSWORD or the
// terminal, never from the command line. A value that makes no sense is a
// usage error (status 2); any other failure gives status 1 with one line.
int balanceOnTerminal(const cli::Invocation& call, const QString& programFolder);

// The password of a window-less command: KYO_PASSWORD, else typed on the
// controlling terminal without echo. False when there is neither.
bool readCommandPassword(QString& password);

// The last checks of an export command (--balance, --journal) and its
// opening: the date window, the password, then the project opened as the
// windows open it. 0 with the project open and o.folder naming it as
// opened; else the status the command ends with, its reason said.
int openExportProject(const cli::Invocation& call, periods::BalanceExportOptions& o, TerminalProject& project);

} // namespace kyo::app
