#include "store/VoucherSequence.h"

#include "app/Translation.h"
#include "engine/Table.h"
#include "platform/Dialogs.h"
#include "store/ProjectFiles.h"
#include "store/StoreHelpers.h"

namespace kyo::store
{

void CheckVoucherSequence(engine::Table& vouchers, const QString& projectFolder, const QString& suffix,
    ProjectState& state, platform::Dialogs& dialogs)
{
    vouchers.close();
    vouchers.setFilter({});
    vouchers.setFolder(projectFolder);
    vouchers.setFileName(QStringLiteral("KYO") + suffix + QStringLiteral(".dbf"));
    bool outOfSequence = false;
    try {
        vouchers.open();
        const int count = vouchers.recordCount();
        if (count > 0) {
            vouchers.first();
            const int firstNumber = voucherNumberValue(vouchers.field(u"VOUNUM").asString());
            vouchers.last();
            const int lastNumber = voucherNumberValue(vouchers.field(u"VOUNUM").asString());
            state.lastVoucherNumber = lastNumber;
            outOfSequence = firstNumber + count - lastNumber != 1;
        }
    } catch (...) {
        vouchers.close();
        vouchers.setFileName(projectFileName(ProjectFile::Vouchers));
        throw;
    }
    vouchers.close();
    vouchers.setFileName(projectFileName(ProjectFile::Vouchers));
    if (outOfSequence)
        dialogs.warning(kyo::tr("Error in KYOVOU: Voucher numbers out of sequence!"));
}

} // namespace kyo::store
