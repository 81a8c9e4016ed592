#include "core/DateFormats.h"

#include "core/Translation.h"

#include <QRegularExpression>

#include <algorithm>

namespace kyo::app {

namespace {

// A separator that a Qt date pattern shows as itself: no letter (a format
// letter or a future one), no digit, no quote (which opens literal text).
bool usableSeparator(const QString& separator)
{
    if (separator.isEmpty())
        return true;
    if (separator.size() != 1)
        return false;
    const QChar c = separator.front();
    if (c == QLatin1Char(' '))
        return true;
    return c.isPrint() && !c.isSpace() && !c.isLetterOrNumber() && c != QLatin1Char('\'');
}

// Day, month and year each appear once.
bool complete(const DateFormats& formats)
{
    const QString& f = formats.shortFormat;
    return f.count(QLatin1Char('d')) == 2 && f.count(QLatin1Char('M')) == 2 && f.count(QLatin1Char('y')) == 2;
}

int numberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

DateFormats deriveDateFormats(const QString& pattern, const QString& separator)
{
    DateFormats formats;
    formats.separator = separator;
    QString joiner = separator;
    QString remaining = QStringLiteral("ddddMMMMyyyy");
    for (const QChar c : pattern.toLower()) {
        const auto p = remaining.toLower().indexOf(c);
        if (p < 0)
            continue;
        const QChar letter = remaining.at(p).toLower();
        const bool day = letter == QLatin1Char('d');
        const bool month = letter == QLatin1Char('m');
        formats.shortFormat += remaining.mid(p, 2) + joiner;
        formats.mediumFormat += remaining.mid(p, day ? 2 : month ? 3 : 4) + joiner;
        formats.longFormat += remaining.mid(p, day ? 2 : 4) + QLatin1Char(' ');
        remaining.remove(p, 4);
        // no separator follows the last part
        if (remaining.size() == 4)
            joiner.clear();
    }
    return formats;
}

DateFormats deriveDateFormats(const QString& pattern) { return deriveDateFormats(pattern, pattern.mid(2, 1)); }

QString shortDateSeparator(const QLocale& locale)
{
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter())
            return QString(c);
    return {};
}

DateFormats SetupDateFormats(const QString& ymdf, const QLocale& system)
{
    if (!ymdf.isEmpty()) {
        const QString separator = ymdf.mid(2, 1);
        if (usableSeparator(separator)) {
            DateFormats formats = deriveDateFormats(ymdf, separator);
            if (complete(formats))
                return formats;
        }
    }
    // the plain C locale (a remote shell, a container) knows no user's format:
    // its "d MMM yyyy" would put blanks between the parts
    const QString separator = shortDateSeparator(system);
    if (system.language() != QLocale::C && usableSeparator(separator)) {
        DateFormats formats = deriveDateFormats(system.dateFormat(QLocale::ShortFormat), separator);
        if (complete(formats))
            return formats;
    }
    return deriveDateFormats(QStringLiteral("dd/MM/yy"), QStringLiteral("/"));
}

QString formatDate(const QDate& date, const QString& format, const QLocale& locale)
{
    return locale.toString(date, format);
}

QDate ParseDayMonthYear(const QString& text, const QDate& today)
{
    const int day = numberOr(text.mid(0, 2), 1);
    const int month = numberOr(text.mid(3, 2), 1);
    int year = numberOr(text.mid(6, 4), 2004);
    if (year < 100) {
        const int latest = today.year() + 20;
        year += 100 * (latest / 100);
        if (year > latest)
            year -= 100;
    }
    const QDate date(year, month, day);
    return date.isValid() ? date : today;
}

QDate parseShortDate(const QString& text, const QString& shortFormat, const QDate& today)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = iso.match(typed); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());

    // day, month and year stand in the order of the format, separated by any
    // run of blanks or marks (the grid's own "01 06 26" as well as 01/06/26),
    // or written as six or eight digits
    QStringList parts;
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,4})[^\\p{L}\\p{N}]+(\\d{1,4})[^\\p{L}\\p{N}]+(\\d{1,4})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{6}|\\d{8})$"));
    QString order;
    for (const QChar c : shortFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    if (const QRegularExpressionMatch m = separated.match(typed); m.hasMatch()) {
        parts = {m.captured(1), m.captured(2), m.captured(3)};
    } else if (digits.match(typed).hasMatch()) {
        const int yearWidth = typed.size() == 8 ? 4 : 2;
        int at = 0;
        for (const QChar c : order) {
            const int width = c == QLatin1Char('y') ? yearWidth : 2;
            parts << typed.mid(at, width);
            at += width;
        }
    } else {
        return {};
    }
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts[i];
        if (order[i] == QLatin1Char('y')) {
            if (part.size() == 3)
                return {};
            year = part.toInt();
            if (part.size() <= 2) {
                // the century that puts the year at most 20 years after today's
                const int latest = today.year() + 20;
                year += 100 * (latest / 100);
                if (year > latest)
                    year -= 100;
            }
        } else if (part.size() > 2) {
            return {};
        } else if (order[i] == QLatin1Char('d')) {
            day = part.toInt();
        } else {
            month = part.toInt();
        }
    }
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

QString dateFormHint(const QString& shortFormat, const QDate& today)
{
    return kyo::tr(N_("type it as, for example, ")) + formatDate(today, shortFormat);
}

QLocale programLocale()
{
    // made once per language: every printed date asks for it
    thread_local QString language;
    thread_local QLocale locale = QLocale::c();
    const QString current = translation::currentLanguage();
    if (current != language) {
        language = current;
        locale = QLocale(current.toLower());
    }
    return locale;
}

QString ReplaceAt(const QString& text, int position, int count, const QString& insert)
{
    QString result = text;
    if (position >= 1 && position <= result.size() && count > 0)
        result.remove(position - 1, count);
    const qsizetype at = std::clamp<qsizetype>(position - 1, 0, result.size());
    result.insert(at, insert);
    return result;
}

namespace {
const QDate kDayZero(1899, 12, 30);
}

int dayNumber(const QDate& date) { return date.isValid() ? static_cast<int>(kDayZero.daysTo(date)) : 0; }

QDate fromDayNumber(long long dayNumber) { return kDayZero.addDays(dayNumber); }

} // namespace kyo::app
