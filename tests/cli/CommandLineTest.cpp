// The parser's checks, the usage and the manual page and the completion it
// makes, on a table shaped like the programs' own.
#include "cli/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

int ran = 0;

cli::Program table()
{
    cli::Program p;
    p.name = "demo";
    p.summary = "does things";
    p.description = "Does things to FOLDER.\n\nExamples come indented:\n  demo --check /srv/x";
    p.options = {
        { .name = "check", .valueName = "FOLDER", .help = "check it", .completion = cli::Completion::Folder },
        { .name = "convert", .help = "convert too" },
        { .name = "report", .valueName = "FOLDER", .help = "report it", .completion = cli::Completion::Folder },
        { .name = "user", .valueName = "NAME", .help = "who" },
        { .name = "letter", .valueName = "LETTER", .help = "which", .completion = cli::Completion::Words,
            .words = { QStringLiteral("A"), QStringLiteral("B") } },
        { .name = "pdf", .valueName = "FILE", .help = "as PDF", .completion = cli::Completion::File },
        { .name = "csv", .valueName = "FILE", .help = "as CSV", .completion = cli::Completion::File },
        { .name = "from", .valueName = "DATE", .help = "first day" },
        { .name = "until", .valueName = "DATE", .help = "last day" },
        { .name = "tag", .valueName = "T", .help = "a tag", .repeatable = true },
        { .name = "session", .valueName = "ID", .hidden = true },
    };
    const cli::Runner count = [](const cli::Invocation&) { return ++ran, 0; };
    p.commands = {
        { .option = "", .help = "start", .optional = { "session" },
            .arguments = { { "FOLDER", true, cli::Completion::Folder } }, .run = count },
        { .option = "check", .help = "check a folder", .optional = { "convert", "tag" }, .run = count },
        { .option = "report", .help = "write a report", .required = { "user" }, .oneOf = { { "pdf", "csv" } },
            .together = { { "from", "until" } }, .optional = { "letter" },
            .arguments = { { "OUT", false, cli::Completion::File } }, .run = count },
    };
    return p;
}

struct Case {
    QStringList args;
    cli::Parse::Outcome outcome;
    const char* says; // the command's option for Run, the reason for a usage error
};

