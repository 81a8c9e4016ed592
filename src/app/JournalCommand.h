#pragma once

#include "cli/CommandLine.h"

#include <QString>

namespace kyo::app
{

// kyo --journal FOLDER --user NAME [--from YYYY-MM-DD --until YYYY-MM-DD] FILE
// writes the vouchers of the window as a journal ledger-cli and hledger
// read (periods/JournalExport.h); FILE may be "-" for standard output. The
// password comes from KYO_PASSWORD or the terminal. A value that makes no
// sense is a usage error (status 2); any other failure gives status 1 with
// one line.
int journalOnTerminal(const cli::Invocation& call, const QString& programFolder);

} // namespace kyo::app
