#pragma once

#include <QString>
#include <QStringList>

namespace kyo::platform
{

// The desktop calculator of Help > Calculator. KYO starts it once and
// brings that same window to the front when asked again while it runs.
class Calculator
{
public:
    enum class Outcome {
        Started, // a new calculator runs
        Raised, // the one started before was brought to the front
        StillRunning, // it runs, but no window tool could raise it
        NotFound, // no calculator program on this machine
        FailedToStart,
    };

    // configuredCommand: the command line of the settings (sCalc), or empty
    // for the first desktop calculator found on PATH.
    Outcome open(const QString& configuredCommand);

    // The program found or configured by the last open().
    const QString& program() const { return program_; }
    // The process started last; 0 when none.
    qint64 processId() const { return pid_; }

private:
    qint64 pid_ = 0;
    QString program_;
};

// The calculators tried in this order when the settings name none.
QStringList calculatorCandidates();

// The program (absolute path) and arguments to run: the configured command
// split into words as a shell would split it (it is never run by a shell),
// else the first candidate found on the search path. Empty when nothing
// runnable is found. pathVariable is a PATH value ("/usr/bin:/bin").
QStringList resolveCalculatorCommand(const QString& configuredCommand, const QString& pathVariable);

// Whether the process is alive and still runs the program (a finished
// calculator's id may since belong to another program). A script counts by
// its own name, not its interpreter's.
bool processRunsProgram(qint64 pid, const QString& program);

// Brings a top-level window of the process to the front through the X11
// window tools (xdotool, wmctrl) when one is installed. False when none
// could.
bool raiseWindowOfProcess(qint64 pid);

} // namespace kyo::platform
