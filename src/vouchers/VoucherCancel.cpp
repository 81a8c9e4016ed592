#include "vouchers/VoucherCancel.h"

#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "store/ProjectFiles.h"
#include "store/PendingOperation.h"
#include "store/ProjectState.h"
#include "store/StoreHelpers.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherNumbering.h"

#include <QFileInfo>
#include <utility>

namespace kyo::vouchers
{

using namespace store::VoucherField;

namespace
{

const QString kKind = QStringLiteral("cancel");
// the steps, in the order they are done
const QString kReversalWritten = QStringLiteral("reversal");
const QString kMarked = QStringLiteral("mark");

QString text(const engine::Value& v)
{
    return v.toString();
}

// The reversing voucher of `number` carries it at characters 20 to 24 and
// "(" at 25 of its description.
bool isReversalOf(const QString& description, const QString& number)
{
    return store::PadRight(description, 25).mid(19, 6) == number + QLatin1Char('(');
}

void openTable(engine::Table& table, const QString& folder, const QString& file)
{
    table.setFolder(folder);
    table.setFileName(file);
    table.open();
}

} // namespace

QString cancelledDescription(const QString& description)
{
    return store::PadRight(description, 24) + QLatin1Char('^');
}

std::vector<engine::Value> cancellationFields(const std::vector<engine::Value>& cancelled, QDate workingDate, int user)
{
    std::vector<engine::Value> fields = cancelled;
    fields.resize(Count);
    const QString number = text(cancelled[VOUNUM]).trimmed();
    fields[VOUNUM] = engine::Value();
    fields[VOUDAT] = engine::Value(workingDate);
    fields[VOUDES] = engine::Value(store::PadRight(text(cancelled[VOUDES]), 19) + number + QLatin1Char('('));
    std::swap(fields[VOURFD], fields[VOURFC]);
    for (int n = 0; n < store::kSeriesCount; ++n)
        std::swap(fields[static_cast<size_t>(VOUA0D + 2 * n)], fields[static_cast<size_t>(VOUA0C + 2 * n)]);
    fields[VOUUSR] = engine::Value(static_cast<std::int64_t>(user));
    return fields;
}

CancelResult cancelVoucher(const CancelContext& context, TableChoice table, const QString& number)
{
    CancelResult result;
    const QString sourceFile = tableFileOf(table);
    engine::Table source(QStringLiteral("TblVou"));
    openTable(source, context.projectFolder, sourceFile);
    if (!source.locate(QStringLiteral("VOUNUM"), {engine::Value(number)}))
        return result;
    if (!source.lockCurrentRecord()) {
        result.outcome = CancelResult::Outcome::Busy;
        result.message = kyo::tr(N_("Another user is editing this voucher"));
        return result;
    }
    // read again under the lock: another copy may have cancelled or edited it
    std::vector<engine::Value> cancelled(Count);
    for (int i = 0; i < Count; ++i)
        cancelled[static_cast<size_t>(i)] = source.value(i);
    const VoucherState state = voucherStateOf(
        text(cancelled[VOUA0D]), text(cancelled[VOUA0C]), store::PadRight(text(cancelled[VOUDES]), 25));
    if (state != VoucherState::Plain) {
        result.outcome = CancelResult::Outcome::NotCancellable;
        result.message = voucherStatusText(state);
        return result;
    }

    engine::Table current(QStringLiteral("TblVou"));
    openTable(current, context.projectFolder, QStringLiteral("KyoVou.dbf"));
    const QString description = text(cancelled[VOUDES]);
    store::PendingOperation operation(context.projectFolder, kKind,
        {{QStringLiteral("table"), sourceFile}, {QStringLiteral("number"), number},
            {QStringLiteral("record"), QString::number(source.bookmark().position)},
            {QStringLiteral("description"), description},
            {QStringLiteral("from"), QString::number(current.file()->recordCount())}});

    // the reversing voucher is numbered under the append lock, as a saved voucher is
    const std::vector<engine::Value> fields = cancellationFields(cancelled, context.workingDate, context.user);
    current.append();
    for (int i = 1; i < Count; ++i)
        if (!fields[static_cast<size_t>(i)].isNull())
            current.setValue(i, fields[static_cast<size_t>(i)]);
    armNumbering(current, context.lastVoucherNumber, store::projectFile(context.projectFolder, store::ProjectFile::Archive));
    try {
        current.post();
    } catch (...) {
        disarmNumbering(current);
        current.cancel();
        throw;
    }
    disarmNumbering(current);
    current.file()->sync();
    result.cancellationNumber = text(current.value(VOUNUM)).trimmed();
    result.vouchersInPeriod = current.file()->recordCount();
    noteIssuedNumber(context.lastVoucherNumber, store::voucherNumberValue(result.cancellationNumber));
    operation.step(kReversalWritten);

    source.edit();
    source.setValue(VOUDES, engine::Value(cancelledDescription(description)));
    source.post();
    source.file()->sync();
    operation.step(kMarked);
    operation.commit();
    source.unlockRecord();
    result.outcome = CancelResult::Outcome::Done;
    return result;
}

QString recoverCancellation(const store::PendingRecord& record)
{
    const engine::Folder folder = engine::Folder::of(record.path);
    const QString number = record.facts.value(QStringLiteral("number"));
    const QString description = record.facts.value(QStringLiteral("description"));
    bool ok = false;
    const std::uint32_t recordNumber = record.facts.value(QStringLiteral("record")).toUInt(&ok);
    const std::uint32_t from = record.facts.value(QStringLiteral("from")).toUInt();
    if (!ok || number.isEmpty())
        throw engine::EngineError(QStringLiteral(N_("the intent file names no voucher")), record.path);

    auto source = engine::DbfFile::open(folder.file(record.facts.value(QStringLiteral("table"))));
    if (recordNumber >= source->recordCount())
        throw engine::EngineError(QStringLiteral(N_("the cancelled voucher's record is missing")), source->path());
    engine::StoredRecord cancelled(*source);
    if (cancelled.read(recordNumber).trimmed(VOUNUM) != number)
        throw engine::EngineError(
            QStringLiteral("record %1 is no longer voucher %2").arg(recordNumber).arg(number), source->path());

    // the reversing voucher, if its append got through, is among the records added since
    bool reversed = false;
    {
        // records beyond the header's count, left by an append a kill cut
        // short, never were part of the table: the next append overwrites them
        auto current = engine::DbfFile::open(store::projectFile(folder, store::ProjectFile::Vouchers));
        for (const engine::RecordView& r : engine::RecordScan(*current, from)) {
            reversed = isReversalOf(r.text(VOUDES), number);
            if (reversed)
                break;
        }
    }
    const QString wanted = reversed ? cancelledDescription(description) : description;
    if (store::PadRight(cancelled.text(VOUDES), 25) != store::PadRight(wanted, 25)) {
        cancelled.set(VOUDES, engine::Value(wanted));
        cancelled.write();
        source->sync();
    }
    return kyo::tr(N_("The cancellation of voucher ")) + number
        + (reversed ? kyo::tr(N_(" was completed.")) : kyo::tr(N_(" was undone.")));
}

void registerCancelRecovery(store::PendingRecovery& recovery)
{
    recovery.add(kKind, recoverCancellation);
}

} // namespace kyo::vouchers
