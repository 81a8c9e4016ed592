#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace kyo::prefs
{

// The project's six choices kept in the header key h_Conf, one letter each
// in this order: upper case on, lower case off.
enum ProjectFlag : int {
    AmountTwice, // T: the voucher amount is typed twice
    PrintNow, // N: a voucher may be printed as soon as it is saved
    PrintLater, // L: a voucher may be queued for printing
    PrintNever, // X: a voucher may stay unprinted
    ReverseColumns, // M: reports show credit before debit
    SubAccountBooking, // A: vouchers may use accounts that have sub-accounts
    ProjectFlagCount
};
using ProjectFlags = std::array<bool, ProjectFlagCount>;

// The letters of h_Conf with every choice off.
inline constexpr const char* kFlagLetters = "tnlxma";

// A choice is on when h_Conf holds the upper-case letter of its position;
// anything else there (a lower-case letter, "-", nothing) is off.
ProjectFlags readProjectFlags(const QString& conf);
// "tnlxma" with the letter of every choice that is on in upper case.
QString buildProjectFlags(const ProjectFlags& flags);
// "Reverse Debit-Credit columns in reports": the reports put credits where
// debits go and the other way round when h_Conf holds an upper-case "M".
bool reverseDebitCredit(const QString& conf);
// Leaving the print group: with neither Now nor Later on, Never goes on.
void applyPrintRule(ProjectFlags& flags);

// The three date orders of the preferences, in the order the list shows them.
enum DateOrder : int { YearMonthDay, DayMonthYear, MonthDayYear, DateOrderCount };

// The separators offered.
const QStringList& dateSeparators();
// The list's lines, "Year/Month/Day" and so on, translated, joined by separator.
QStringList dateOrderLines(const QString& separator);
// The order a short format stands for, by its first letter: d day first,
// m month first, anything else year first.
DateOrder dateOrderOf(const QString& shortFormat);
// The short format of an order with the separator: "yy/MM/dd", "dd/MM/yy"
// or "MM/dd/yy", the separator in characters 3 and 6.
QString shortFormatFor(int order, const QString& separator);

// The language lines of the settings ("EN=English"): the line to select for
// a language code, from the last line upwards; the first line when none
// matches, -1 when there is no line.
int languageLineFor(const QStringList& lines, const QString& code);
// The code of a line: its first two characters in upper case; empty when
// they are not two letters.
QString languageCodeOf(const QString& line);
// What the list shows of a line: the name after "CODE=", else the line.
QString languageNameOf(const QString& line);

// The budget rate date is never before the project's starting date (an
// invalid starting date sets no bound).
QDate boundedBudgetDate(const QDate& chosen, const QDate& startDate);

} // namespace kyo::prefs
