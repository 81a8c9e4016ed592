#pragma once

namespace kyo::app
{

// kyo --check-share FOLDER [--hold] [--timeout SECONDS]: whether a folder
// shared between machines gives what copies of KYO on several machines need
// of it, in the language of the settings (see share/ShareCommand.h).
int checkShareEntry(int argc, char** argv);

} // namespace kyo::app
