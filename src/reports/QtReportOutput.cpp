#include "reports/QtReportOutput.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "core/Dialogs.h"
#include "reportengine/PagePainter.h"
#include "platform/HelpContext.h"
#include "reportengine/PreviewWindow.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace kyo::reports {

QString reportFileName(const QString& title, const QString& suffix)
{
    QString name;
    for (QChar c : title)
        name += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_') ? c
                                                                                                           : QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("report");
    return name + QLatin1Char('.') + suffix;
}

QtReportOutput::QtReportOutput(const app::AppState& app, platform::Dialogs& dialogs, QWidget* parent)
    : app_(app), dialogs_(dialogs), parent_(parent)
{
}

bool QtReportOutput::deliver(
    reportengine::Report&, reportengine::PreparedReport& prepared, const QString& caption, int outputMode)
{
    if (outputMode == 2)
        return print(prepared);
    if (preview_.alreadyRunning())
        return true;
    reportengine::PreviewWindow preview(prepared,
        { dialogs_, [this](reportengine::PreparedReport& r) { print(r); }, {}, helpTopic, &lastFolder_ }, parent_);
    preview.setWindowTitle(caption);
    // F1 opens the page of the report being previewed
    if (helpTopic > 0)
        platform::setHelpContext(&preview, helpTopic);
    preview_.exec(preview);
    return true;
}

bool QtReportOutput::print(reportengine::PreparedReport& prepared)
{
    const QString title = prepared.report().title;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/kyo/");
        QDir().mkpath(folder);
        const QString path = folder + reportFileName(title, QStringLiteral("pdf"));
        QString error;
        if (!reportengine::writePdf(prepared, path, &error)) {
            dialogs_.error(error);
            return false;
        }
        dialogs_.information(kyo::tr(N_("No printer is set up; the report was saved as ")) + path);
        return true;
    }
    QPrinterInfo info = QPrinterInfo::printerInfo(app_.printerName);
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
        prepared.orientation() == reportengine::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
    if (!printer.isValid()) {
        dialogs_.error(kyo::tr(N_("The printer cannot be used: ")) + info.printerName());
        return false;
    }
    if (!reportengine::paintPages(printer, prepared) || printer.printerState() == QPrinter::Error) {
        dialogs_.error(kyo::tr(N_("Printing failed on ")) + info.printerName());
        return false;
    }
    return true;
}

} // namespace kyo::reports
