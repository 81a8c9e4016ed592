#pragma once

#include "engine/Value.h"

#include <QSizeF>
#include <QString>
#include <functional>
#include <deque>
#include <vector>

namespace kyo::engine {
class Dataset;
}

namespace kyo::reportengine {

// Positions and sizes of a layout are in layout units of 1/115.2 inch,
// measured from the top-left corner of the printable area (inside the
// margins). A4 with 12.7 mm margins leaves 837 units of width in portrait
// and 1232 in landscape.
inline constexpr double kUnitsPerInch = 115.2;
inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kUnitsPerPoint = kUnitsPerInch / 72.0;

enum class Orientation { Portrait, Landscape };
enum class HAlign { Left, Center, Right };

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class ControlKind {
    Label,      // prints its caption
    DataField,  // prints a field of the bound dataset's current record, through its mask
    Expression, // prints an expression over the current record (and PageNumber, PageCount)
    Line,       // a horizontal line across its width, penWidth thick (in points)
    Drawing     // prints its caption as a vector drawing within its rectangle (Drawing.h)
};

struct Control {
    QString name;
    ControlKind kind = ControlKind::Label;
    double left = 0;
    double top = 0;
    double width = 0;  // a control of width 0 is not printed
    double height = 14;
    HAlign alignment = HAlign::Left;
    FontSpec font;
    bool visible = true;
    bool wordWrap = false; // a text that needs it breaks into lines within the height
    bool elide = false;    // a text too wide for the control ends in an ellipsis within it
    QString caption;    // Label
    QString field;      // DataField: the field's name in the bound dataset
    QString mask;       // DataField, Expression: display mask for numbers (see DisplayMask.h)
    QString dateFormat = QStringLiteral("dd.MM.yyyy"); // DataField, Expression: how dates print
    QString expression; // Expression
    double penWidth = 1; // Line; and the bottom rule
    bool bottomRule = false; // a line along the control's bottom edge
    bool frame = false;      // a rectangle around the control, penWidth thick
    // In a spreadsheet export: the label whose caption heads this control's
    // column (empty: the control's own name heads it).
    QString headerLabel;
    // The caption of the control's column in a spreadsheet export when it
    // has no header label (a group heading's text, say).
    QString exportCaption;
    // A text field that holds amounts in the machine form of amountText()
    // ("-1696.95", as many decimals as print): such a text prints through the
    // mask (empty: grouped, with the decimals the text has) and goes out to a
    // spreadsheet as the number itself. Any other text prints as it stands.
    // Builders that print amounts through text fields set it.
    bool exportsNumber = false;
};

// What a line of a spreadsheet export is: the first column of the export
// says it, so a filter on detail lines gives the report's lines.
enum class LineKind : unsigned char { Heading, Detail, Subtotal, Total };

enum class BandKind { PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class Report;

// A horizontal strip of a layout, printed once per page (page and column
// headers, page footer), once per record (detail), once per change of its
// group expression (group header and footer) or once at the end (summary).
struct Band {
    QString name;
    BandKind kind = BandKind::Detail;
    double height = 16;
    std::vector<Control> controls;
    QString groupExpression; // GroupHeader, GroupFooter: a new group starts when its value changes
    bool forceNewPage = false; // every print of this band starts a new page (not the first band of a page)
    // A heading that must not stand alone at the foot of a page: when the
    // first detail band would not fit below it, it starts the next page.
    bool keepWithNext = false;
    // Spreadsheet export: every print of this band is a row. Detail and
    // group bands by default.
    bool exported = true;
    // Before the band prints: may change any control of the report, or set
    // print to false to leave this print of the band out.
    std::function<void(Band& band, bool& print)> beforePrint;
    // After the band has printed.
    std::function<void(Band& band)> afterPrint;

    Control* find(const QString& controlName);
    Control& control(const QString& controlName); // std::out_of_range when there is none
    Control& add(Control c);
};

// A banded layout over a dataset (bands keep their address as more are
// added). The layout is plain data: a builder sets
// captions, positions, fonts and hooks and binds a dataset; Prepare (see
// PreparedReport.h) lays it out on pages.
class Report {
public:
    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;
    QString title; // the document title of a PDF or print job
    Orientation orientation = Orientation::Portrait;
    double marginMillimetres = 12.7;
    QSizeF paperMillimetres { 210, 297 }; // A4, portrait
    // Preparing takes the paper from the printer set-up, or the language's
    // usual paper (core/PaperSize.h); false keeps paperMillimetres.
    bool paperFromSetup = true;

    Band& addBand(const QString& bandName, BandKind kind, double height);
    Band* band(const QString& bandName);
    Control* find(const QString& controlName);
    Control& control(const QString& controlName); // std::out_of_range when there is none
    std::deque<Band>& bands() { return bands_; }
    const std::deque<Band>& bands() const { return bands_; }

    // The dataset the data fields read; the report does not own it. Null
    // prints no detail band.
    void setDataset(engine::Dataset* dataset) { dataset_ = dataset; }
    engine::Dataset* dataset() const { return dataset_; }

    // The paper and the printable area in layout units for the orientation.
    QSizeF pageSize() const;
    double usableWidth() const;
    double usableHeight() const;

    // While preparing: the page being filled (1-based), and a request that
    // the next band starts on a new page (hooks call it).
    int pageNumber() const { return pageNumber_; }
    void newPage() { newPageRequested_ = true; }
    // While preparing: what the band about to print is in an export (a hook
    // of a layout whose detail band prints every kind of line calls it). By
    // default a group header is a heading, a detail band a detail, a group
    // footer a subtotal and the summary a total.
    void setLineKind(LineKind kind) { lineKind_ = kind; lineKindSet_ = true; }

    // What an export says above its table and in its file's properties.
    struct ExportInfo {
        QString project;
        QString period;
        QString currency;
        QString printDate;
    } exportInfo;

private:
    friend class Paginator;
    std::deque<Band> bands_;
    engine::Dataset* dataset_ = nullptr;
    int pageNumber_ = 0;
    bool newPageRequested_ = false;
    LineKind lineKind_ = LineKind::Detail;
    bool lineKindSet_ = false;
};

} // namespace kyo::reportengine
