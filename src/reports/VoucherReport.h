#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace kyo::reports {

class ReportRun;

// A field of the flat row layout as the field dictionary describes it.
struct VoucherFieldInfo {
    int length = 0;       // print width in characters
    QString caption;      // column caption
    QString shortCaption; // caption of the index line
};

// Where the chosen fields of a vouchers report print: the page, the scale in
// layout units per character, the font size and the columns.
struct VoucherPagePlan {
    struct Column {
        int field = 0;    // 0 to 24
        double left = 0;  // layout units
        double width = 0; // layout units
        QString caption;
    };
    int totalWidth = 0;      // characters of the chosen fields that have a dictionary row
    bool tooWide = false;    // above 180 characters: not printable
    bool landscape = false;  // above 130 characters
    double pageWidth = 837;  // 837 portrait, 1232 landscape
    float unlimitedScale = 0; // page width / total x 1.15
    float scale = 0;          // the same, at most 15
    int fontSize = 8;         // from the unlimited scale, at most 11
    bool amount = false;      // the amount field is chosen
    // Character positions of the amount, currency and label columns (-1:
    // not chosen). label is where headings and subtotal labels start.
    int amountAt = -1;
    int currencyAt = -1;
    int labelAt = -1;
    std::vector<Column> columns;
};

// Plans the columns of the field letters ("a" to "y", in the order chosen);
// dictionary gives the description of a field number, or nullptr for a
// field without a dictionary row (it gets no column and adds no width).
VoucherPagePlan planVoucherPage(const QString& fieldLetters,
    const std::function<const VoucherFieldInfo*(int field)>& dictionary);

// The builder of the vouchers report (family V): the period's vouchers on
// the flat layout, in the chosen columns, filtered, sorted on up to two
// fields with headings and subtotals per currency, and totals per currency.
void buildVoucherReport(ReportRun& run);

} // namespace kyo::reports
