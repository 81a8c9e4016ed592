#include "core/Periods.h"

#include "core/Translation.h"

#include <algorithm>

namespace kyo::app {

namespace {

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

QString fourDigitYear(int year) { return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')); }

QString twoDigitYear(int year)
{
    const int yy = ((year % 100) + 100) % 100;
    return QStringLiteral("%1").arg(yy, 2, 10, QLatin1Char('0'));
}

QString shortMonth(const QLocale& locale, int month) { return locale.monthName(month, QLocale::ShortFormat); }

// A month counted as year × 12 + month - 1, so that division and remainder by
// 12 give the year and the month index.
struct MonthCount {
    long long value;
    int year() const { return static_cast<int>(floorDiv(value, 12)); }
    int month() const { return static_cast<int>(value - floorDiv(value, 12) * 12) + 1; }
};

QString blockEnd(const MonthCount& m, const PeriodScheme& scheme)
{
    const QString month = shortMonth(scheme.locale, m.month());
    const QString year = twoDigitYear(m.year());
    return scheme.yearFirst ? year + month : month + year;
}

QString blockName(const QDate& date, const PeriodScheme& scheme)
{
    const long long p = scheme.months();
    // Blocks are aligned on the starting date's month; without one, on January.
    const QDate start = scheme.startDate.isValid() ? scheme.startDate : QDate(date.year(), 1, 1);
    const long long base = static_cast<long long>(start.year()) * 12 + start.month() - 2 * p;
    const long long day = static_cast<long long>(date.year()) * 12 + date.month();
    // The block that holds the date, also for dates before the starting date.
    const long long first = base + floorDiv(day - base, p) * p;
    const MonthCount from{first - 1};
    const MonthCount until{first - 1 + p - 1};
    return blockEnd(from, scheme) + QLatin1Char('-') + blockEnd(until, scheme);
}

const char* const kRomanQuarters[] = {"I", "II", "III", "IV"};

} // namespace

QString PeriodName(const QDate& date, const PeriodScheme& scheme)
{
    if (!date.isValid())
        return {};
    const QLocale& locale = scheme.locale;
    const QString year = fourDigitYear(date.year());
    switch (scheme.months()) {
    case 1: {
        const QString month = locale.monthName(date.month(), QLocale::LongFormat);
        return scheme.yearFirst ? year + QLatin1Char('-') + month : month + QLatin1Char('-') + year;
    }
    case 2: {
        const int first = 2 * ((date.month() - 1) / 2) + 1;
        const QString months = shortMonth(locale, first) + QLatin1Char('-') + shortMonth(locale, first + 1);
        return scheme.yearFirst ? year + QLatin1Char('-') + months : months + QLatin1Char('-') + year;
    }
    case 3: {
        const int quarter = (date.month() - 1) / 3;
        return kyo::tr("Quarter") + QLatin1Char(' ') + QLatin1String(kRomanQuarters[quarter]) + QLatin1Char('-')
            + year;
    }
    default:
        return blockName(date, scheme);
    }
}

QDate lastDayOfPeriod(const QDate& day, const PeriodScheme& scheme)
{
    if (!day.isValid())
        return day;
    const QString name = PeriodName(day, scheme);
    // A period is at most a few hundred days long; the bound only guards
    // against a name that never changes.
    const int limit = scheme.months() * 31 + 31;
    QDate last = day;
    for (int i = 0; i < limit && PeriodName(last.addDays(1), scheme) == name; ++i)
        last = last.addDays(1);
    return last;
}

PeriodBounds ComputePeriodBounds(const QDate& workingDate, const QDate& today, const PeriodScheme& scheme)
{
    PeriodBounds bounds;
    const QDate w = workingDate.isValid() ? workingDate : today;
    bounds.name = PeriodName(w, scheme);
    bounds.lastDay = lastDayOfPeriod(w, scheme);

    // 27 days a month always lands inside the period; step back to its start.
    const int limit = scheme.months() * 31 + 31;
    QDate before = bounds.lastDay.addDays(-27LL * scheme.months());
    for (int i = 0; i < limit && PeriodName(before, scheme) == bounds.name; ++i)
        before = before.addDays(-1);
    bounds.firstDay = before.addDays(1);

    bounds.workingDate = w;
    if (today.isValid() && today > w)
        bounds.workingDate = std::min(today, bounds.lastDay);
    return bounds;
}

} // namespace kyo::app
