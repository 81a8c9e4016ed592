#include "reports/ReportBuilders.h"

#include "reports/ReportRun.h"
#include "reports/VoucherReport.h"

namespace kyo::reports {

void registerReportBuilders(ReportRun& run)
{
    // Each report family adds its builder here.
    run.setBuilder(QLatin1Char('V'), [](ReportRun& r) { buildVoucherReport(r); });
}

} // namespace kyo::reports
