#pragma once

namespace kyo::reports {

class ReportRun;

// The cheques report (family Q): the movements of one series-0 account of
// the period, signed (money in positive, money out negative) and grouped by
// reference; an outgoing payment is grouped by its credit reference, the
// cheque number. Each printed reference shows its total and, with details,
// its vouchers; positions 5 and 6 of the definition choose references whose
// total is zero or not zero (6 also prints the grand total), 7 the details,
// 39 to 44 the account (the first entry of the tag list). Printed on the
// flat layout, whose settings are as before once the run ends.
void buildChequesReport(ReportRun& run);

} // namespace kyo::reports
