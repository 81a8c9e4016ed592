#include "newproject/NewProjectRules.h"
#include "engine/TextCase.h"

#include "core/Periods.h"
#include "core/Translation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kyo::newproject {

namespace {

QString dropLeadingStars(QString text)
{
    while (text.startsWith(QLatin1Char('*')))
        text = text.mid(1).trimmed();
    return text;
}

// The number the way a byte holds it: -3 is 253.
int asByte(const QString& typed, int fallback)
{
    bool ok = false;
    const long long n = typed.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    return static_cast<int>(static_cast<unsigned long long>(n) & 0xFFu);
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The folders of the system itself: no project data goes into them or
// anywhere beneath them.
bool isSystemFolder(const QString& folder)
{
    static const char* const kSystem[] = { "/bin/", "/boot/", "/dev/", "/etc/", "/lib/", "/lib32/", "/lib64/",
        "/libx32/", "/proc/", "/run/", "/sbin/", "/sys/", "/usr/", "/var/" };
    if (folder == QLatin1String("/"))
        return true;
    for (const char* system : kSystem)
        if (folder.startsWith(QLatin1String(system)))
            return true;
    return false;
}

} // namespace

QString cleanDescription(const QString& typed)
{
    QString text = typed;
    text.remove(QLatin1Char('#'));
    text = text.trimmed();
    text.remove(QLatin1Char('='));
    if (text.startsWith(QLatin1Char('*')))
        text.prepend(QLatin1Char('-'));
    return text.left(kDescriptionLength);
}

QString cleanTitle(const QString& typed) { return dropLeadingStars(typed).left(kTitleLength); }

QString cleanCode(const QString& typed) { return dropLeadingStars(engine::upperText(typed.trimmed().left(kCodeLength))); }

int periodLength(const QString& typed)
{
    const int n = asByte(typed, 1);
    if (n > 99)
        return 99;
    return n == 0 ? 1 : n;
}

int referenceDecimals(const QString& typed)
{
    const int n = asByte(typed, 2);
    return n >= 2 ? 2 : 0;
}

QString cleanCurrency(const QString& typed) { return engine::upperText(typed.trimmed().left(3)); }

QDate periodStart(const QDate& date, int months, bool yearFirst)
{
    if (!date.isValid())
        return date;
    QDate day(date.year(), date.month(), 1);
    app::PeriodScheme scheme;
    scheme.monthsPerPeriod = months;
    scheme.startDate = day;
    scheme.yearFirst = yearFirst;
    scheme.locale = QLocale::c();
    const QString name = app::PeriodName(day, scheme);
    while (app::PeriodName(day.addDays(-1), scheme) == name)
        day = day.addDays(-1);
    return day;
}

QString defaultProjectFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return withSlash(QDir::cleanPath(documents + QStringLiteral("/kyo")));
}

QString expandFolder(const QString& typed)
{
    QString path = typed.trimmed();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return withSlash(QDir::cleanPath(path));
}

QString folderProblem(const QString& folder, const QString& programFolder)
{
    QString message;
    const bool absolute = folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('~'));
    if (folder.size() < 3 || !absolute)
        message = kyo::tr(N_("Invalid path"));
    const QString full = expandFolder(folder);
    if (absolute && full.toLower() == withSlash(QDir::cleanPath(programFolder)).toLower())
        message = kyo::tr(N_("No data allowed in KYO.EXE folder!"));
    if (absolute && isSystemFolder(full))
        message = kyo::tr(N_("No data allowed in system root folder!"));
    static const QString kRefused = QStringLiteral("*?<>,.:");
    for (const QChar c : folder)
        if (kRefused.contains(c)) {
            message = kyo::tr(N_("Unable to create path"));
            break;
        }
    if (!message.isEmpty())
        message += QLatin1Char('\n') + kyo::tr(N_("Select another folder"));
    return message;
}

} // namespace kyo::newproject
