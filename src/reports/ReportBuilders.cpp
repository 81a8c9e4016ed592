#include "reports/ReportBuilders.h"

#include "reports/ReportRun.h"

namespace kyo::reports {

void registerReportBuilders(ReportRun& run)
{
    // Each report family adds its builder here, e.g.
    //   run.setBuilder(QLatin1Char('V'), [](ReportRun& r) { VoucherReport(r).build(); });
    (void)run;
}

} // namespace kyo::reports
