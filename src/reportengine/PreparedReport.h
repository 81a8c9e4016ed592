#pragma once

#include "reportengine/Layout.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace kyo::reportengine {

// One thing printed on a page, with everything needed to draw it again.
struct PrintedItem {
    enum class Kind : unsigned char {
        Text,
        Line,
        // an expression over PageNumber and PageCount: drawn from the
        // control's expression as it stands when the page is drawn
        PageExpression,
        // a rectangle along rect's edges, penWidth thick
        Frame,
        // a vector drawing within rect; text holds its shapes (Drawing.h)
        Drawing
    };
    Kind kind = Kind::Text;
    HAlign alignment = HAlign::Left;
    bool wordWrap = false;
    bool elide = false;
    signed char decimals = -1; // a number cell's decimals in an export; -1 none
    unsigned short font = 0;   // index into PreparedReport::fonts()
    float penWidth = 1;
    QRectF rect;          // layout units from the printable area's top-left corner
    QString text;         // Text: the printed text; PageExpression: the control's name
    engine::Value value;  // an export cell's value (numbers and dates stay typed)
    int line = -1;        // export row; -1 when the item is in no exported band
    int column = -1;      // export column
};

struct PreparedPage {
    std::vector<PrintedItem> items;
};

// A column of a spreadsheet export: the control that fills it and the
// caption of its header label.
struct ExportColumn {
    QString control;
    QString caption;
    double left = 0; // where the column prints; columns export left to right
};

class PageStore;

// A report laid out on pages. Preparing runs every band's hooks once and
// keeps what each page prints, in a temporary file (PageStore.h), so the
// memory a report needs does not grow with its pages; drawing a page
// (PagePainter.h) reads it back from there, so pages are drawn on demand and
// in any order, and drawing keeps nothing. Copies share the pages. The report must outlive its prepared form: expressions of page
// header and footer bands (and any that use PageNumber or PageCount) are read
// from it and evaluated when a page is drawn, so they may use the page count
// and may be set after preparing.
class PreparedReport {
public:
    int pageCount() const;
    // The page's items, read back (std::out_of_range for a page it does not
    // have; an EngineError when the temporary file fails).
    PreparedPage page(int index) const;
    const std::vector<FontSpec>& fonts() const { return fonts_; }
    const std::vector<ExportColumn>& columns() const { return columns_; }
    int lineCount() const { return lineCount_; }
    // What each exported line is, by line number.
    LineKind lineKind(int line) const
    {
        return line >= 0 && std::size_t(line) < lineKinds_.size() ? LineKind(lineKinds_[std::size_t(line)]) : LineKind::Detail;
    }
    const Report& report() const { return *report_; }

    QSizeF pageSize() const { return pageSize_; }  // the paper, in layout units
    double margin() const { return margin_; }      // in layout units
    Orientation orientation() const { return orientation_; }

private:
    friend class Paginator;
    const Report* report_ = nullptr;
    std::shared_ptr<PageStore> pages_;
    std::vector<FontSpec> fonts_;
    std::vector<ExportColumn> columns_;
    int lineCount_ = 0;
    std::vector<unsigned char> lineKinds_;
    QSizeF pageSize_;
    double margin_ = 0;
    Orientation orientation_ = Orientation::Portrait;
};

// Lays the report out on pages over its dataset, from the first record to
// the last (the dataset's cursor is left at its end). An empty dataset, or
// none, still gives one page with the headers and the summary. An
// EngineError when the temporary folder cannot take the pages.
PreparedReport Prepare(Report& report);

} // namespace kyo::reportengine
