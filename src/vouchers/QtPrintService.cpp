#include "vouchers/QtPrintService.h"

#include "core/AppState.h"
#include "core/Translation.h"

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace kyo::vouchers
{

QtPrintService::QtPrintService(const app::AppState& app)
    : app_(app)
{
}

PrintService::Outcome QtPrintService::print(VoucherDocument& document)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/kyo/");
        QDir().mkpath(folder);
        return printToPdf(document, folder + pdfFileName(document.title()));
    }
    QPrinterInfo info = QPrinterInfo::printerInfo(app_.printerName);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(document.title());
    Outcome outcome;
    if (!printer.isValid()) {
        outcome.error = tr(N_("The printer cannot be used: ")) + info.printerName();
        return outcome;
    }
    document.paint(printer);
    outcome.printed = printer.printerState() != QPrinter::Error;
    if (!outcome.printed)
        outcome.error = tr(N_("Printing failed on ")) + info.printerName();
    return outcome;
}

} // namespace kyo::vouchers
