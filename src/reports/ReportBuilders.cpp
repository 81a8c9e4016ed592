#include "reports/ReportBuilders.h"

#include "reports/BooksReport.h"
#include "reports/ChequesReport.h"
#include "reports/CrosstabReport.h"
#include "reports/ReportRun.h"
#include "reports/SummaryReport.h"
#include "reports/TFrmQ1C.h"
#include "reports/TFrmQ1S.h"
#include "reports/VoucherReport.h"

#include <memory>

namespace kyo::reports {

ReportBuilders reportBuilders()
{
    // Each report family adds its builder here.
    ReportBuilders builders;
    builders[QLatin1Char('V')] = [](ReportRun& r) { buildVoucherReport(r); };
    builders[QLatin1Char('Q')] = [](ReportRun& r) { buildChequesReport(r); };
    // the crosstab layout lives as long as the run that uses it
    auto crosstab = std::make_shared<TFrmQ1C>();
    builders[QLatin1Char('C')] = [crosstab](ReportRun& r) { buildCrosstabReport(r, *crosstab); };
    builders[QLatin1Char('B')] = [](ReportRun& r) { buildBooksReport(r); };
    // the summary layout lives as long as the run that uses it
    auto summary = std::make_shared<TFrmQ1S>();
    for (QChar family : { QLatin1Char('S'), QLatin1Char('A'), QLatin1Char('L'), QLatin1Char('O'), QLatin1Char('E') })
        builders[family] = [summary](ReportRun& r) { buildSummaryReport(r, *summary); };
    return builders;
}

} // namespace kyo::reports
