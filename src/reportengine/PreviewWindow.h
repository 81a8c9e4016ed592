#pragma once

#include "core/Job.h"

#include "reportengine/PreparedReport.h"

#include <QDialog>
#include <optional>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kyo::platform {
class Dialogs;
struct FileRequest;
}

namespace kyo::reportengine {

class PageView;

// The engine's modal preview of a prepared report: zoomed to fit the window
// when it opens, page by page (buttons, Page Up/Down, Home/End), zoom in
// and out, Print, Save as PDF and Export to spreadsheet (CSV, XLSX). Only
// the page on screen is drawn, when it is shown; nothing is kept of pages
// drawn before.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // print prints the report on the printer of the settings; it returns a
    // text for the user (where a PDF went when there is no printer) or an
    // error, both may be empty.
    // helpTopic: the page F1 opens (0: the page of the window behind);
    // lastFolder, when given, is the folder Save as PDF and the export offer
    // and the one they leave chosen, so the next preview offers it again.
    struct Services {
        platform::Dialogs& dialogs;
        std::function<void(PreparedReport& report)> print;
        // Export to spreadsheet: what the report stands for, where a report
        // exports something else than its printed lines (a chart its
        // figures); unset, the printed lines.
        std::function<void()> exportSpreadsheet = {};
        int helpTopic = 0;
        QString* lastFolder = nullptr;
    };

    PreviewWindow(PreparedReport& report, Services services, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    int currentPage() const { return page_; } // 0-based
    double zoom() const { return zoom_; }
    void showPage(int index);
    void zoomBy(double factor);
    void zoomToFit();
    void saveAsPdf();
    void exportSpreadsheet();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateControls();
    std::optional<QString> askFile(platform::FileRequest request);
    // Writes an export as a job (the progress window, Cancel); a failure is told.
    void exportAsJob(const QString& title, const std::function<bool(jobs::JobControl&, QString& error)>& write);

    PreparedReport& report_;
    Services services_;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton *first_ = nullptr, *prior_ = nullptr, *next_ = nullptr, *last_ = nullptr;
    int page_ = 0;
    double zoom_ = 1;
    bool fitted_ = false;
};

} // namespace kyo::reportengine
