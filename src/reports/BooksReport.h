#pragma once

#include <QString>

namespace kyo::reports {

class ReportRun;

// The three book variants (position 9 of the definition).
enum class BookVariant { Standard = 0, Extended1 = 1, Extended2 = 2 };

// The column strings of the flat layout for a variant: two-digit column
// numbers and three-digit widths in the same order (8 units of space follow
// column 12). hiddenSeries marks the series whose contra column of Extended
// 1 gets width 0; lineNumbers puts column 23 in front.
struct BookColumns {
    QString numbers;
    QString widths;
    int totalWidth = 0; // the widths and the 8 extra units
};
BookColumns bookColumns(BookVariant variant, bool lineNumbers, const bool (&hiddenSeries)[5]);

// The builder of the books report (family B): for every selected account of
// one series, its opening balance, the period's vouchers that book on it
// (or on its sub accounts) with their contra accounts, the balance carried
// forward, the totals and the net change per currency.
void buildBooksReport(ReportRun& run);

} // namespace kyo::reports
