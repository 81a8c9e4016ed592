#include "app/JournalCommand.h"

#include "app/BalanceCommand.h"
#include "app/TerminalProject.h"
#include "core/Translation.h"
#include "periods/JournalExport.h"

#include <QDate>
#include <cstdio>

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

int journalOnTerminal(const QStringList& arguments, const QString& programFolder)
{
    periods::BalanceExportOptions o;
    o.programFolder = programFolder;
    o.today = QDate::currentDate();
    QString target;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const auto next = [&](QString& into) {
            if (i + 1 >= arguments.size())
                return false;
            into = arguments.at(++i);
            return true;
        };
        QString value;
        if (a == QLatin1String("--journal")) {
            if (!next(o.folder))
                return fail(kyo::tr(N_("--journal needs a project folder")));
        } else if (a == QLatin1String("--user")) {
            if (!next(o.userName))
                return fail(kyo::tr("--user needs a user name"));
        } else if (a == QLatin1String("--from") || a == QLatin1String("--until")) {
            QDate& date = a == QLatin1String("--from") ? o.from : o.until;
            if (!next(value) || !(date = QDate::fromString(value, Qt::ISODate)).isValid())
                return fail(kyo::tr("a date must be written YYYY-MM-DD: ") + value);
        } else if (!a.startsWith(QLatin1String("--")) && target.isEmpty()) {
            target = a; // "-" too: standard output
        } else {
            return fail(kyo::tr("unknown option: ") + a);
        }
    }
    if (o.folder.isEmpty())
        return fail(kyo::tr(N_("--journal needs a project folder")));
    if (o.userName.isEmpty())
        return fail(kyo::tr("--user needs a user name"));
    if (target.isEmpty())
        return fail(kyo::tr(N_("--journal needs the file to write (- for standard output)")));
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
    const periods::JournalExport result = periods::exportJournal(o, project.session.header, target);
    project.close();
    if (!result.error.isEmpty())
        return fail(result.error);
    return 0;
}

} // namespace kyo::app
