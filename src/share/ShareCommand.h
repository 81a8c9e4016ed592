#pragma once

#include <QString>
#include <QStringList>

namespace kyo::share {

// kyo --check-share FOLDER [--hold] [--timeout SECONDS]
// arguments are the command line without the program name; program is the
// executable that runs the holder when this machine runs both roles. Exit
// status 0 when every guarantee holds (or, with --hold, when a prober has
// seen every lock), 1 when one does not, 2 when the check cannot run to
// its end.
int checkShareOnTerminal(const QStringList& arguments, const QString& program);

} // namespace kyo::share
