#include "reportengine/PreviewWindow.h"
#include "core/Job.h"
#include "platform/Named.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/Translation.h"
#include "core/Dialogs.h"
#include "engine/EngineError.h"
#include "platform/WindowPlacement.h"
#include "reportengine/PagePainter.h"
#include "reportengine/SpreadsheetExport.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kyo::reportengine {

// The page on screen, drawn straight from the prepared report at the zoom
// in effect (screen pixels per point).
class PageView : public QWidget {
public:
    PageView(PreparedReport& report, QWidget* parent) : QWidget(parent), report_(report) {}
    void setPage(int page, double zoom)
    {
        page_ = page;
        zoom_ = zoom;
        const QSizeF size = report_.pageSize() * devicePerUnit();
        setFixedSize(size.toSize());
        update();
    }
    double devicePerUnit() const { return zoom_ * 72.0 / kUnitsPerInch; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        try {
            paintPage(p, report_, page_, devicePerUnit());
        } catch (const engine::EngineError&) {
            // the page cannot be read back; printing and saving say so
        }
    }

private:
    PreparedReport& report_;
    int page_ = 0;
    double zoom_ = 1;
};

namespace {

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = platform::named<QPushButton>(parent, name, text);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

PreviewWindow::PreviewWindow(PreparedReport& report, Services services, QWidget* parent)
    : QDialog(parent), report_(report), services_(std::move(services))
{
    setObjectName(QStringLiteral("TFrmPrv"));
    platform::setHelpContext(this, app::help::kPreview);
    setModal(true);
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    first_ = button("BtnFirst", QStringLiteral("|<"), this);
    prior_ = button("BtnPrior", QStringLiteral("<"), this);
    next_ = button("BtnNext", QStringLiteral(">"), this);
    last_ = button("BtnLast", QStringLiteral(">|"), this);
    pageLabel_ = platform::named<QLabel>(this, "LblPage");
    auto* zoomIn = button("BtnZoomIn", QStringLiteral("+"), this);
    auto* zoomOut = button("BtnZoomOut", QStringLiteral("-"), this);
    auto* fit = button("BtnFit", kyo::tr(N_("&Fit")), this);
    auto* print = button("BtnPrint", kyo::tr(N_("&Print")), this);
    auto* pdf = button("BtnPdf", kyo::tr(N_("Save as P&DF")), this);
    auto* sheet = button("BtnExport", kyo::tr(N_("&Export to spreadsheet")), this);
    auto* close = button("BtnClose", kyo::tr(N_("Close")), this);
    for (QWidget* w : std::initializer_list<QWidget*> { first_, prior_, pageLabel_, next_, last_, zoomOut, zoomIn, fit })
        bar->addWidget(w);
    bar->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*> { print, pdf, sheet, close })
        bar->addWidget(w);
    layout->addLayout(bar);
    scroll_ = platform::named<QScrollArea>(this, "ScrPage");
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = platform::named<PageView>(scroll_, "PagView", report_);
    scroll_->setWidget(view_);
    layout->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(prior_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { showPage(report_.pageCount() - 1); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(1.25); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(0.8); });
    connect(fit, &QPushButton::clicked, this, &PreviewWindow::zoomToFit);
    connect(print, &QPushButton::clicked, this, [this] {
        if (services_.print)
            services_.print(report_);
    });
    connect(pdf, &QPushButton::clicked, this, &PreviewWindow::saveAsPdf);
    connect(sheet, &QPushButton::clicked, this, &PreviewWindow::exportSpreadsheet);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    showPage(0);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::showPage(int index)
{
    page_ = std::clamp(index, 0, std::max(0, report_.pageCount() - 1));
    view_->setPage(page_, zoom_);
    updateControls();
}

void PreviewWindow::zoomBy(double factor)
{
    zoom_ = std::clamp(zoom_ * factor, 0.1, 8.0);
    showPage(page_);
}

void PreviewWindow::zoomToFit()
{
    const QSize room = scroll_->maximumViewportSize() - QSize(4, 4);
    const QSizeF page = report_.pageSize() * (72.0 / kUnitsPerInch);
    zoom_ = std::max(0.1, std::min(room.width() / page.width(), room.height() / page.height()));
    showPage(page_);
}

void PreviewWindow::updateControls()
{
    const int count = report_.pageCount();
    pageLabel_->setText(kyo::tr(N_("Page ")) + QString::number(page_ + 1) + QStringLiteral(" / ") + QString::number(count));
    first_->setEnabled(page_ > 0);
    prior_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < count);
    last_->setEnabled(page_ + 1 < count);
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!fitted_) {
        // where the window system put it, it stands wholly on the screen
        platform::placeOnScreen(this, frameGeometry().topLeft());
        fitted_ = true;
        zoomToFit();
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        showPage(page_ - 1);
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(report_.pageCount() - 1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

std::optional<QString> PreviewWindow::askFile(platform::FileRequest request)
{
    if (services_.lastFolder && !services_.lastFolder->isEmpty())
        request.folder = *services_.lastFolder;
    const auto path = services_.dialogs.saveFile(request);
    if (path && services_.lastFolder)
        *services_.lastFolder = QFileInfo(*path).absolutePath();
    return path;
}

void PreviewWindow::saveAsPdf()
{
    platform::FileRequest request;
    request.title = kyo::tr(N_("Save as PDF"));
    request.fileName = report_.report().title + QStringLiteral(".pdf");
    request.defaultSuffix = QStringLiteral("pdf");
    request.filters = { { kyo::tr(N_("PDF files (*.pdf)")), { QStringLiteral("*.pdf") } } };
    const auto path = askFile(std::move(request));
    if (!path)
        return;
    exportAsJob(kyo::tr(N_("Save as PDF")), [this, file = *path](jobs::JobControl& control, QString& error) {
        return writePdf(report_, file, &error, [&control](int page, int pages) {
            control.report(pages > 0 ? double(page) / pages : -1, kyo::tr(N_("Writing page %1 of %2")).arg(page).arg(pages));
            control.checkStop(); // the file is written beside the target: a stop leaves none
        });
    });
}

void PreviewWindow::exportSpreadsheet()
{
    if (services_.exportSpreadsheet) {
        services_.exportSpreadsheet();
        return;
    }
    platform::FileRequest request;
    request.title = kyo::tr(N_("Export to spreadsheet"));
    request.fileName = report_.report().title + QStringLiteral(".xlsx");
    request.defaultSuffix = QStringLiteral("xlsx");
    request.filters = { { kyo::tr(N_("Excel workbooks (*.xlsx)")), { QStringLiteral("*.xlsx") } },
        { kyo::tr(N_("CSV files (*.csv)")), { QStringLiteral("*.csv") } } };
    const auto path = askFile(std::move(request));
    if (!path)
        return;
    const bool csv = path->endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    exportAsJob(kyo::tr(N_("Export to spreadsheet")), [this, csv, file = *path](jobs::JobControl&, QString& error) {
        return csv ? writeCsv(report_, file, &error) : writeXlsx(report_, file, &error);
    });
}

void PreviewWindow::exportAsJob(const QString& title, const std::function<bool(jobs::JobControl&, QString&)>& write)
{
    // written on a worker behind the progress window; the pages are read
    // from the prepared report, which the preview only reads too
    QString error;
    const jobs::Outcome outcome = services_.dialogs.jobRunner().run({ title, QStringLiteral("PrgExp"), 0, {}, false },
        [&](jobs::JobControl& control) {
            control.report(-1, title);
            if (!write(control, error))
                throw jobs::Failure(error);
        });
    if (outcome.failed())
        services_.dialogs.error(outcome.error);
}

} // namespace kyo::reportengine
