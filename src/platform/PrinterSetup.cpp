#include "platform/PrinterSetup.h"

#include "core/PaperSize.h"
#include "core/Translation.h"
#include "platform/ModalGuard.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

namespace kyo::platform
{

QString printerAfterSetup(
    qint64 elapsedMs, bool confirmed, const QString& chosen, const QString& previous, const QString& systemDefault)
{
    if (elapsedMs < kQuickCloseMs)
        return systemDefault;
    if (confirmed && !chosen.isEmpty())
        return chosen;
    return previous;
}

QString runPrinterSetup(QWidget* parent, const QString& currentPrinter)
{
    // one printer set-up at a time: asked again while it is up, the choice
    // stays as it was
    static ModalPlace setup;
    if (setup.alreadyRunning())
        return currentPrinter;
    QPrinter printer;
    if (!currentPrinter.isEmpty() && !QPrinterInfo::printerInfo(currentPrinter).isNull())
        printer.setPrinterName(currentPrinter);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("DlgPrn"));
    dialog.setWindowTitle(kyo::tr("Printer setup"));
    // Set-up chooses the printer and its properties; pages and copies are
    // chosen when something is printed.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    // Nothing is printed here: the button confirms the choice.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* confirm = buttons->button(QDialogButtonBox::Ok))
            confirm->setText(kyo::trHelper(NH_("OK")));
    }

    QElapsedTimer shown;
    shown.start();
    const bool confirmed = setup.exec(dialog) == QDialog::Accepted;
    // reports and print-outs are laid out on the paper chosen here
    if (confirmed && printer.pageLayout().pageSize().isValid())
        setPaperSize(printer.pageLayout().pageSize());
    return printerAfterSetup(
        shown.elapsed(), confirmed, printer.printerName(), currentPrinter, QPrinterInfo::defaultPrinterName());
}

void usePrinterPaper(const QString& printerName)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    setPaperSize(!printerName.isEmpty() && !info.isNull() ? info.defaultPageSize() : QPageSize());
}

app::PrinterList installedPrinters()
{
    return { QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName() };
}

} // namespace kyo::platform
