#pragma once

#include <QDate>
#include <QString>

namespace kyo::engine
{
class Table;
}

namespace kyo::currency
{

// The rate lookup as a walk over the currency cursor: filter on the code, go
// to the last row, step back while the row is dated later than the date.
// It costs a scan of the table per call; Currencies::CurRate gives the same
// answers from its index, and the tests and the benchmark hold the two
// against each other. The table must be closed; it is left closed without a
// filter.
double CurRateByWalk(engine::Table& table, const QString& code, QDate date, QDate startDate);

} // namespace kyo::currency
