#pragma once

#include "engine/Table.h"
#include "reportengine/Layout.h"

#include <QString>

namespace kyo::reports {

// The summary layout of the summary, analytical, balances, operational and
// special reports: A4 portrait over a table of the KyoSum layout (AccCod,
// AcTyp, AcTag, AcDes, AcCur, AcPer, AcBal, AcBud). Bands:
//   QRBPgH  page header: LblPrj LblFos LblDat XprPag / LblRep LblSer LblPer /
//           LblPre LblTyp LblCuA / the captions Lb01, Lb02, Lb04 to Lb11 and the rule QLinH
//   QRBDet  detail: Ct01 AccCod, Ct02 AcDes, Ct03 AcCur, Ct04 AcPer, Ct05 AcBal,
//           Ct06 AcPer + AcBal, Ct07 AcBud, Ct08 AcBud - AcPer - AcBal,
//           Ct09 to Ct11 percentage expressions; the rule QLin01
//   QRSum   summary: a rule and LblCmp
// A line whose AccCod begins with "{*" is a marker line: "{*Des" prints the
// description alone, "{*Lin" the rule alone, "{*Emp" nothing.
class TFrmQ1S {
public:
    static constexpr int kColumns = 11;

    TFrmQ1S();
    TFrmQ1S(const TFrmQ1S&) = delete;
    TFrmQ1S& operator=(const TFrmQ1S&) = delete;

    reportengine::Report& report() { return report_; }
    engine::Table& table() { return table_; }

    // Ct01..Ct11 and Lb01..Lb11 (n from 1 to 11); Lb03 never prints, it
    // names the currency column of a spreadsheet.
    reportengine::Control& data(int n);
    reportengine::Control* caption(int n);

    // A column string of 46 digits: characters 1-2 the detail font size, then
    // for column n four digits at characters 4n-1 to 4n+2, left / 10 and
    // width / 10. Applies to Ct<n> and Lb<n>; a width of 0 hides the column.
    // False (and nothing changed) for a text that is not such a string.
    bool applyColumnString(const QString& columns);

    // Before the lines are laid out: in an export, the lines after the
    // first rule ({*Lin) are the totals, a description line ({*Des) is a
    // heading, every other line a detail.
    void startLines() { afterRule_ = false; }

    // True while a prepared report of this layout is out in a preview; a run
    // that starts then says "Report still busy".
    bool busy() const { return busy_ > 0; }
    struct BusyScope {
        explicit BusyScope(TFrmQ1S& l) : layout(l) { ++layout.busy_; }
        ~BusyScope() { --layout.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        TFrmQ1S& layout;
    };

private:
    void buildPageHeader();
    void buildDetail();
    void buildSummary();
    void beforeDetail(bool& print);
    void afterDetail();

    reportengine::Report report_;
    engine::Table table_ { QStringLiteral("TblQ1S") };
    int busy_ = 0;
    int markerField_ = -1;
    bool afterRule_ = false;
    std::vector<reportengine::Control*> detail_; // Ct01..Ct11, then QLin01
};

} // namespace kyo::reports
