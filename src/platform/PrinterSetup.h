#pragma once

#include "core/StartSequence.h"

#include <QString>

class QWidget;

namespace kyo::platform
{

// A printer set-up dialog closed this quickly was dismissed rather than
// used: the system default printer is then selected (0.00002 of a day).
inline constexpr qint64 kQuickCloseMs = 1728;

// The printer selected after the set-up dialog: the system default when it
// closed within kQuickCloseMs; the one chosen when the user confirmed a
// printer; the previous one otherwise.
QString printerAfterSetup(
    qint64 elapsedMs, bool confirmed, const QString& chosen, const QString& previous, const QString& systemDefault);

// Shows the system's printer set-up dialog over parent and returns the
// printer selected afterwards (see printerAfterSetup).
QString runPrinterSetup(QWidget* parent, const QString& currentPrinter);

// The installed printers and the system default.
app::PrinterList installedPrinters();

// Lays reports and print-outs out on the printer's paper (its default page
// size) when the printer is installed; the language's paper otherwise.
void usePrinterPaper(const QString& printerName);

} // namespace kyo::platform
