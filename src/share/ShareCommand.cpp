#include "share/ShareCommand.h"

#include "share/ShareCheck.h"

#include "core/Translation.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace kyo::share {

namespace {

std::atomic<bool> g_interrupted{false};

void interrupt(int)
{
    g_interrupted.store(true);
}

void print(FILE* to, const QString& line)
{
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
    std::fflush(to);
}

int fail(const QString& message)
{
    print(stderr, QStringLiteral("kyo: ") + message);
    return 2;
}

} // namespace

int checkShareOnTerminal(const QStringList& arguments, const QString& program)
{
    QString folder;
    bool hold = false;
    int timeoutSeconds = -1;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--check-share")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))
                return fail(kyo::tr("--check-share needs a folder"));
            folder = arguments[++i];
        } else if (a == QLatin1String("--hold")) {
            hold = true;
        } else if (a == QLatin1String("--timeout")) {
            bool ok = false;
            timeoutSeconds = i + 1 < arguments.size() ? arguments[++i].toInt(&ok) : 0;
            if (!ok || timeoutSeconds <= 0 || timeoutSeconds > 24 * 3600)
                return fail(kyo::tr("--timeout needs a number of seconds"));
        } else {
            return fail(kyo::tr("unknown option: ") + a);
        }
    }
    if (folder.isEmpty())
        return fail(kyo::tr("--check-share needs a folder"));

    g_interrupted.store(false);
    const auto previous = std::signal(SIGINT, interrupt);
    const auto previousTerm = std::signal(SIGTERM, interrupt);
    const Say say = [](const Text& line) { print(stdout, line.toString()); };
    int status = 0;
    if (hold) {
        HolderOptions o;
        o.folder = folder;
        o.cancel = &g_interrupted;
        if (timeoutSeconds > 0)
            o.startTimeoutMs = o.stepTimeoutMs = timeoutSeconds * 1000;
        status = runHolder(o, say);
    } else {
        ProberOptions o;
        o.folder = folder;
        o.holderProgram = program;
        if (timeoutSeconds > 0)
            o.stepTimeoutMs = timeoutSeconds * 1000;
        // a holder this check starts waits no longer for it than it for the holder
        o.holderArguments = {QStringLiteral("--timeout"), QString::number(o.stepTimeoutMs / 1000)};
        o.cancel = &g_interrupted;
        const ShareReport report = runProber(o, [](const Text&) {});
        for (const QString& line : reportLines(report))
            print(stdout, line);
        // a check that cannot run to its end fails as one that finds a guarantee broken
        status = report.error.isEmpty() && report.allHeld() ? 0 : 1;
    }
    std::signal(SIGINT, previous);
    std::signal(SIGTERM, previousTerm);
    return status;
}

} // namespace kyo::share
