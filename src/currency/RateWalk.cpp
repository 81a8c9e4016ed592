#include "currency/RateWalk.h"

#include "currency/Currencies.h"
#include "engine/Table.h"
#include "store/TableLayouts.h"

namespace kyo::currency
{

double CurRateByWalk(engine::Table& table, const QString& code, QDate date, QDate startDate)
{
    using namespace store::CurrencyField;
    if (date < startDate)
        date = startDate;
    table.setFilter(currencyFilter(code));
    double rate = 1.0;
    try {
        table.open();
        for (table.last(); !table.bof(); table.prior()) {
            if (!(table.value(CURDAT).toDate() > date)) {
                rate = table.value(CURRAT).toDouble();
                break;
            }
        }
    } catch (...) {
        table.close();
        table.setFilter({});
        throw;
    }
    table.close();
    table.setFilter({});
    return rate;
}

} // namespace kyo::currency
