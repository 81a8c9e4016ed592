#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QCoreApplication;
class QCommandLineParser;

// Marks a text for the catalog without translating it where it stands; the
// program's translation function translates it when it is printed.
#ifndef N_
#define N_(text) text
#endif

namespace kyo::cli
{

// What the shell completion offers for a value or an argument.
enum class Completion { Nothing, Folder, File, Words };

// One option of a program: --name, with a value when valueName is set.
struct Option {
    const char* name;                 // the long name without dashes: "check"
    const char* valueName = nullptr;  // "FOLDER"; null for a switch
    const char* help = "";            // one line, marked with N_
    Completion completion = Completion::Nothing;
    QStringList words = {};           // what Completion::Words offers
    char shortName = 0;               // 'h' for -h
    bool hidden = false;              // accepted, but in no help, manual or completion
    bool repeatable = false;          // may be given more than once
};

// An argument that is no option, in the order of a command's arguments.
struct Argument {
    const char* name;                 // "FOLDER"
    bool optional = false;
    Completion completion = Completion::Folder;
};

// What a program needs of Qt to run a command.
enum class Needs { Core, Gui, Widgets };

class Invocation;
using Runner = std::function<int(const Invocation&)>;

// One thing a program does. The command option selects it (--check); the
// program's default command has none. A usage line, the manual page's
// entry and the checks of the parser are all made from these fields.
struct Command {
    const char* option;               // "check"; "" for the default command
    const char* help;                 // what it does, marked with N_
    QStringList required = {};        // options it needs besides its own
    std::vector<QStringList> oneOf = {}; // groups: exactly one of each
    std::vector<QStringList> together = {}; // groups given all or none
    QStringList optional = {};        // further options it accepts
    std::vector<Argument> arguments = {};
    Needs needs = Needs::Core;
    Runner run = {};
};

// A section of the manual page after the options (ENVIRONMENT, EXAMPLES...).
struct Section {
    const char* title;
    const char* text;                 // troff-free text; lines starting with two blanks are examples
};

using Translator = std::function<QString(const char*)>;

// A program's whole command line: the options, the commands and the texts
// of its help and its manual page.
struct Program {
    const char* name;                 // "kyo"
    const char* summary;              // one line, for --help and the manual's NAME
    const char* description = "";     // the manual page's DESCRIPTION
    std::vector<Option> options;
    std::vector<Command> commands;
    std::vector<Section> sections = {};
    // Everything after the first argument is an argument, even when it
    // starts with a dash (a statement that begins with a comment).
    bool optionsBeforeArguments = false;
    // Makes the Qt application the command needs (when unset, a
    // QCoreApplication with Qt's own messages silenced); called once the command line is known to be sound, and for
    // --help, --version and usage errors with Needs::Core.
    std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv, Needs needs)> makeApplication = {};
    // Called once the application exists: selects the program's language.
    std::function<void()> selectLanguage = {};
    // Translates the texts of the tables (identity when unset).
    Translator translate = {};
};

// A command line read against a program's table, not yet run.
struct Parse {
    enum class Outcome { Run, Help, Version, ManualPage, Completion, UsageError };
    Outcome outcome = Outcome::UsageError;
    // For UsageError: the reason, made when asked so that it comes in the
    // language selected by then.
    std::function<QString()> error;
    const Command* command = nullptr; // for Run
    std::shared_ptr<QCommandLineParser> parser;
};

// Reads arguments (arguments[0] is the program's name) and checks them
// against the table: unknown options, missing values, options that do not
// go with the command, required options, groups and arguments.
Parse parse(const Program& program, const QStringList& arguments);

// The parsed command line handed to a command's runner.
class Invocation
{
public:
    Invocation(const Program& program, const Parse& parsed);

    const Program& program() const { return program_; }
    const Command& command() const { return *parsed_.command; }
    bool isSet(const char* option) const;
    QString value(const char* option) const;
    // Every value of a repeatable option, in their order.
    QStringList values(const char* option) const;
    // The arguments that are no options, in their order.
    const QStringList& arguments() const { return arguments_; }
    QString argument(int index) const { return arguments_.value(index); }
    QString tr(const char* text) const;

    // "NAME: message" and the usage on standard error; returns 2.
    int usageError(const QString& message) const;
    // "NAME: message" on standard error (one line); returns 1.
    int failure(const QString& message) const;

private:
    const Program& program_;
    Parse parsed_;
    QStringList arguments_;
};

// The exit statuses every program keeps.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Parses the command line and runs the command it names: --help and
// --version answer on standard output (status 0); a command line that makes
// no sense prints the reason and the usage on standard error (status 2);
// otherwise the command's runner gives the status.
int run(const Program& program, int& argc, char** argv);

// The texts made from the table.
QString usageLine(const Program& program, const Command& command, const Translator& translate = {});
QString helpText(const Program& program, const Translator& translate = {});
QString versionText(const Program& program);
QString manualPage(const Program& program);
QString bashCompletion(const Program& program);

// The version of KYO that every program reports.
QString version();

// For window-less runs: Qt's own warnings (a runtime folder not set, a
// painter that could not begin) do not reach standard error, so a command
// prints only its own messages. Fatal messages still abort.
void silenceQtMessages();

// A line on standard error that follows long work when standard error is a
// terminal ("Writing vouchers 40%"), silent otherwise. The line is cleared
// when the progress ends.
class TerminalProgress
{
public:
    explicit TerminalProgress(bool enabled = isTerminal());
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // done of total (total 0: only the label); redraws when the shown text
    // changes, at most ten times a second (KYO_PROGRESS_INTERVAL sets the
    // milliseconds between redraws). Any thread may call it.
    void show(const QString& label, long long done = 0, long long total = 0);
    void finish();
    bool enabled() const { return enabled_; }

    static bool isTerminal();

private:
    bool enabled_;
    QString shown_;
    std::mutex mutex_;
    QElapsedTimer sinceShown_;
    int intervalMs_ = 100;
};

} // namespace kyo::cli
