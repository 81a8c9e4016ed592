#pragma once

#include <QString>
#include <optional>

namespace kyo::platform
{

// The marks a number is written with: the thousands separator and the
// decimal point.
struct NumberSeparators {
    QChar group = QLatin1Char(',');
    QChar decimal = QLatin1Char('.');
    // "1,234.50": what CSV, XLSX and stored texts use
    static NumberSeparators machine() { return {}; }
    // those of a language code ("de" writes "1.234,50"; English and any
    // language without its own the machine form)
    static NumberSeparators forLanguage(const QString& code);
};

// The separators the program shows numbers with and reads typed numbers
// with: those of its language (the translation sets them when a language is
// chosen); the machine form until then.
NumberSeparators numberSeparators();
void setNumberSeparators(NumberSeparators separators);

// Number pictures of the classic kind: '0' a digit always shown, '#' a digit
// shown when significant, ',' anywhere before the point groups thousands,
// '.' the decimal point ("#,##0.00" gives "1,234.50", "0.########" shows up
// to eight decimals, "#.00" gives ".50" for 0.5). Rounds half away from zero.
// An empty picture gives the shortest text that reads back the same. The
// marks are written with the program's separators, or the ones given.
QString formatNumber(double value, const QString& picture);
QString formatNumber(double value, const QString& picture, NumberSeparators separators);

// A number typed by the user, read with the program's separators (or the
// ones given): an optional sign, digits, the decimal point, thousands
// separators between groups of three digits ("1,234.50", "124,712"). Where
// both marks stand the last one is the point; a lone thousands separator
// that does not stand before three digits is taken for the point ("1,5"
// is 1.5 in English too). Surrounding blanks ignored. nullopt when it is
// none; an empty text is nullopt too (the caller decides what a blank means).
std::optional<double> parseNumber(const QString& text);
std::optional<double> parseNumber(const QString& text, NumberSeparators separators);

} // namespace kyo::platform
