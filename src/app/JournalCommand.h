#pragma once

#include <QString>
#include <QStringList>

namespace kyo::app
{

// kyo --journal FOLDER --user NAME [--from YYYY-MM-DD --until YYYY-MM-DD] FILE
// writes the vouchers of the window as a journal ledger-cli and hledger
// read (periods/JournalExport.h); FILE may be "-" for standard output. The
// password comes from KYO_PASSWORD or the terminal. Exit status 1 with one
// line on any error. The arguments are those after the program's name.
int journalOnTerminal(const QStringList& arguments, const QString& programFolder);

} // namespace kyo::app
