#include "app/Recoveries.h"

#include "backup/ProjectRestore.h"
#include "import/ImportRun.h"
#include "newproject/ProjectMaking.h"
#include "periods/PeriodMove.h"
#include "store/PendingOperation.h"
#include "vouchers/VoucherCancel.h"

namespace kyo::app {

void addEveryRecovery(store::PendingRecovery& recovery, const QDate& today)
{
    periods::addPeriodRecovery(recovery, today);
    vouchers::registerCancelRecovery(recovery);
    backup::addRestoreRecovery(recovery);
    newproject::registerNewProjectRecovery(recovery, today);
    import::registerImportRecovery(recovery);
}

} // namespace kyo::app
