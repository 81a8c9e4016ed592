#include "cli/CommandLine.h"

#include "cli/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace kyo::cli
{

namespace
{

constexpr const char* kHelp = "help";
constexpr const char* kVersion = "version";
// What the build asks of every program to make its manual page and its
// shell completion from this very table.
constexpr const char* kManualPage = "manual-page";
constexpr const char* kBashCompletion = "bash-completion";

void write(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString translated(const Translator& translate, const char* text)
{
    if (!text || !*text)
        return {};
    return translate ? translate(text) : QString::fromUtf8(text);
}

QString dashed(const QString& name) { return QStringLiteral("--") + name; }

const Option* findOption(const Program& program, const QString& name)
{
    for (const Option& option : program.options)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// "--check FOLDER"
QString optionWithValue(const Program& program, const QString& name)
{
    const Option* option = findOption(program, name);
    QString text = dashed(name);
    if (option && option->valueName)
        text += QLatin1Char(' ') + QLatin1String(option->valueName);
    return text;
}

// "--a, --b or --c" in the program's language
QString alternatives(const QStringList& names, const Translator& translate)
{
    QStringList dashedNames;
    for (const QString& name : names)
        dashedNames << dashed(name);
    if (dashedNames.size() <= 1)
        return dashedNames.join(QString());
    const QString last = dashedNames.takeLast();
    return dashedNames.join(QStringLiteral(", ")) + translated(translate, N_(" or ")) + last;
}

QString together(const QStringList& names, const Translator& translate)
{
    QStringList dashedNames;
    for (const QString& name : names)
        dashedNames << dashed(name);
    const QString last = dashedNames.takeLast();
    return dashedNames.join(QStringLiteral(", ")) + translated(translate, N_(" and ")) + last;
}

QStringList commandOptions(const Program& program)
{
    QStringList names;
    for (const Command& command : program.commands)
        if (*command.option)
            names << QLatin1String(command.option);
    return names;
}

// Every option a command accepts, its own first.
QStringList acceptedOptions(const Command& command)
{
    QStringList names;
    if (*command.option)
        names << QLatin1String(command.option);
    names << command.required;
    for (const QStringList& group : command.oneOf)
        names << group;
    for (const QStringList& group : command.together)
        names << group;
    names << command.optional;
    return names;
}

QString argumentsText(const Command& command)
{
    QStringList parts;
    for (const Argument& argument : command.arguments)
        parts << (argument.optional ? QStringLiteral("[%1]").arg(QLatin1String(argument.name))
                                    : QLatin1String(argument.name));
    return parts.join(QLatin1Char(' '));
}

// The synopsis of a command after the program's name.
QString synopsis(const Program& program, const Command& command)
{
    QStringList parts;
    if (*command.option)
        parts << optionWithValue(program, QLatin1String(command.option));
    for (const QString& name : command.required)
        parts << optionWithValue(program, name);
    for (const QStringList& group : command.oneOf) {
        QStringList choices;
        for (const QString& name : group)
            choices << optionWithValue(program, name);
        parts << (choices.size() == 1 ? choices.front() : QStringLiteral("(%1)").arg(choices.join(QStringLiteral(" | "))));
    }
    for (const QStringList& group : command.together) {
        QStringList members;
        for (const QString& name : group)
            members << optionWithValue(program, name);
        parts << QStringLiteral("[%1]").arg(members.join(QLatin1Char(' ')));
    }
    for (const QString& name : command.optional) {
        const Option* option = findOption(program, name);
        if (!option || !option->hidden)
            parts << QStringLiteral("[%1]").arg(optionWithValue(program, name))
                    + (option && option->repeatable ? QStringLiteral("...") : QString());
    }
    if (!command.arguments.empty())
        parts << argumentsText(command);
    return parts.join(QLatin1Char(' '));
}

QString shortUsage(const Program& program, const Translator& translate)
{
    QString text = translated(translate, N_("Usage:")) + QLatin1Char('\n');
    for (const Command& command : program.commands)
        text += QStringLiteral("  ") + usageLine(program, command) + QLatin1Char('\n');
    text += QStringLiteral("  %1 --help | --version\n").arg(QLatin1String(program.name));
    return text;
}

// --- the manual page ---------------------------------------------------

QString roff(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    out.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    out.replace(QStringLiteral("'"), QStringLiteral("\\(aq"));
    return out;
}

// A line that would start with a control character is protected.
QString roffLine(const QString& text)
{
    const QString line = roff(text);
    if (line.startsWith(QLatin1Char('.')))
        return QStringLiteral("\\&") + line;
    return line;
}

// Options in bold, values in italics.
QString roffSynopsis(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        static const QRegularExpression pattern(QStringLiteral("^([\\[\\(|]*)(.*?)([\\]\\)|]*)$"));
        const QRegularExpressionMatch m = pattern.match(word);
        const QString core = m.captured(2);
        const QString styled = core.startsWith(QLatin1Char('-')) ? QStringLiteral("\\fB%1\\fR").arg(roff(core))
            : core.isEmpty()                                     ? QString()
                                                                 : QStringLiteral("\\fI%1\\fR").arg(roff(core));
        words << roff(m.captured(1)) + styled + roff(m.captured(3));
    }
    return words.join(QLatin1Char(' '));
}

// Paragraphs separated by empty lines; a line starting with two blanks is
// an example and kept as it stands.
QString roffText(const QString& text)
{
    QString out;
    bool example = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const bool exampleLine = line.startsWith(QStringLiteral("  "));
        if (exampleLine && !example)
            out += QStringLiteral(".PP\n.RS 4\n.nf\n");
        if (!exampleLine && example)
            out += QStringLiteral(".fi\n.RE\n");
        example = exampleLine;
        if (line.trimmed().isEmpty()) {
            if (!example)
                out += QStringLiteral(".PP\n");
            continue;
        }
        out += roffLine(exampleLine ? line.mid(2) : line) + QLatin1Char('\n');
    }
    if (example)
        out += QStringLiteral(".fi\n.RE\n");
    return out;
}

// --- shell completion ------------------------------------------------------

QString completionAction(Completion completion, const QStringList& words)
{
    switch (completion) {
    case Completion::Folder:
        return QStringLiteral("_kyo_complete_folders");
    case Completion::File:
        return QStringLiteral("_kyo_complete_files");
    case Completion::Words:
        return QStringLiteral("COMPREPLY=($(compgen -W '%1' -- \"$cur\"))").arg(words.join(QLatin1Char(' ')));
    case Completion::Nothing:
        break;
    }
    return QStringLiteral(":");
}

QString bashName(const Program& program)
{
    return QString::fromLatin1(program.name).replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

// --- the parsed command line -----------------------------------------------

Invocation::Invocation(const Program& program, const Parse& parsed)
    : program_(program), parsed_(parsed), arguments_(parsed.parser->positionalArguments())
{
}

bool Invocation::isSet(const char* option) const { return parsed_.parser->isSet(QLatin1String(option)); }

QString Invocation::value(const char* option) const { return parsed_.parser->value(QLatin1String(option)); }

QStringList Invocation::values(const char* option) const { return parsed_.parser->values(QLatin1String(option)); }

QString Invocation::tr(const char* text) const { return translated(program_.translate, text); }

int Invocation::usageError(const QString& message) const
{
    write(stderr, QLatin1String(program_.name) + QStringLiteral(": ") + message + QLatin1Char('\n')
        + shortUsage(program_, program_.translate));
    return kExitUsage;
}

int Invocation::failure(const QString& message) const
{
    QString line = message.trimmed();
    line.replace(QLatin1Char('\n'), QStringLiteral("; "));
    write(stderr, QLatin1String(program_.name) + QStringLiteral(": ") + line + QLatin1Char('\n'));
    return kExitFailure;
}

// --- texts -----------------------------------------------------------------

QString version() { return QLatin1String(kVersionText); }

QString usageLine(const Program& program, const Command& command, const Translator&)
{
    const QString rest = synopsis(program, command);
    const QString name = QLatin1String(program.name);
    return rest.isEmpty() ? name : name + QLatin1Char(' ') + rest;
}

QString helpText(const Program& program, const Translator& translate)
{
    QString text = translated(translate, N_("Usage:")) + QLatin1Char('\n');
    for (const Command& command : program.commands) {
        text += QStringLiteral("  ") + usageLine(program, command) + QLatin1Char('\n');
        text += QStringLiteral("      ") + translated(translate, command.help) + QLatin1Char('\n');
    }
    text += QLatin1Char('\n') + translated(translate, program.summary) + QStringLiteral("\n\n");
    text += translated(translate, N_("Options:")) + QLatin1Char('\n');
    struct Row {
        QString left, right;
    };
    std::vector<Row> rows;
    rows.push_back({ QStringLiteral("-h, --help"), translated(translate, N_("show this help and exit")) });
    rows.push_back({ QStringLiteral("-V, --version"), translated(translate, N_("show the version and exit")) });
    for (const Option& option : program.options) {
        if (option.hidden)
            continue;
        QString left = option.shortName ? QStringLiteral("-%1, ").arg(QLatin1Char(option.shortName)) : QString();
        left += optionWithValue(program, QLatin1String(option.name));
        rows.push_back({ left, translated(translate, option.help) });
    }
    qsizetype width = 0;
    for (const Row& row : rows)
        width = std::max(width, row.left.size());
    width = std::min<qsizetype>(width, 26);
    for (const Row& row : rows) {
        text += QStringLiteral("  ") + row.left;
        if (row.left.size() > width)
            text += QLatin1Char('\n') + QString(width + 2, QLatin1Char(' '));
        else
            text += QString(width - row.left.size(), QLatin1Char(' '));
        text += QStringLiteral("  ") + row.right + QLatin1Char('\n');
    }
    return text;
}

QString versionText(const Program& program)
{
    return QStringLiteral("%1 (KYO) %2\n").arg(QLatin1String(program.name), version());
}

QString manualPage(const Program& program)
{
    const QString name = QLatin1String(program.name);
    QString page;
    page += QStringLiteral(".\\\" Made by %1 --%2 from its own option table.\n").arg(name, QLatin1String(kManualPage));
    page += QStringLiteral(".TH %1 1 \"\" \"KYO %2\" \"User Commands\"\n").arg(roff(name.toUpper()), version());
    page += QStringLiteral(".nh\n.ad l\n");
    page += QStringLiteral(".SH NAME\n%1 \\- %2\n").arg(roff(name), roff(QString::fromUtf8(program.summary)));
    page += QStringLiteral(".SH SYNOPSIS\n");
    bool first = true;
    for (const Command& command : program.commands) {
        if (!first)
            page += QStringLiteral(".br\n");
        first = false;
        page += QStringLiteral("\\fB%1\\fR %2\n").arg(roff(name), roffSynopsis(synopsis(program, command)));
    }
    page += QStringLiteral(".br\n\\fB%1\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n").arg(roff(name));
    if (*program.description)
        page += QStringLiteral(".SH DESCRIPTION\n") + roffText(QString::fromUtf8(program.description));
    page += QStringLiteral(".SH COMMANDS\n");
    for (const Command& command : program.commands) {
        page += QStringLiteral(".TP\n\\fB%1\\fR %2\n").arg(roff(name), roffSynopsis(synopsis(program, command)));
        page += roffLine(QString::fromUtf8(command.help)) + QLatin1Char('\n');
    }
    page += QStringLiteral(".SH OPTIONS\n");
    page += QStringLiteral(".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nshow this help and exit\n");
    page += QStringLiteral(".TP\n\\fB\\-V\\fR, \\fB\\-\\-version\\fR\nshow the version and exit\n");
    for (const Option& option : program.options) {
        if (option.hidden)
            continue;
        QString head;
        if (option.shortName)
            head = QStringLiteral("\\fB\\-%1\\fR, ").arg(QLatin1Char(option.shortName));
        head += QStringLiteral("\\fB%1\\fR").arg(roff(dashed(QLatin1String(option.name))));
        if (option.valueName)
            head += QStringLiteral(" \\fI%1\\fR").arg(roff(QLatin1String(option.valueName)));
        page += QStringLiteral(".TP\n") + head + QLatin1Char('\n') + roffLine(QString::fromUtf8(option.help))
            + QLatin1Char('\n');
    }
    for (const Section& section : program.sections)
        page += QStringLiteral(".SH %1\n").arg(roff(QString::fromUtf8(section.title).toUpper()))
            + roffText(QString::fromUtf8(section.text));
    page += QStringLiteral(".SH EXIT STATUS\n0 when the work is done, 1 when it failed (the reason on standard "
                           "error), 2 when the command line makes no sense (the reason and the usage on standard "
                           "error).\n");
    return page;
}

QString bashCompletion(const Program& program)
{
    const QString function = QStringLiteral("_") + bashName(program);
    QString valueCases;
    QString skipCases;
    QStringList switches { QStringLiteral("--help"), QStringLiteral("--version") };
    QStringList valued;
    for (const Option& option : program.options) {
        if (option.hidden)
            continue;
        const QString name = dashed(QLatin1String(option.name));
        switches << name;
        if (!option.valueName)
            continue;
        valued << name;
        valueCases += QStringLiteral("    %1) %2; return ;;\n").arg(name, completionAction(option.completion, option.words));
    }
    QString commandCases;
    QString argumentCases;
    for (const Command& command : program.commands) {
        QStringList kinds;
        for (const Argument& argument : command.arguments)
            kinds << (argument.completion == Completion::Folder ? QStringLiteral("folder")
                    : argument.completion == Completion::File   ? QStringLiteral("file")
                                                                : QStringLiteral("none"));
        const QString label = *command.option ? dashed(QLatin1String(command.option)) : QStringLiteral("\"\"");
        argumentCases += QStringLiteral("    %1) kinds=(%2) ;;\n").arg(label, kinds.join(QLatin1Char(' ')));
        if (*command.option)
            commandCases += (commandCases.isEmpty() ? QString() : QStringLiteral("|")) + dashed(QLatin1String(command.option));
    }
    QString script;
    script += QStringLiteral("# bash completion for %1, made by %1 --%2 from its own option table\n")
                  .arg(QLatin1String(program.name), QLatin1String(kBashCompletion));
    script += QStringLiteral(
        "_kyo_complete_folders()\n{\n    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n}\n"
        "_kyo_complete_files()\n{\n    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n}\n");
    script += function + QStringLiteral("()\n{\n    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                                        "    COMPREPLY=()\n    case $prev in\n");
    script += valueCases;
    script += QStringLiteral("    esac\n    if [[ $cur == -* ]]; then\n        COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
                             "        return\n    fi\n")
                  .arg(switches.join(QLatin1Char(' ')));
    script += QStringLiteral("    local command='' count=0 i\n    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                             "        case ${COMP_WORDS[i]} in\n");
    if (!commandCases.isEmpty())
        script += QStringLiteral("        %1) command=${COMP_WORDS[i]} ;;&\n").arg(commandCases);
    if (!valued.isEmpty())
        script += QStringLiteral("        %1) ((i++)) ;;\n").arg(valued.join(QLatin1Char('|')));
    script += QStringLiteral("        -*) ;;\n        *) ((count++)) ;;\n        esac\n    done\n"
                             "    local kinds=()\n    case $command in\n");
    script += argumentCases;
    script += QStringLiteral("    esac\n    case ${kinds[count]:-} in\n    folder) _kyo_complete_folders ;;\n"
                             "    file) _kyo_complete_files ;;\n    esac\n}\n");
    script += QStringLiteral("complete -F %1 %2\n").arg(function, QLatin1String(program.name));
    return script;
}

// --- reading and running -------------------------------------------------------

Parse parse(const Program& program, const QStringList& args)
{
    Parse result;
    result.parser = std::make_shared<QCommandLineParser>();
    QCommandLineParser& parser = *result.parser;
    // -V and -h as well as --version and --help; no bundles of short options
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (program.optionsBeforeArguments)
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const auto add = [&parser](const QStringList& names, const char* valueName, bool hidden) {
        QCommandLineOption option(names);
        if (valueName)
            option.setValueName(QLatin1String(valueName));
        if (hidden)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    add({ QStringLiteral("h"), QLatin1String(kHelp) }, nullptr, false);
    add({ QStringLiteral("V"), QLatin1String(kVersion) }, nullptr, false);
    add({ QLatin1String(kManualPage) }, nullptr, true);
    add({ QLatin1String(kBashCompletion) }, nullptr, true);
    for (const Option& option : program.options) {
        QStringList names;
        if (option.shortName)
            names << QString(QLatin1Char(option.shortName));
        names << QLatin1String(option.name);
        add(names, option.valueName, option.hidden);
    }

    const Translator translate = program.translate;
    // the pieces are translated when the message is asked for
    const auto fail = [&result](std::function<QString()> error) {
        result.outcome = Parse::Outcome::UsageError;
        result.error = std::move(error);
        return result;
    };
    const auto tr = [translate](const char* text) { return translated(translate, text); };

    // An option that needs a value and ends the line: said in the words of
    // every other missing piece.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QStringLiteral("--"))
            break;
        if (!arg.startsWith(QLatin1Char('-'))) {
            if (program.optionsBeforeArguments)
                break;
            continue;
        }
        if (arg.contains(QLatin1Char('=')))
            continue;
        const QString name = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1);
        const Option* option = findOption(program, name);
        for (const Option& o : program.options)
            if (!option && o.shortName && name == QString(QLatin1Char(o.shortName)))
                option = &o;
        if (option && option->valueName && i + 1 == args.size()) {
            const QString what = optionWithValue(program, QLatin1String(option->name));
            return fail([=]() -> QString { return what + tr(N_(" is missing")); });
        }
        if (option && option->valueName)
            ++i; // its value
    }
    if (!parser.parse(args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString name = (unknown.front().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + unknown.front();
            return fail([=]() -> QString { return tr(N_("unknown option: ")) + name; });
        }
        const QString text = parser.errorText();
        return fail([=]() -> QString { return text; });
    }

    const auto answer = [&result](Parse::Outcome outcome) {
        result.outcome = outcome;
        return result;
    };
    if (parser.isSet(QLatin1String(kManualPage)))
        return answer(Parse::Outcome::ManualPage);
    if (parser.isSet(QLatin1String(kBashCompletion)))
        return answer(Parse::Outcome::Completion);
    if (parser.isSet(QLatin1String(kHelp)))
        return answer(Parse::Outcome::Help);
    if (parser.isSet(QLatin1String(kVersion)))
        return answer(Parse::Outcome::Version);

    // the command: the one command option given, else the default command
    QStringList given;
    for (const QString& name : commandOptions(program))
        if (parser.isSet(name))
            given << name;
    if (given.size() > 1)
        return fail([=]() -> QString { return tr(N_("give only one of ")) + alternatives(given, translate); });
    const Command* command = nullptr;
    for (const Command& c : program.commands)
        if (given.isEmpty() ? !*c.option : given.front() == QLatin1String(c.option))
            command = &c;
    if (!command) {
        const QStringList all = commandOptions(program);
        return fail([=]() -> QString { return tr(N_("give one of ")) + alternatives(all, translate); });
    }

    const QStringList accepted = acceptedOptions(*command);
    const QString own = *command->option ? dashed(QLatin1String(command->option)) : QString();
    for (const Option& option : program.options) {
        const QString name = dashed(QLatin1String(option.name));
        if (!parser.isSet(QLatin1String(option.name)))
            continue;
        if (!accepted.contains(QLatin1String(option.name))) {
            if (!own.isEmpty())
                return fail([=]() -> QString { return name + tr(N_(" does not go with ")) + own; });
            const QStringList all = commandOptions(program);
            return fail([=]() -> QString { return name + tr(N_(" needs one of ")) + alternatives(all, translate); });
        }
        if (!option.repeatable && parser.values(QLatin1String(option.name)).size() > 1)
            return fail([=]() -> QString { return name + tr(N_(" is given more than once")); });
    }
    for (const QString& name : command->required)
        if (!parser.isSet(name)) {
            const QString what = optionWithValue(program, name);
            return fail([=]() -> QString { return what + tr(N_(" is missing")); });
        }
    for (const QStringList& group : command->oneOf) {
        qsizetype count = 0;
        for (const QString& name : group)
            count += parser.isSet(name) ? 1 : 0;
        if (count != 1)
            return fail([=]() -> QString {
                return tr(count == 0 ? N_("give one of ") : N_("give only one of ")) + alternatives(group, translate);
            });
    }
    for (const QStringList& group : command->together) {
        qsizetype count = 0;
        for (const QString& name : group)
            count += parser.isSet(name) ? 1 : 0;
        if (count != 0 && count != group.size())
            return fail([=]() -> QString { return together(group, translate) + tr(N_(" go together")); });
    }
    const QStringList positional = parser.positionalArguments();
    qsizetype needed = 0;
    for (const Argument& argument : command->arguments)
        needed += argument.optional ? 0 : 1;
    if (positional.size() < needed) {
        const QString what = QLatin1String(command->arguments.at(static_cast<size_t>(positional.size())).name);
        return fail([=]() -> QString { return what + tr(N_(" is missing")); });
    }
    if (positional.size() > static_cast<qsizetype>(command->arguments.size())) {
        const QString extra = positional.at(static_cast<qsizetype>(command->arguments.size()));
        return fail([=]() -> QString { return tr(N_("unexpected argument: ")) + extra; });
    }
    result.outcome = Parse::Outcome::Run;
    result.command = command;
    return result;
}

int run(const Program& program, int& argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Parse parsed = parse(program, args);

    std::unique_ptr<QCoreApplication> application;
    const auto start = [&](Needs needs) {
        if (program.makeApplication) {
            application = program.makeApplication(argc, argv, needs);
        } else {
            // a program without windows prints its own messages only
            silenceQtMessages();
            application = std::make_unique<QCoreApplication>(argc, argv);
        }
        if (program.selectLanguage)
            program.selectLanguage();
    };
    switch (parsed.outcome) {
    case Parse::Outcome::ManualPage:
        write(stdout, manualPage(program));
        return kExitOk;
    case Parse::Outcome::Completion:
        write(stdout, bashCompletion(program));
        return kExitOk;
    case Parse::Outcome::Version:
        write(stdout, versionText(program));
        return kExitOk;
    case Parse::Outcome::Help:
        start(Needs::Core);
        write(stdout, helpText(program, program.translate));
        return kExitOk;
    case Parse::Outcome::UsageError:
        start(Needs::Core);
        write(stderr, QLatin1String(program.name) + QStringLiteral(": ") + parsed.error() + QLatin1Char('\n')
            + shortUsage(program, program.translate));
        return kExitUsage;
    case Parse::Outcome::Run:
        break;
    }
    start(parsed.command->needs);
    if (!parsed.command->run)
        return kExitFailure;
    return parsed.command->run(Invocation(program, parsed));
}

// --- quiet window-less runs -------------------------------------------------

namespace
{

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        write(stderr, message + QLatin1Char('\n'));
        std::abort();
    }
}

} // namespace

void silenceQtMessages()
{
    // KYO_QT_MESSAGES=1 lets them through again when looking for a fault
    if (qEnvironmentVariableIsEmpty("KYO_QT_MESSAGES"))
        qInstallMessageHandler(quietHandler);
}

// --- progress on a terminal --------------------------------------------------

TerminalProgress::TerminalProgress(bool enabled)
    : enabled_(enabled)
{
    // KYO_PROGRESS_INTERVAL (milliseconds) redraws more or less often; 0
    // shows every text, as a test that reads the line needs
    bool given = false;
    const int interval = qEnvironmentVariableIntValue("KYO_PROGRESS_INTERVAL", &given);
    if (given && interval >= 0)
        intervalMs_ = interval;
}

TerminalProgress::~TerminalProgress() { finish(); }

bool TerminalProgress::isTerminal() { return isatty(STDERR_FILENO) == 1; }

void TerminalProgress::show(const QString& label, long long done, long long total)
{
    if (!enabled_)
        return;
    QString text = label;
    if (total > 0)
        text += QStringLiteral(" %1%").arg(std::clamp(done * 100 / total, 0LL, 100LL));
    else if (done > 0)
        text += QStringLiteral(" %1").arg(done);
    const std::lock_guard lock(mutex_);
    if (text == shown_ || (sinceShown_.isValid() && sinceShown_.elapsed() < intervalMs_))
        return;
    // the old line is blanked first: the new one may be shorter
    write(stderr, QStringLiteral("\r\033[K") + text);
    shown_ = text;
    sinceShown_.start();
}

void TerminalProgress::finish()
{
    const std::lock_guard lock(mutex_);
    if (!enabled_ || shown_.isEmpty())
        return;
    write(stderr, QStringLiteral("\r\033[K"));
    shown_.clear();
    sinceShown_.invalidate();
}

} // namespace kyo::cli
