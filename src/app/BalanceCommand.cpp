#include "app/BalanceCommand.h"

#include "app/KyoCommandLine.h"
#include "app/TerminalProject.h"
#include "core/Job.h"
#include "core/Translation.h"
#include "periods/BalanceExport.h"

#include <QDate>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace kyo::app
{

bool readCommandPassword(QString& password)
{
    const QByteArray fromEnvironment = qgetenv("KYO_PASSWORD");
    if (!fromEnvironment.isNull()) {
        password = QString::fromLocal8Bit(fromEnvironment);
        return true;
    }
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return false;
    std::fputs(kyo::tr("Password: ").toLocal8Bit().constData(), tty);
    std::fflush(tty);
    termios old {};
    const bool terminal = tcgetattr(fileno(tty), &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char line[1024];
    const bool read = std::fgets(line, sizeof line, tty) != nullptr;
    if (terminal)
        tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fputs("\n", tty);
    std::fclose(tty);
    if (!read)
        return false;
    password = QString::fromLocal8Bit(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return true;
}

int openExportProject(const cli::Invocation& call, periods::BalanceExportOptions& o, TerminalProject& project)
{
    if (const QString wrong = dateWindow(call, o.from, o.until); !wrong.isEmpty())
        return call.usageError(wrong);
    if (!readCommandPassword(o.password))
        return call.failure(kyo::tr("no password: set KYO_PASSWORD or run on a terminal"));
    // the opening every command and the windows use, with its checks and login
    if (const QString why = project.open(o.folder, o.userName, o.password); !why.isEmpty())
        return call.failure(why);
    o.folder = project.app.projectFolder;
    return 0;
}

int balanceOnTerminal(const cli::Invocation& call, const QString& programFolder)
{
    periods::BalanceExportOptions o;
    o.programFolder = programFolder;
    o.today = QDate::currentDate();
    o.folder = call.value("balance");
    o.userName = call.value("user");
    if (call.isSet("currency")) {
        o.currency = call.value("currency");
        if (o.currency.isEmpty() || o.currency.size() > 3)
            return call.usageError(kyo::tr("--currency needs a currency code"));
    }
    if (call.isSet("mode")) {
        const QString value = call.value("mode").toUpper();
        if (value.size() != 1 || !QStringLiteral("CSA").contains(value))
            return call.usageError(kyo::tr("--mode must be C, S or A"));
        o.mode = value.at(0);
    }
    if (call.isSet("dates")) {
        const QString value = call.value("dates");
        if (value != QLatin1String("voucher") && value != QLatin1String("value"))
            return call.usageError(kyo::tr("--dates must be voucher or value"));
        o.byValueDate = value == QLatin1String("value");
    }
    TerminalProject project(programFolder);
    if (const int status = openExportProject(call, o, project); status != 0)
        return status;
    periods::BalanceExport result;
    jobs::TerminalRunner runner;
    const jobs::Outcome outcome = runner.run({kyo::tr("Calculating Balances"), {}, 0, {}, false}, [&](jobs::JobControl& control) {
        o.progress = [&control](const QString& text) { control.report(-1, text); };
        result = periods::exportBalances(o, project.session.header, project.dm.state);
    });
    if (!outcome.finished())
        result.error = outcome.error;
    project.close();
    if (!result.error.isEmpty())
        return call.failure(result.error);
    const QByteArray csv = result.csv.toUtf8();
    std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace kyo::app
