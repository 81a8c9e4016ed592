#pragma once

#include "engine/Table.h"
#include "reportengine/Layout.h"

#include <QString>
#include <vector>

namespace kyo::reports {

// The flat layout: 25 columns over a table of the KyoV1u layout, used by the
// vouchers, books and cheques reports. Bands, top to bottom:
//   QRBPgH  page header: LblPrj LblFos LblDat XprPag / LblRep LblCur LblPer / LblFlt
//   QRBCol  column header: Lbl00 to Lbl24, each with a bottom rule
//   QRBDet  detail: Txt00 to Txt24 bound to fields 0 to 24, and the line QLin01
//   QRLast  summary: LblCmp
// Columns are placed on the header labels; before each detail line prints,
// the data fields take their left and width from the labels, and the line
// marker in field 16 (see applyLineMarker) reshapes the line and says what
// it is in an export: {B, {N and {H a heading, {n a subtotal ("{nLLLLWWWWT"
// a total), {S a subtotal, {T a total, any other line a detail.
class TFrmQ1V {
public:
    static constexpr int kColumns = 25;
    static constexpr int kMarkerField = 16;
    // Layout units a column's caption keeps clear of the next column.
    static constexpr double kCaptionGap = 6;
    // Layout units between one column's texts and the next column's.
    static constexpr double kColumnGap = 6;

    TFrmQ1V();
    TFrmQ1V(const TFrmQ1V&) = delete;
    TFrmQ1V& operator=(const TFrmQ1V&) = delete;

    reportengine::Report& report() { return report_; }
    // The table the detail band reads (the builders bind it to their scratch
    // table); closed when the run ends.
    engine::Table& table() { return table_; }

    // The family of the run (Txt12 is right-aligned for books).
    void setFamily(QChar family) { family_ = family; }

    reportengine::Control& header(int column);
    reportengine::Control& data(int column);

    // Every header label to width 0 (no column prints).
    void hideAllColumns();
    // Columns from two digit strings: 2-digit column numbers and 3-digit
    // widths in the same order, laid out left to right from 0. extraAfter
    // adds space after one column (-1: none).
    void placeColumns(const QString& numbers, const QString& widths, int extraAfterColumn = -1, double extra = 0);

    // One column from left, width layout units wide: its figures use the
    // whole width, its caption keeps kCaptionGap clear of the neighbour on
    // the side it does not align to, so a caption too long for its column
    // is cut with an ellipsis, never run into the next one.
    void placeColumn(int column, double left, double width);

    // The field names of the layout, in column order.
    static const QStringList& fieldNames();

private:
    void beforeDetail(reportengine::Band& band, bool& print);
    void afterDetail(reportengine::Band& band);
    void applyLineMarker(const QString& marker);
    void setLineKind(const QString& marker);

    reportengine::Report report_;
    // the columns' controls, found once: every detail line reads all of them
    std::vector<reportengine::Control*> headers_, data_;
    reportengine::Control* line_ = nullptr;
    engine::Table table_ { QStringLiteral("TblQ1V") };
    QChar family_;
    // per column, the width its figures take when placeColumn set it (-1: the caption's)
    std::vector<double> figureWidth_;
    std::vector<double> figureLeft_;
};

} // namespace kyo::reports
