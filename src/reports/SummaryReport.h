#pragma once

#include <QString>

namespace kyo::definition {
struct ReportDefinition;
}

namespace kyo::reports {

class ReportRun;
class TFrmQ1S;

// The builder of the summary (S), analytical (A), balances (L), operational
// (O) and special (E) reports. It copies the selected accounts into
// Nix1.dbf, runs the balance calculation twice on that copy (the balance
// before From, then the movement from From to Until), drops empty accounts
// on request, rolls the accounts up to the chosen level, sums them per
// account, writes one line per printed row into a copy of KyoSum and hands
// the layout to the output. A cancelled calculation ends the run with
// nothing shown; no project table changes (tagging aside).
void buildSummaryReport(ReportRun& run, TFrmQ1S& layout);

// The account condition of the selection statement for a definition, as the
// builder runs it (without the tag or filter part).
QString summaryAccountCondition(const definition::ReportDefinition& definition);

// The column string of a family and whether it shows budget columns.
QString summaryColumnString(QChar family, bool budgetColumns);

} // namespace kyo::reports
