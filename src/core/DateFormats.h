#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace kyo::app {

// The three date formats KYO shows dates in, as Qt date-format patterns.
struct DateFormats {
    QString shortFormat;  // e.g. "dd/MM/yy"; the one used everywhere and written to sYmdf
    QString mediumFormat; // e.g. "dd/MMM/yyyy"
    QString longFormat;   // e.g. "dd MMMM yyyy " (the parts joined by spaces, one trailing space)
    QString separator;    // the date separator in effect, e.g. "/"

    // The short format starts with the year ("yy/MM/dd"): period names then put the year first.
    bool yearFirst() const { return shortFormat.startsWith(QLatin1Char('y'), Qt::CaseInsensitive); }
};

// Derives the three formats from a short-date pattern such as "dd/MM/yy" or
// "M/d/yyyy": each of d, m and y is taken once, in the order of the pattern,
// case ignored; repeats and other characters are skipped. The separator is
// the pattern's third character unless given.
DateFormats deriveDateFormats(const QString& pattern, const QString& separator);
DateFormats deriveDateFormats(const QString& pattern);

// The formats for the short date format in effect (sYmdf); when that is empty
// or names no day, month and year, the system's short date format and its
// separator. When neither gives a usable format, "dd/MM/yy".
DateFormats SetupDateFormats(const QString& ymdf, const QLocale& system = QLocale::system());

// The separator of a locale's short date format: its first character that is
// not a letter (empty when it has none).
QString shortDateSeparator(const QLocale& locale);

// The locale of the program's language: month names follow it.
QLocale programLocale();

// A date in one of the formats, with the locale's month names.
QString formatDate(const QDate& date, const QString& format, const QLocale& locale = programLocale());

// The date written as day, separator, month, separator, year: the day from
// characters 1 and 2, the month from 4 and 5 (each 1 when not a number), the
// year from up to 4 characters starting at character 7 (2004 when not a
// number). A two-digit year falls in the century that puts it at most 20
// years after today's year. A day, month and year that form no date give today.
QDate ParseDayMonthYear(const QString& text, const QDate& today);

// A date typed as the user reads dates: day, month and year in the order of
// the short format, separated by any blanks or marks ("01 06 26", "01/06/26",
// "01.06.2026"), or written as six or eight digits, or as yyyy-MM-dd. A
// two-digit year falls in the century that puts it at most 20 years after
// today's year. An empty text or one that names no date gives an invalid date.
QDate parseShortDate(const QString& text, const QString& shortFormat, const QDate& today);

// What a refusal of a typed date adds: the form expected, shown on today.
QString dateFormHint(const QString& shortFormat, const QDate& today);


// The text with count characters removed at position (1-based) and insert put
// in their place. A position past the end appends; a position below 1 inserts
// at the start and removes nothing.
QString ReplaceAt(const QString& text, int position, int count, const QString& insert);

// Day numbers as the project header stores dates: whole days counted from
// 30 December 1899 (day 0).
int dayNumber(const QDate& date);
QDate fromDayNumber(long long dayNumber);

} // namespace kyo::app
