#pragma once

#include "engine/Table.h"
#include "reportengine/Layout.h"
#include "reportengine/PreparedReport.h"

#include <QString>
#include <array>

namespace kyo::reports {

// How a crosstab of n columns (the "Total" column included) goes across
// portrait pages for a currency of 0 or 2 decimals: the number of vertical
// slices, the columns of one slice, the font size, the pitch of a column
// and the width of the code column (layout units).
struct CrosstabGeometry {
    int slices = 1;
    int perSlice = 0;
    int fontSize = 9;
    int pitch = 0;
    int codeWidth = 0;
};
CrosstabGeometry crosstabGeometry(int columns, int decimals);

// The crosstab layout over a table of the KyoTab layout (ACOD, AMT0 to
// AMT7, SLICE). Bands, top to bottom:
//   QRBPgH  page header: LblPrj, LblRep, LblFos, LblDat
//   QRBCol  column header between two rules: QRLbCdC, QRLbl0 to QRLbl7
//   QRBDet  detail: QRExprA (ACOD), QRExpr1 to QRExpr8 (AMT0 to AMT7)
//   QRBPgF  page footer: LblPag, LblPgH (slice), LblPgV (page in slice), LblCmp
// A line whose ACOD is "{{" starts a slice: it is not printed, its texts
// become the column headings, and every slice after the first starts on a
// new page. The page header prints on the first page of each slice.
class TFrmQ1C {
public:
    static constexpr int kTextColumns = 8;
    static constexpr const char* kSliceMarker = "{{";

    TFrmQ1C();
    TFrmQ1C(const TFrmQ1C&) = delete;
    TFrmQ1C& operator=(const TFrmQ1C&) = delete;

    reportengine::Report& report() { return report_; }
    engine::Table& table() { return table_; }

    // Places the code column and the text columns (those beyond the slice's
    // width get width 0) and gives the column header the font size.
    void setGeometry(const CrosstabGeometry& g);

    // Lays the report out from the first line of its table on, with the
    // slice and page counters starting afresh.
    reportengine::PreparedReport prepare();

    // While a prepared report of this layout is shown or printed.
    bool busy = false;

private:
    void beforePageHeader(bool& print);
    void beforeColumnHeader(reportengine::Band& band);
    void beforeDetail(bool& print);
    void readCaptions();

    reportengine::Report report_;
    engine::Table table_ { QStringLiteral("TblQ1C") };
    int slice_ = 0;
    int pageInSlice_ = 0;
    bool headings_ = true;
    bool firstSlice_ = false;
    std::array<QString, kTextColumns> captions_;
};

} // namespace kyo::reports
