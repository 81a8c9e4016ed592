#pragma once

#include <QDate>
#include <QString>

namespace kyo::newproject {

// The rules the new-project window applies to each field as it is left, and
// the checks of the folder a new project goes into. Pure functions, so the
// window and its tests share them.

inline constexpr int kDescriptionLength = 15;
inline constexpr int kTitleLength = 40;
inline constexpr int kCodeLength = 12;

// EdtDes: every "#" goes, trimmed, every "=" goes (it would end the key of
// the projects list), a leading "*" gets a "-" in front, at most 15 characters.
QString cleanDescription(const QString& typed);
// EdtPrj: leading "*" dropped (a "*" title marks a copy waiting to be completed).
QString cleanTitle(const QString& typed);
// EdtFos: trimmed, at most 12 characters, upper case, leading "*" dropped.
QString cleanCode(const QString& typed);
// EdtPer: the months of one period, 1 to 99 (not a number: 1), taken as a
// byte the way it is stored (-3 is 253, so 99).
int periodLength(const QString& typed);
// EdtDec: 0 or 2 (not a number: 2; above 2: 2; below 2: 0).
int referenceDecimals(const QString& typed);
// EdtCur: trimmed, the first 3 characters, upper case.
QString cleanCurrency(const QString& typed);
// CmbDat: the first day of the period (of the given length) that holds the
// first day of the date's month.
QDate periodStart(const QDate& date, int months, bool yearFirst = false);

// The default folder offered for a new project when none is open: "kyo" in
// the user's documents folder, ending with '/'.
QString defaultProjectFolder();
// The folder as the user typed it made absolute ("~" is the home folder)
// and ending with '/'.
QString expandFolder(const QString& typed);

// The checks of OK in the first step: empty when the folder may hold a new
// project, else the translated message (with "Select another folder" on a
// second line). The folder is given as typed, trimmed, with its trailing '/'.
QString folderProblem(const QString& folder, const QString& programFolder);

} // namespace kyo::newproject
