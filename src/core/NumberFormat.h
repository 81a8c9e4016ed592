#pragma once

#include <QString>
#include <optional>

namespace kyo::platform
{

// Number pictures of the classic kind: '0' a digit always shown, '#' a digit
// shown when significant, ',' anywhere before the point groups thousands,
// '.' the decimal point ("#,##0.00" gives "1,234.50", "0.########" shows up
// to eight decimals, "#.00" gives ".50" for 0.5). Rounds half away from zero.
// An empty picture gives the shortest text that reads back the same.
QString formatNumber(double value, const QString& picture);

// A number typed by the user: an optional sign, digits, one '.' or ',' as the
// decimal point, thousands separators tolerated when a point follows them
// ("1,234.50"); surrounding blanks ignored. nullopt when it is none; an empty
// text is nullopt too (the caller decides what a blank means).
std::optional<double> parseNumber(const QString& text);

} // namespace kyo::platform
