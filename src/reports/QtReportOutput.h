#pragma once

#include "platform/ModalGuard.h"
#include "reports/ReportRun.h"

class QWidget;

namespace kyo::reports {

// Reports in the program: the preview window, or the printer of the
// settings through Qt. On a system without any printer a print goes to a
// PDF file in the user's documents folder ($HOME/Documents/kyo) and the user
// is told where. The preview opens the report's help page on F1.
class QtReportOutput : public ReportOutput {
public:
    QtReportOutput(const app::AppState& app, platform::Dialogs& dialogs, QWidget* parent);
    bool deliver(reportengine::Report& report, reportengine::PreparedReport& prepared, const QString& caption,
        int outputMode) override;
    bool print(reportengine::PreparedReport& prepared);

private:
    const app::AppState& app_;
    platform::Dialogs& dialogs_;
    QWidget* parent_;
    // the folder Save as PDF and the export used last, offered by the next
    // preview of this session
    QString lastFolder_;
    // the preview up now: a report asked for while it is up does not open
    // a second one inside it
    platform::ModalPlace preview_;
};

// A file name from a report title: letters, digits, '-' and '_' kept,
// anything else '_', so a title never names a file outside its folder.
QString reportFileName(const QString& title, const QString& suffix);

} // namespace kyo::reports
