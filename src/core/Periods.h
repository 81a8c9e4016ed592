#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace kyo::app {

// How a project cuts its time into periods.
struct PeriodScheme {
    int monthsPerPeriod = 1; // h_Peri; a value below 1 counts as 1
    QDate startDate;         // StartDate: periods of 4 months and more are aligned on its month
    bool yearFirst = false;  // the short date format starts with the year
    QLocale locale = QLocale::system(); // month names

    int months() const { return monthsPerPeriod < 1 ? 1 : monthsPerPeriod; }
};

// The display name of the period that holds the date:
//   1 month   "2005-March" / "March-2005"
//   2 months  "2005-Mar-Apr" / "Mar-Apr-2005" (blocks from January)
//   3 months  "Quarter II-2005" (translated "Quarter")
//   4 and up  "05Jan-05Jun" / "Jan05-Jun05" (blocks aligned on the start date's month)
QString PeriodName(const QDate& date, const PeriodScheme& scheme);

// The current period and the working date moved into it.
struct PeriodBounds {
    QString name;       // PeriodName of the working date as given
    QDate firstDay;
    QDate lastDay;
    QDate workingDate;  // moved forward towards today, never past the last day
};

// From the project's working date (h_Date): the period that holds it, and the
// working date moved forward one day at a time while today is later and the
// period has days left.
PeriodBounds ComputePeriodBounds(const QDate& workingDate, const QDate& today, const PeriodScheme& scheme);

// The last day that still bears the name of the period starting at or
// holding day: used when the next period is opened.
QDate lastDayOfPeriod(const QDate& day, const PeriodScheme& scheme);

} // namespace kyo::app
