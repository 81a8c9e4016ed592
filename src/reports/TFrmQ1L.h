#pragma once

#include "engine/Query.h"
#include "reportengine/Layout.h"

#include <QString>

namespace kyo::reports {

// The list layout of the listings: one table straight from one statement,
// A4 portrait. Positions are given in units of 1/96 inch (698 across the
// printable width) and kept in layout units. Bands, top to bottom:
//   QRCol  column header: QRLbl0 to QRLbl5, each with a bottom rule
//   QRGrp  group header: XprHd1 (framed, centred) and XprHd2
//   QRDet  detail: QRExpr0 to QRExpr5
//   QRBot  summary: a rule across the page, LblCmp
//   QRFot  page footer: LblDat (left), XprPag (right)
class TFrmQ1L {
public:
    static constexpr int kColumns = 6;
    // layout units per 1/96 inch
    static constexpr double kUnitsPer96 = 115.2 / 96.0;

    TFrmQ1L();
    TFrmQ1L(const TFrmQ1L&) = delete;
    TFrmQ1L& operator=(const TFrmQ1L&) = delete;

    reportengine::Report& report() { return report_; }
    // The statement the detail band reads.
    engine::Query& query() { return query_; }

    reportengine::Control& caption(int column); // QRLbl0 to QRLbl5
    reportengine::Control& column(int column);  // QRExpr0 to QRExpr5

    // The group band: printed when the expression's value changes, or never
    // when disabled.
    void setGroup(bool enabled, const QString& expression);

    // Applies a column string: the number of columns k, six 3-digit widths
    // in 1/96 inch, then k 3-letter field suffixes joined to the table
    // prefix. Columns from k on are hidden.
    void applyColumns(const QString& columnString, const QString& tablePrefix);

private:
    reportengine::Report report_;
    engine::Query query_ { QStringLiteral("QryQ1L") };
    bool groupEnabled_ = false;
};

} // namespace kyo::reports
