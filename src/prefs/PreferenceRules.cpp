#include "prefs/PreferenceRules.h"

#include "core/DateFormats.h"
#include "core/Translation.h"

namespace kyo::prefs
{

ProjectFlags readProjectFlags(const QString& conf)
{
    const QString upper = QString::fromLatin1(kFlagLetters).toUpper();
    ProjectFlags flags {};
    for (int i = 0; i < ProjectFlagCount; ++i)
        flags[static_cast<size_t>(i)] = i < conf.size() && conf.at(i) == upper.at(i);
    return flags;
}

QString buildProjectFlags(const ProjectFlags& flags)
{
    QString conf = QString::fromLatin1(kFlagLetters);
    for (int i = 0; i < ProjectFlagCount; ++i)
        if (flags[static_cast<size_t>(i)])
            conf[i] = conf.at(i).toUpper();
    return conf;
}

bool reverseDebitCredit(const QString& conf)
{
    return conf.contains(QLatin1Char('M'));
}

void applyPrintRule(ProjectFlags& flags)
{
    if (!flags[PrintNow] && !flags[PrintLater])
        flags[PrintNever] = true;
}

const QStringList& dateSeparators()
{
    static const QStringList separators { QStringLiteral("/"), QStringLiteral("-"), QStringLiteral(".") };
    return separators;
}

QStringList dateOrderLines(const QString& separator)
{
    const QString year = kyo::tr("Year");
    const QString month = kyo::tr("Month");
    const QString day = kyo::tr("Day");
    return {
        year + separator + month + separator + day,
        day + separator + month + separator + year,
        month + separator + day + separator + year,
    };
}

DateOrder dateOrderOf(const QString& shortFormat)
{
    const QChar first = shortFormat.isEmpty() ? QChar() : shortFormat.front().toLower();
    if (first == QLatin1Char('d'))
        return DayMonthYear;
    if (first == QLatin1Char('m'))
        return MonthDayYear;
    return YearMonthDay;
}

QString shortFormatFor(int order, const QString& separator)
{
    static const QString orders = QStringLiteral("yy/MM/dddd/MM/yyMM/dd/yy");
    const int index = order >= 0 && order < DateOrderCount ? order : YearMonthDay;
    QString format = orders.mid(8 * index, 8);
    if (separator.size() == 1) {
        format = app::ReplaceAt(format, 3, 1, separator);
        format = app::ReplaceAt(format, 6, 1, separator);
    }
    return format;
}

QString languageCodeOf(const QString& line)
{
    if (line.size() < 2)
        return {};
    const auto asciiLetter = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    if (!asciiLetter(line.at(0)) || !asciiLetter(line.at(1)))
        return {};
    return line.left(2).toUpper();
}

QString languageNameOf(const QString& line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    const QString name = equals >= 0 ? line.mid(equals + 1).trimmed() : QString();
    return name.isEmpty() ? line : name;
}

int languageLineFor(const QStringList& lines, const QString& code)
{
    int index = static_cast<int>(lines.size()) - 1;
    if (index < 0)
        return -1;
    const QString wanted = code.toUpper();
    while (index > 0 && languageCodeOf(lines.at(index)) != wanted)
        --index;
    return index;
}

QDate boundedBudgetDate(const QDate& chosen, const QDate& startDate)
{
    if (!startDate.isValid())
        return chosen;
    if (!chosen.isValid() || chosen < startDate)
        return startDate;
    return chosen;
}

} // namespace kyo::prefs
