#pragma once

#include "cli/CommandLine.h"

#include <QDate>

namespace kyo::app
{

// The command line of kyo: every option and every command in one table
// (see docs/cli.md to add one). The usage, the checks, kyo(1) and the bash
// completion are made from it.
const cli::Program& kyoCommandLine();

// The program folder of the running kyo.
QString runningProgramFolder();

// --from and --until (which go together) as dates: empty when both are
// days written YYYY-MM-DD in order, or neither is given (from and until
// stay as they are); else what is wrong, for a usage error.
QString dateWindow(const cli::Invocation& call, QDate& from, QDate& until);

} // namespace kyo::app
