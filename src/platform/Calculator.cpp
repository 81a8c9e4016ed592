#include "platform/Calculator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <sys/types.h>

namespace kyo::platform
{

namespace
{

QStringList searchPath(const QString& pathVariable)
{
    return pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString findProgram(const QString& name, const QString& pathVariable)
{
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name, searchPath(pathVariable));
}

// Runs a small tool and gives its output, empty when it is not there or fails.
QString runTool(const QString& tool, const QStringList& arguments, bool* ok = nullptr)
{
    if (ok)
        *ok = false;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(500);
        return {};
    }
    if (ok)
        *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

QStringList calculatorCandidates()
{
    return { QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc") };
}

QStringList resolveCalculatorCommand(const QString& configuredCommand, const QString& pathVariable)
{
    const QString configured = configuredCommand.trimmed();
    if (!configured.isEmpty()) {
        QStringList words = QProcess::splitCommand(configured);
        if (words.isEmpty())
            return {};
        const QString program = findProgram(words.first(), pathVariable);
        if (program.isEmpty())
            return {};
        words.first() = program;
        return words;
    }
    for (const QString& candidate : calculatorCandidates()) {
        const QString program = findProgram(candidate, pathVariable);
        if (!program.isEmpty())
            return { program };
    }
    return {};
}

bool processRunsProgram(qint64 pid, const QString& program)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    const QString name = QFileInfo(program).fileName();
    for (int i = 0; i < std::min<int>(2, int(arguments.size())); ++i) {
        if (QFileInfo(QString::fromLocal8Bit(arguments.at(i))).fileName() == name)
            return true;
    }
    return false;
}

bool raiseWindowOfProcess(qint64 pid)
{
    const QString pidText = QString::number(pid);
    bool ok = false;
    const QString windows = runTool(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pidText }, &ok);
    const QString window = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
    if (ok && !window.isEmpty()) {
        runTool(QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), window }, &ok);
        if (ok)
            return true;
    }
    // wmctrl -lp: "0x03a00007  0 4711   host title"
    const QString listing = runTool(QStringLiteral("wmctrl"), { QStringLiteral("-lp") }, &ok);
    if (!ok)
        return false;
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() >= 3 && fields.at(2) == pidText) {
            runTool(QStringLiteral("wmctrl"), { QStringLiteral("-ia"), fields.at(0) }, &ok);
            return ok;
        }
    }
    return false;
}

Calculator::Outcome Calculator::open(const QString& configuredCommand)
{
    if (processRunsProgram(pid_, program_))
        return raiseWindowOfProcess(pid_) ? Outcome::Raised : Outcome::StillRunning;

    QStringList command = resolveCalculatorCommand(configuredCommand, qEnvironmentVariable("PATH"));
    if (command.isEmpty()) {
        program_ = QProcess::splitCommand(configuredCommand.trimmed()).value(0);
        pid_ = 0;
        return Outcome::NotFound;
    }
    program_ = command.takeFirst();
    qint64 pid = 0;
    // Detached: the calculator stays open when KYO ends, as it would have
    // been started from the desktop.
    if (!QProcess::startDetached(program_, command, QDir::homePath(), &pid)) {
        pid_ = 0;
        return Outcome::FailedToStart;
    }
    pid_ = pid;
    return Outcome::Started;
}

} // namespace kyo::platform
