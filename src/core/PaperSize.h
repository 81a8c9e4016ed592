#pragma once

#include <QLocale>
#include <QPageSize>
#include <QString>

namespace kyo::platform {

// The paper reports and print-outs are laid out on: the one the printer
// set-up chose (setPaperSize), else the usual paper of the program's
// language (Letter where the user's country measures in inches, A4
// elsewhere).
QPageSize defaultPageSize();
void setPaperSize(const QPageSize& size); // an invalid size goes back to the language's
// The usual paper of a language code ("EN", "de"): the machine's locale's
// where it speaks that language, else the language's most common one.
QPageSize languagePageSize(const QString& languageCode, const QLocale& system);

} // namespace kyo::platform
