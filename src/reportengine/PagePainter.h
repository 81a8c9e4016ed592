#pragma once

#include "reportengine/PreparedReport.h"

#include <QString>
#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace kyo::reportengine {

// Draws one prepared page: the paper's top-left corner at the painter's
// origin, devicePerUnit device pixels for each layout unit. Draws nothing
// outside the page and keeps nothing once it returns.
void paintPage(QPainter& painter, const PreparedReport& report, int pageIndex, double devicePerUnit);

// The layouts are laid out on A4: on paper narrower than that (Letter in
// landscape) a page is drawn at this scale so that it fits; 1 otherwise.
double contentScale(const PreparedReport& report);

// The text a page-number expression prints on a page.
QString pageExpressionText(const PreparedReport& report, const PrintedItem& item, int pageIndex);

// Told after each page drawn: the page and the number of pages.
using PageProgress = std::function<void(int page, int pages)>;

// Draws pages first to last (1-based, 0 for the last page) on a paged
// device (a printer or a PDF writer) whose page layout the caller has set up
// with no margins. False when the device cannot be painted on.
bool paintPages(QPagedPaintDevice& device, const PreparedReport& report, int firstPage = 1, int lastPage = 0,
    const PageProgress& progress = {});

// Writes the report as a PDF file: written beside the target and renamed
// into place, so a failure leaves no file (and any older file untouched).
// The message of a failure in error.
bool writePdf(const PreparedReport& report, const QString& path, QString* error = nullptr,
    const PageProgress& progress = {});

} // namespace kyo::reportengine
