#include "reports/ReportBuilders.h"

#include "reports/ChequesReport.h"
#include "reports/ReportRun.h"
#include "reports/VoucherReport.h"

namespace kyo::reports {

void registerReportBuilders(ReportRun& run)
{
    // Each report family adds its builder here.
    run.setBuilder(QLatin1Char('V'), [](ReportRun& r) { buildVoucherReport(r); });
    run.setBuilder(QLatin1Char('Q'), [](ReportRun& r) { ChequesReport(r); });
}

} // namespace kyo::reports
