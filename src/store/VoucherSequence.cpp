#include "store/VoucherSequence.h"

#include "engine/Table.h"
#include "store/ProjectFiles.h"
#include "store/StoreHelpers.h"

namespace kyo::store
{

bool CheckVoucherSequence(engine::Table& vouchers, const QString& projectFolder, const QString& suffix,
    ProjectState& state)
{
    vouchers.close();
    vouchers.setFilter({});
    vouchers.setFolder(projectFolder);
    vouchers.setFileName(QStringLiteral("KYO") + suffix + QStringLiteral(".dbf"));
    bool outOfSequence = false;
    try {
        vouchers.open();
        // Vouchers are never deleted (a cancellation writes a reversing
        // voucher), so the records between the first and the last live one
        // are the vouchers: counting them from the record numbers reads the
        // first and last records only, and keeps the check as fast for a
        // million archived vouchers as for a hundred.
        if (!vouchers.isEmpty()) {
            vouchers.first();
            const int firstNumber = voucherNumberValue(vouchers.field(u"VOUNUM").asString());
            const auto firstRecord = vouchers.bookmark().position;
            vouchers.last();
            const int lastNumber = voucherNumberValue(vouchers.field(u"VOUNUM").asString());
            const int count = static_cast<int>(vouchers.bookmark().position - firstRecord + 1);
            state.lastVoucherNumber = lastNumber;
            // numbers count modulo 100000, so 99999 is followed by 00000;
            // the archive holds many periods, the current table one, and a
            // period has no more vouchers than numbers
            constexpr int kNumbers = 100000;
            const int step = ((firstNumber + count - lastNumber - 1) % kNumbers + kNumbers) % kNumbers;
            const bool current = suffix.compare(QLatin1String("Vou"), Qt::CaseInsensitive) == 0;
            outOfSequence = step != 0 || (current && count > kNumbers);
        }
    } catch (...) {
        vouchers.close();
        vouchers.setFileName(projectFileName(ProjectFile::Vouchers));
        throw;
    }
    vouchers.close();
    vouchers.setFileName(projectFileName(ProjectFile::Vouchers));
    return !outOfSequence;
}

} // namespace kyo::store
