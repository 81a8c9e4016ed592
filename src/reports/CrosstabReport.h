#pragma once

namespace kyo::reports {

class ReportRun;
class TFrmQ1C;

// The crosstab report (family C): the vouchers of the period totalled over
// a grid whose rows are the accounts of the vertical series and whose
// columns those of the horizontal series, both of one type (income or
// expense) and each rolled up to its deepest level, with a "Total" column
// and row. A voucher counts on its credit accounts and, with the other
// sign, on its debit accounts: in an income crosstab credits count
// negative, in an expense crosstab debits do. Columns that do not fit across a page go into slices of their
// own. Printed on the crosstab layout; the accounts cursor TblAc1 is bound
// to the project's accounts again when the run ends.
void buildCrosstabReport(ReportRun& run, TFrmQ1C& layout);

} // namespace kyo::reports
