#include "app/KyoCommandLine.h"

#include "app/BackupOnTerminal.h"
#include "app/BalanceCommand.h"
#include "app/ChartCommand.h"
#include "app/CheckShareCommand.h"
#include "app/GuiShell.h"
#include "app/JournalCommand.h"
#include "app/KyoApplication.h"
#include "app/ReportCommand.h"
#include "core/Settings.h"
#include "core/StartSequence.h"
#include "core/Translation.h"
#include "store/ProjectCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace kyo::app
{

namespace
{

using cli::Argument;
using cli::Completion;
using cli::Invocation;
using cli::Needs;

QString settingsFileOf(const QString& programFolder) { return settings::locateSettingsFile(programFolder); }

// kyo --check FOLDER: what a user or their support runs on a project that
// will not open. Exit status 0 when the project is sound.
int runCheck(const Invocation& call)
{
    const store::ProjectCheckResult result
        = store::checkProject(call.value("check"), runningProgramFolder(), call.isSet("convert"));
    for (const QString& line : result.lines)
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
    return result.sound ? cli::kExitOk : cli::kExitFailure;
}

int runBackup(const Invocation& call)
{
    const QString folder = runningProgramFolder();
    return backupOnTerminal(folder, settingsFileOf(folder), call.value("backup"), call.argument(0), call.isSet("replace"));
}

int runRestore(const Invocation& call)
{
    const QString folder = runningProgramFolder();
    return restoreOnTerminal(folder, settingsFileOf(folder), call.value("restore"), call.argument(0), call.isSet("replace"));
}

bool passwordGiven(const Invocation& call)
{
    return call.isSet("password");
}

int refusePassword(const Invocation& call)
{
    return call.usageError(kyo::tr("the password is never an argument: set KYO_PASSWORD or type it when asked"));
}

int runReport(const Invocation& call)
{
    return passwordGiven(call) ? refusePassword(call) : reportOnTerminal(runningProgramFolder(), call);
}

int runBalance(const Invocation& call)
{
    return passwordGiven(call) ? refusePassword(call) : balanceOnTerminal(call, runningProgramFolder());
}

int runJournal(const Invocation& call)
{
    return passwordGiven(call) ? refusePassword(call) : journalOnTerminal(call, runningProgramFolder());
}

int runChart(const Invocation& call)
{
    return passwordGiven(call) ? refusePassword(call) : chartOnTerminal(call, runningProgramFolder());
}

int runWindows(const Invocation& call) { return runProgramWindow(call.argument(0)); }

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv, Needs needs)
{
    if (needs == Needs::Widgets)
        return std::make_unique<KyoApplication>(argc, argv);
    // a window-less run prints its own messages only
    cli::silenceQtMessages();
    if (needs == Needs::Gui) {
        // painting pages needs a GUI application, never a screen
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

void selectKyoLanguage() { selectSettingsLanguage(runningProgramFolder()); }

QString translate(const char* text) { return kyo::tr(text); }

const char* const kDescription = (
    "KYO keeps the books of projects: vouchers booked in up to five account series at once, currencies with "
    "dated rates, periods that are closed and opened, reports, imports and backups. A project is a folder of "
    "dBase tables that several machines may share.\n"
    "\n"
    "Without a command, kyo starts its window. The commands below run the same logic without a window; they "
    "print their result or one line saying what failed. Commands that log in take the password from the "
    "environment variable KYO_PASSWORD or ask for it on the terminal; it is never an argument.");

const char* const kEnvironment = (
    "KYO_PASSWORD: the password of --user for --report, --chart, --balance and --journal.\n"
    "\n"
    "XDG_CONFIG_HOME: the settings live in $XDG_CONFIG_HOME/kyo/Kyo.ini (by default ~/.config/kyo/Kyo.ini).");

const char* const kExamples = (
    "A nightly backup from cron, into the folder of the last backup under the next name:\n"
    "  kyo --backup /srv/books/acme\n"
    "Every account's balance of the current period as CSV:\n"
    "  KYO_PASSWORD=secret kyo --balance /srv/books/acme --user ANNA > balances.csv\n"
    "The predefined report B of January as a PDF:\n"
    "  KYO_PASSWORD=secret kyo --report /srv/books/acme --user ANNA --predefined B --from 2026-01-01 --until 2026-01-31 --pdf b.pdf\n"
    "Balances of two accounts at each month's end as a chart:\n"
    "  KYO_PASSWORD=secret kyo --chart /srv/books/acme --user ANNA --kind balances --accounts 1110,1510 --pdf b.pdf\n"
    "The vouchers of the current period for hledger:\n"
    "  KYO_PASSWORD=secret kyo --journal /srv/books/acme --user ANNA - | hledger -f - balance\n"
    "A check of a project that will not open:\n"
    "  kyo --check /srv/books/acme");

cli::Program makeProgram()
{
    cli::Program p;
    p.name = "kyo";
    p.summary = N_("keeps the books of projects");
    p.description = kDescription;
    p.options = {
        { "check", "FOLDER", N_("check a project folder as an opening does, without a window"), Completion::Folder },
        { "convert", nullptr, N_("with --check: convert an older project header") },
        { "backup", "FOLDER", N_("back the project up into ARCHIVE, or under the next new name in the folder of the last backup"),
            Completion::Folder },
        // nobody is asked without a window: an archive or a project is replaced only on request
        { "replace", nullptr, N_("with --backup: replace an existing ARCHIVE; with --restore: replace a project in FOLDER") },
        { "restore", "ARCHIVE", N_("restore a backup into FOLDER, creating it, and list the project"), Completion::File },
        { "report", "FOLDER", N_("run a report without a window"), Completion::Folder },
        { "balance", "FOLDER", N_("print every account's balance over the period as CSV"), Completion::Folder },
        { "chart", "FOLDER", N_("draw a chart without a window"), Completion::Folder },
        { "journal", "FOLDER", N_("write the period's vouchers as a journal for ledger and hledger"), Completion::Folder },
        { "check-share", "FOLDER", N_("check that a folder shared between machines keeps KYO's locks and writes"),
            Completion::Folder },
        { "hold", nullptr, N_("with --check-share: hold the locks on this machine for a check from another") },
        { "timeout", "SECONDS", N_("with --check-share: how long to wait for the other machine") },
        { "user", "NAME", N_("the user who logs in") },
        { "definition", "TEXT", N_("the report definition to run") },
        { "predefined", "LETTER", N_("the predefined report to run"), Completion::Words,
            QStringLiteral("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z").split(QLatin1Char(' ')) },
        { "listing", "NAME", N_("the listing to print: accounts, lists, currencies, predefined or imports"), Completion::Words,
            { QStringLiteral("accounts"), QStringLiteral("lists"), QStringLiteral("currencies"), QStringLiteral("predefined"),
                QStringLiteral("imports") } },
        { "from", "DATE", N_("the first day, written YYYY-MM-DD (default: the current period)") },
        { "until", "DATE", N_("the last day, written YYYY-MM-DD") },
        { "pdf", "FILE", N_("write the report as PDF"), Completion::File },
        { "csv", "FILE", N_("write the report's rows as CSV"), Completion::File },
        { "xlsx", "FILE", N_("write the report's rows as an XLSX workbook"), Completion::File },
        { "svg", "FILE", N_("with --chart: write the chart as SVG"), Completion::File },
        { "kind", "KIND", N_("with --chart: budget, balances or rates"), Completion::Words,
            { QStringLiteral("budget"), QStringLiteral("balances"), QStringLiteral("rates") } },
        { "accounts", "CODES", N_("with --chart: account codes (balances) or currency codes (rates), separated by commas") },
        { "stacked", nullptr, N_("with --chart --kind balances: one parent's children as stacked areas") },
        { "currency", "CUR", N_("the currency of the balances (default: the project's)") },
        { "mode", "MODE", N_("C the carried-forward balances, S the period's movements, A both (default)"),
            Completion::Words, { QStringLiteral("C"), QStringLiteral("S"), QStringLiteral("A") } },
        { "dates", "KIND", N_("voucher or value: which date of a voucher puts it in the period"), Completion::Words,
            { QStringLiteral("voucher"), QStringLiteral("value") } },
        // what a desktop session manager adds when it restarts the program
        { "session", "ID", "", Completion::Nothing, {}, 0, true },
        // refused with the reason: a password on the command line is seen by every user of the machine
        { "password", "PASSWORD", "", Completion::Nothing, {}, 0, true },
    };
    p.commands = {
        { "", N_("start the program; with FOLDER, open that project (listing it when it is not listed) and ask for the login"),
            {}, {}, {}, { "session" }, { Argument { "FOLDER", true, Completion::Folder } }, Needs::Widgets, runWindows },
        { "check", N_("check a project folder as an opening does and print what was found; status 1 when it is not sound"),
            {}, {}, {}, { "convert" }, {}, Needs::Core, runCheck },
        { "backup", N_("back the project up without a window, as the Backup command does"), {}, {}, {}, { "replace" },
            { Argument { "ARCHIVE", true, Completion::File } }, Needs::Core, runBackup },
        { "restore", N_("restore a backup into FOLDER, creating it, and list the project"), {}, {}, {}, { "replace" },
            { Argument { "FOLDER", false, Completion::Folder } }, Needs::Core, runRestore },
        { "report", N_("run a report, a predefined report or a listing without a window and write it to a file"),
            { "user" }, { { "definition", "predefined", "listing" }, { "pdf", "csv", "xlsx" } }, { { "from", "until" } }, { "password" }, {},
            Needs::Gui, runReport },
        { "balance", N_("print every account's balance over the period as CSV on standard output"), { "user" }, {},
            { { "from", "until" } }, { "currency", "mode", "dates", "password" }, {}, Needs::Core, runBalance },
        { "chart", N_("draw a chart of budget against actual, balances over time or rates over time and write it to a file"),
            { "user", "kind" }, { { "pdf", "svg", "csv", "xlsx" } }, { { "from", "until" } },
            { "definition", "predefined", "accounts", "stacked", "password" }, {}, Needs::Gui, runChart },
        { "check-share",
            N_("check that a folder shared between machines keeps KYO's locks and writes; --hold on one machine, "
               "without it on another, or alone on one machine"),
            {}, {}, {}, { "hold", "timeout" }, {}, Needs::Core, checkShareEntry },
        { "journal", N_("write the period's vouchers as a journal ledger and hledger read (FILE - for standard output)"),
            { "user" }, {}, { { "from", "until" } }, { "password" }, { Argument { "FILE", false, Completion::File } },
            Needs::Core, runJournal },
    };
    p.sections = {
        { "Environment", kEnvironment },
        { "Examples", kExamples },
        { "Files", ("$XDG_CONFIG_HOME/kyo/Kyo.ini: the settings and the projects list.\n"
                      "\n"
                      "/usr/share/kyo/: the table templates, the catalogs and the help pages; never written.") },
    };
    p.makeApplication = makeApplication;
    p.selectLanguage = selectKyoLanguage;
    p.translate = translate;
    return p;
}

} // namespace

const cli::Program& kyoCommandLine()
{
    static const cli::Program program = makeProgram();
    return program;
}

QString runningProgramFolder()
{
    // /proc/self/exe names the executable before any application exists
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return programFolderOf(path);
}

QString dateWindow(const cli::Invocation& call, QDate& from, QDate& until)
{
    if (!call.isSet("from"))
        return {};
    const QDate first = QDate::fromString(call.value("from"), Qt::ISODate);
    const QDate last = QDate::fromString(call.value("until"), Qt::ISODate);
    if (!first.isValid())
        return kyo::tr("a date must be written YYYY-MM-DD: ") + call.value("from");
    if (!last.isValid())
        return kyo::tr("a date must be written YYYY-MM-DD: ") + call.value("until");
    if (last < first)
        return kyo::tr("--until is before --from");
    from = first;
    until = last;
    return {};
}

} // namespace kyo::app
