#pragma once

#include "cli/CommandLine.h"

namespace kyo::app
{

// kyo --check-share FOLDER [--hold] [--timeout SECONDS]: whether a folder
// shared between machines gives what copies of KYO on several machines need
// of it, in the language of the settings (see share/ShareCommand.h). The
// command line has been read by kyo's table.
int checkShareEntry(const cli::Invocation& call);

} // namespace kyo::app
