#include "app/BalanceCommand.h"

#include "app/TerminalProject.h"
#include "core/Translation.h"
#include "periods/BalanceExport.h"

#include <QDate>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace kyo::app
{

namespace
{

int fail(const QString& message)
{
    std::fprintf(stderr, "kyo: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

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

int balanceOnTerminal(int argc, char** argv, const QString& programFolder)
{
    periods::BalanceExportOptions o;
    o.programFolder = programFolder;
    o.today = QDate::currentDate();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const auto next = [&](QString& into) {
            if (i + 1 >= argc)
                return false;
            into = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        QString value;
        if (std::strcmp(a, "--balance") == 0) {
            if (!next(o.folder))
                return fail(kyo::tr("--balance needs a project folder"));
        } else if (std::strcmp(a, "--user") == 0) {
            if (!next(o.userName))
                return fail(kyo::tr("--user needs a user name"));
        } else if (std::strcmp(a, "--currency") == 0) {
            if (!next(o.currency) || o.currency.size() > 3)
                return fail(kyo::tr("--currency needs a currency code"));
        } else if (std::strcmp(a, "--mode") == 0) {
            if (!next(value) || value.size() != 1 || !QStringLiteral("CSA").contains(value.toUpper()))
                return fail(kyo::tr("--mode must be C, S or A"));
            o.mode = value.toUpper().at(0);
        } else if (std::strcmp(a, "--dates") == 0) {
            if (!next(value) || (value != QLatin1String("voucher") && value != QLatin1String("value")))
                return fail(kyo::tr("--dates must be voucher or value"));
            o.byValueDate = value == QLatin1String("value");
        } else if (std::strcmp(a, "--from") == 0 || std::strcmp(a, "--until") == 0) {
            QDate& date = a[2] == 'f' ? o.from : o.until;
            if (!next(value) || !(date = QDate::fromString(value, Qt::ISODate)).isValid())
                return fail(kyo::tr("a date must be written YYYY-MM-DD: ") + value);
        } else {
            return fail(kyo::tr("unknown option: ") + QString::fromLocal8Bit(a));
        }
    }
    if (o.folder.isEmpty())
        return fail(kyo::tr("--balance needs a project folder"));
    if (o.userName.isEmpty())
        return fail(kyo::tr("--user needs a user name"));
    if (o.from.isValid() != o.until.isValid())
        return fail(kyo::tr("--from and --until go together"));
    if (o.from.isValid() && o.until < o.from)
        return fail(kyo::tr("--until is before --from"));
    if (!readCommandPassword(o.password))
        return fail(kyo::tr("no password: set KYO_PASSWORD or run on a terminal"));

    // the opening every command and the windows use, with its checks and login
    TerminalProject project(programFolder);
    if (const QString why = project.open(o.folder, o.userName, o.password); !why.isEmpty())
        return fail(why);
    for (const QString& note : project.recovered)
        std::fprintf(stderr, "kyo: %s\n", note.toLocal8Bit().constData());
    o.folder = project.app.projectFolder;
    const periods::BalanceExport result = periods::exportBalances(o, project.session.header, project.dm.state);
    project.close();
    if (!result.error.isEmpty())
        return fail(result.error);
    const QByteArray csv = result.csv.toUtf8();
    std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace kyo::app
