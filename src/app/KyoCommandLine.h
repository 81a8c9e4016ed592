#pragma once

#include "cli/CommandLine.h"

namespace kyo::app
{

// The command line of kyo: every option and every command in one table
// (see docs/cli.md to add one). The usage, the checks, kyo(1) and the bash
// completion are made from it.
const cli::Program& kyoCommandLine();

// The program folder of the running kyo.
QString runningProgramFolder();

} // namespace kyo::app