TEST(CommandLine, ChecksEveryPieceAgainstTheTable)
{
    using O = cli::Parse::Outcome;
    const cli::Program program = table();
    const auto L = [](std::initializer_list<const char*> words) {
        QStringList list { QStringLiteral("demo") };
        for (const char* w : words)
            list << QString::fromUtf8(w);
        return list;
    };
    const Case cases[] = {
        { L({}), O::Run, "" },
        { L({ "/p" }), O::Run, "" },
        { L({ "--session", "x1" }), O::Run, "" },
        { L({ "--check", "/p", "--convert" }), O::Run, "check" },
        { L({ "--check", "/p", "--tag", "a", "--tag", "b" }), O::Run, "check" },
        { L({ "--report", "/p", "--user", "U", "--pdf", "a", "o" }), O::Run, "report" },
        { L({ "--report=/p", "--user=U", "--csv=a", "--from", "1", "--until", "2", "o" }), O::Run, "report" },
        { L({ "-h" }), O::Help, "" },
        { L({ "--check", "/p", "--help" }), O::Help, "" },
        { L({ "-V" }), O::Version, "" },
        { L({ "--bogus" }), O::UsageError, "unknown option: --bogus" },
        { L({ "-x" }), O::UsageError, "unknown option: -x" },
        { L({ "--check" }), O::UsageError, "--check FOLDER is missing" },
        { L({ "--report", "/p", "--user" }), O::UsageError, "--user NAME is missing" },
        { L({ "--report", "/p", "--pdf", "a", "o" }), O::UsageError, "--user NAME is missing" },
        { L({ "--report", "/p", "--user", "U", "o" }), O::UsageError, "give one of --pdf or --csv" },
        { L({ "--report", "/p", "--user", "U", "--pdf", "a", "--csv", "b", "o" }), O::UsageError,
            "give only one of --pdf or --csv" },
        { L({ "--report", "/p", "--user", "U", "--pdf", "a", "--from", "1", "o" }), O::UsageError,
            "--from and --until go together" },
        { L({ "--report", "/p", "--user", "U", "--pdf", "a" }), O::UsageError, "OUT is missing" },
        { L({ "--report", "/p", "--user", "U", "--pdf", "a", "o", "p" }), O::UsageError, "unexpected argument: p" },
        { L({ "--report", "/p", "--user", "U", "--user", "V", "--pdf", "a", "o" }), O::UsageError,
            "--user is given more than once" },
        { L({ "--check", "/p", "--user", "U" }), O::UsageError, "--user does not go with --check" },
        { L({ "--check", "/p", "--report", "/q" }), O::UsageError, "give only one of --check or --report" },
        { L({ "--user", "U" }), O::UsageError, "--user needs one of --check or --report" },
        { L({ "/p", "/q" }), O::UsageError, "unexpected argument: /q" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const cli::Parse parsed = cli::parse(program, c.args);
        ASSERT_EQ(parsed.outcome, c.outcome) << (parsed.error ? parsed.error().toStdString() : std::string());
        if (c.outcome == O::Run) {
            EXPECT_STREQ(parsed.command->option, c.says);
        }
        if (c.outcome == O::UsageError) {
            EXPECT_EQ(parsed.error(), QString::fromUtf8(c.says));
        }
    }
    // values reach the runner as given
    const cli::Parse parsed = cli::parse(program, L({ "--check", "/p", "--tag", "a", "--tag", "b" }));
    const cli::Invocation call(program, parsed);
    EXPECT_EQ(call.value("check"), QStringLiteral("/p"));
    EXPECT_EQ(call.values("tag"), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_FALSE(call.isSet("convert"));
}

TEST(CommandLine, ArgumentsAfterTheFirstMayStartWithADashWhenTheProgramSaysSo)
{
    cli::Program program = table();
    const QStringList args { QStringLiteral("demo"), QStringLiteral("/p"), QStringLiteral("-- a comment") };
    EXPECT_EQ(cli::parse(program, args).outcome, cli::Parse::Outcome::UsageError);
    program.commands[0].arguments.push_back({ "TEXT", false, cli::Completion::Nothing });
    program.optionsBeforeArguments = true;
    const cli::Parse parsed = cli::parse(program, args);
    ASSERT_EQ(parsed.outcome, cli::Parse::Outcome::Run);
    EXPECT_EQ(cli::Invocation(program, parsed).argument(1), QStringLiteral("-- a comment"));
}

TEST(CommandLine, UsageHelpAndVersionComeFromTheTable)
{
    const cli::Program program = table();
    EXPECT_EQ(cli::usageLine(program, program.commands[2]),
        QStringLiteral("demo --report FOLDER --user NAME (--pdf FILE | --csv FILE) [--from DATE --until DATE] "
                       "[--letter LETTER] OUT"));
    EXPECT_EQ(cli::usageLine(program, program.commands[1]), QStringLiteral("demo --check FOLDER [--convert] [--tag T]..."));
    // the hidden option is accepted but shown nowhere
    EXPECT_EQ(cli::usageLine(program, program.commands[0]), QStringLiteral("demo [FOLDER]"));
    const QString help = cli::helpText(program);
    EXPECT_TRUE(help.contains(QStringLiteral("  -V, --version ")));
    EXPECT_TRUE(help.contains(QStringLiteral("  --letter LETTER ")));
    EXPECT_FALSE(help.contains(QStringLiteral("session")));
    EXPECT_EQ(cli::versionText(program), QStringLiteral("demo (KYO) ") + cli::version() + QLatin1Char('\n'));
    EXPECT_FALSE(cli::version().isEmpty());
}

QString runWithInput(const QString& program, const QStringList& args, const QString& input, QString* err = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.write(input.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(CommandLine, TheManualPageIsCleanRoff)
{
    const QString page = cli::manualPage(table());
    EXPECT_TRUE(page.contains(QStringLiteral(".TH DEMO 1 ")));
    EXPECT_TRUE(page.contains(QStringLiteral(".SH NAME\ndemo \\- does things\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("\\fB\\-\\-report\\fR \\fIFOLDER\\fR")));
    EXPECT_FALSE(page.contains(QStringLiteral("session")));
    if (QStandardPaths::findExecutable(QStringLiteral("groff")).isEmpty())
        GTEST_SKIP() << "no groff";
    QString warnings;
    const QString text = runWithInput(QStringLiteral("groff"), { QStringLiteral("-man"), QStringLiteral("-ww"),
                                                                   QStringLiteral("-Tutf8"), QStringLiteral("-P-cbou") },
        page, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("demo --check /srv/x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("EXIT STATUS")));
}

// What bash offers at the end of a command line typed so far.
QStringList complete(const cli::Program& program, const QString& folder, const QStringList& words)
{
    QString script = cli::bashCompletion(program);
    QStringList quoted;
    for (const QString& w : words)
        quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
    script += QStringLiteral("cd '%1'\nCOMP_WORDS=(%2)\nCOMP_CWORD=%3\n_demo\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n")
                  .arg(folder, quoted.join(QLatin1Char(' ')))
                  .arg(words.size() - 1);
    QString err;
    const QString out = runWithInput(QStringLiteral("bash"), {}, script, &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

TEST(CommandLine, TheCompletionOffersOptionsFoldersFilesAndWords)
{
    QTemporaryDir dir(QStringLiteral(KYO_TEST_TEMP "/cli-XXXXXX"));
    QDir(dir.path()).mkdir(QStringLiteral("proj"));
    QFile(dir.path() + QStringLiteral("/plan.pdf")).open(QIODevice::WriteOnly);
    const cli::Program program = table();
    const auto w = [](std::initializer_list<const char*> words) {
        QStringList list { QStringLiteral("demo") };
        for (const char* word : words)
            list << QString::fromUtf8(word);
        return list;
    };
    EXPECT_EQ(complete(program, dir.path(), w({ "--re" })), QStringList { QStringLiteral("--report") });
    EXPECT_EQ(complete(program, dir.path(), w({ "--check", "" })), QStringList { QStringLiteral("proj") });
    EXPECT_EQ(complete(program, dir.path(), w({ "--report", "proj", "--pdf", "" })),
        (QStringList { QStringLiteral("plan.pdf"), QStringLiteral("proj") }));
    EXPECT_EQ(complete(program, dir.path(), w({ "--report", "proj", "--letter", "" })),
        (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    // the argument of the default command is a folder, that of --report a file
    EXPECT_EQ(complete(program, dir.path(), w({ "" })), QStringList { QStringLiteral("proj") });
    EXPECT_EQ(complete(program, dir.path(), w({ "--report", "proj", "--user", "U", "" })),
        (QStringList { QStringLiteral("plan.pdf"), QStringLiteral("proj") }));
    // the hidden option is not offered
    EXPECT_EQ(complete(program, dir.path(), w({ "--se" })), QStringList());
}

TEST(CommandLine, RunRunsTheCommandOnlyWhenTheLineIsSound)
{
    const cli::Program program = table();
    const auto runWith = [&](std::vector<const char*> words) {
        std::vector<char*> argv;
        std::vector<QByteArray> storage;
        storage.emplace_back("demo");
        for (const char* w : words)
            storage.emplace_back(w);
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        int argc = static_cast<int>(argv.size());
        return cli::run(program, argc, argv.data());
    };
    ran = 0;
    EXPECT_EQ(runWith({ "--check", "/p" }), 0);
    EXPECT_EQ(ran, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runWith({ "--check" }), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(err.rfind("demo: --check FOLDER is missing\nUsage:\n  demo [FOLDER]\n", 0), 0u) << err;
}

} // namespace

namespace
{

TEST(TerminalProgress, OneLineThatUpdatesAndGoesAwayOnlyOnATerminal)
{
    testing::internal::CaptureStderr();
    {
        cli::TerminalProgress quiet(false);
        quiet.show(QStringLiteral("Writing"), 1, 2);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    {
        cli::TerminalProgress line(true);
        line.show(QStringLiteral("Writing"), 1, 4);
        line.show(QStringLiteral("Writing"), 1, 4); // the same text is not drawn again
        line.finish();
        line.show(QStringLiteral("Checking"));
    } // the end clears the line
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\r\033[KWriting 25%\r\033[K\r\033[KChecking\r\033[K");
}

} // namespace
