#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace kyo::accounts
{

// A series' match code: for each type of the main-series account on the
// same voucher side (income, transfer, expense), the type an account of this
// series must have there: I, T or E, S (only the system account: "Non
// Applicable") or - (any type: "Anything"). Series 0 always has "ITE".
namespace MatchCode
{

inline constexpr const char* kFull = "ITE";
inline constexpr const char* kOpen = "---";
// What a stored code with a character outside S, I, T, E and - opens as.
inline constexpr const char* kFallback = "SSE";
// The characters of the three choice lists' entries, in list order.
inline constexpr const char* kListCharacters = "-ITES";

// The choices of CmbMat.
enum Choice : int { FullAccounts = 0, PartialSystem = 1, OpenSystem = 2 };

// The code as the editor opens it: the first three characters of the stored
// code when all three are one of S, I, T, E, -; otherwise "SSE".
QString sanitized(const QString& stored);
// The CmbMat choice that shows the code.
Choice choiceOf(const QString& code);
// The entry (0 to 4) of a choice list for one character of a code; 0 for a
// character outside "-ITES".
int listIndexOf(QChar c);
// The code made of the three lists' entries.
QString fromListIndexes(const std::array<int, 3>& entries);

// The texts of CmbMat and of the three choice lists, translated.
QStringList choiceTexts();
QStringList listTexts();

} // namespace MatchCode

} // namespace kyo::accounts
