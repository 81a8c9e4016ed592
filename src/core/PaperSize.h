#pragma once

#include <QPageSize>
#include <QString>

namespace kyo::platform {

// The paper reports and print-outs are laid out on: the one the printer
// set-up chose (setPaperSize), else the usual paper of the program's
// language (Letter where the language's country measures in inches, A4
// elsewhere).
QPageSize defaultPageSize();
void setPaperSize(const QPageSize& size); // an invalid size goes back to the language's
// The usual paper of a language code ("EN", "de").
QPageSize languagePageSize(const QString& languageCode);

} // namespace kyo::platform
