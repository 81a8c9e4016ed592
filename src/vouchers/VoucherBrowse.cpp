#include "vouchers/VoucherBrowse.h"
#include "core/HelpContexts.h"
#include "vouchers/VoucherNumbering.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/FieldDef.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/StoreHelpers.h"
#include "store/TDM1.h"
#include "core/Dialogs.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherCancel.h"
#include "vouchers/VoucherPrinting.h"

namespace kyo::vouchers
{

using namespace store::VoucherField;

QString tableFileOf(TableChoice choice)
{
    return choice == TableChoice::Archive ? QStringLiteral("KyoVob.dbf") : QStringLiteral("KyoVou.dbf");
}

VoucherState voucherStateOf(const QString& mainDebit, const QString& mainCredit, const QString& description)
{
    VoucherState state = VoucherState::Plain;
    const QLatin1String noAccount(store::kNoAccount);
    if (mainDebit.trimmed() == noAccount || mainCredit.trimmed() == noAccount)
        state = VoucherState::Imported;
    const QChar marker = description.size() >= 25 ? description.at(24) : QChar();
    if (marker == QLatin1Char('^'))
        state = VoucherState::Cancelled;
    if (marker == QLatin1Char('('))
        state = VoucherState::Cancellation;
    return state;
}

QString voucherStatusText(VoucherState state)
{
    switch (state) {
    case VoucherState::Imported:
        return kyo::tr(N_("This is an imported voucher"));
    case VoucherState::Cancelled:
        return kyo::tr(N_("This voucher has been cancelled"));
    case VoucherState::Cancellation:
        return kyo::tr(N_("This is a cancellation voucher"));
    case VoucherState::Plain:
        break;
    }
    return {};
}

BrowseButtons browseButtons(TableChoice table, bool projectClosed, int userLevel, VoucherState state, int count)
{
    BrowseButtons b;
    const bool plain = state == VoucherState::Plain;
    b.editAllowed = table == TableChoice::Current && !projectClosed && userLevel >= 3 && plain;
    b.findEnabled = count > 0;
    b.editEnabled = count > 0;
    b.deleteEnabled = !projectClosed && userLevel >= 4 && plain && count > 0;
    return b;
}

QString rangeText(const QString& firstNumber, const QString& lastNumber)
{
    return QStringLiteral("  [") + firstNumber + QStringLiteral(" - ") + lastNumber + QLatin1Char(']');
}

QString browseStatusLine(int count, bool filtered, const QString& range)
{
    QString line = kyo::tr(N_("This period has %d vouchers")).replace(QStringLiteral("%d"), QString::number(count));
    if (filtered)
        line += QStringLiteral(" <") + kyo::tr(N_("Filter")) + QLatin1Char('>');
    return line + range;
}

QString findFieldOfInput(const QString& inputName)
{
    if (!inputName.startsWith(QLatin1Char('F')))
        return {};
    return QStringLiteral("VOU") + inputName.mid(2, 6).toUpper();
}

std::optional<engine::Value> findValue(
    const engine::FieldDef& field, const QString& typed, QDate today, const QString& shortDateFormat)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (field.name.compare(QLatin1String("VOUNUM"), Qt::CaseInsensitive) == 0)
        return engine::Value(QString::number(text.toInt() + 100000).mid(1, 5));
    switch (field.type) {
    case 'D': {
        QDate date = app::parseShortDate(text, shortDateFormat, today);
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid())
            return std::nullopt;
        return engine::Value(date);
    }
    case 'N':
    case 'F':
        if (field.decimals > 0)
            return engine::Value(text.toDouble());
        return engine::Value(static_cast<std::int64_t>(text.toLongLong()));
    case 'L':
        return engine::Value(text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)
            || text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive));
    default:
        return engine::Value(text.left(field.length));
    }
}

VoucherBrowse::VoucherBrowse(app::AppState& app, store::TDM1& dm, store::ProjectSession& session,
    platform::Dialogs& dialogs, VoucherPrinting& printing)
    : app_(app)
    , dm_(dm)
    , session_(session)
    , dialogs_(dialogs)
    , printing_(printing)
{
}

void VoucherBrowse::reset(TableChoice table)
{
    table_ = table;
    filter_.clear();
    sortField_ = QStringLiteral("VOUNUM");
    findColumn_ = 0;
    voucherInHand_ = QStringLiteral("0");
    message_.clear();
}

engine::Query& VoucherBrowse::query() const
{
    return dm_.QryVou;
}

int VoucherBrowse::count() const
{
    return query().isOpen() ? query().recordCount() : 0;
}

void VoucherBrowse::takeCurrent()
{
    const QString number = currentNumber();
    if (!number.isEmpty())
        voucherInHand_ = number;
}

QString VoucherBrowse::currentNumber() const
{
    engine::Query& q = query();
    if (!q.isOpen() || q.isEmpty())
        return {};
    return q.value(VOUNUM).toString().trimmed();
}

QString VoucherBrowse::statement(bool tableView) const
{
    QString sql = QStringLiteral("SELECT * FROM ") + tableFileOf(table_);
    // the brackets keep a condition joined by OR from reaching past the filter
    if (!filter_.isEmpty())
        sql += QStringLiteral(" WHERE (") + filter_ + QStringLiteral("\n)");
    // the stored order is the numbering order, across the step from 99999
    // to 00000 and across the periods of the archive: sorting on the number
    // keeps it
    if (tableView && sortField_.compare(QLatin1String("VOUNUM"), Qt::CaseInsensitive) != 0)
        sql += QStringLiteral(" ORDER BY ") + sortField_;
    return sql;
}

void VoucherBrowse::setup(bool tableView)
{
    engine::Query& q = query();
    q.close();
    q.setFolder(app_.projectFolder);
    q.setSql(statement(tableView));
    q.open();
    range_ = rangeOfResult();
    if (voucherInHand_ != QStringLiteral("0") && !q.isEmpty()
        && !q.locate(QStringLiteral("VOUNUM"), {engine::Value(voucherInHand_)})) {
        // another copy changed the table since: the first voucher stands in
        message_ = kyo::tr(N_("Voucher ")) + voucherInHand_ + kyo::tr(N_(" can no longer be found"));
        q.first();
    }
}

QString VoucherBrowse::rangeOfResult() const
{
    engine::Query& q = query();
    if (q.isEmpty())
        return {};
    // the first and the last voucher in numbering order, which is the stored
    // order: the rows of the lowest and highest record, however sorted
    std::int64_t low = -1;
    std::int64_t high = -1;
    std::int64_t lowRecord = 0;
    std::int64_t highRecord = 0;
    const std::int64_t rows = q.positionCount();
    for (std::int64_t p = 0; p < rows; ++p) {
        const std::int64_t record = q.sourceRecordAt(p);
        if (record < 0)
            continue;
        if (low < 0 || record < lowRecord) {
            low = p;
            lowRecord = record;
        }
        if (high < 0 || record > highRecord) {
            high = p;
            highRecord = record;
        }
    }
    engine::DbfFile* file = q.sourceFile();
    if (low < 0 || !file) {
        q.last();
        const QString last = q.value(VOUNUM).toString().trimmed();
        q.first();
        return vouchers::rangeText(q.value(VOUNUM).toString().trimmed(), last);
    }
    engine::StoredRecord record(*file);
    auto numberOf = [&](std::int64_t n) { return record.read(static_cast<std::uint32_t>(n)).trimmed(VOUNUM); };
    const QString first = numberOf(lowRecord);
    const QString last = numberOf(highRecord);
    q.first();
    return vouchers::rangeText(first, last);
}

void VoucherBrowse::close()
{
    query().close();
}

VoucherState VoucherBrowse::currentState() const
{
    engine::Query& q = query();
    if (!q.isOpen() || q.isEmpty())
        return VoucherState::Plain;
    return voucherStateOf(q.value(VOUA0D).toString(), q.value(VOUA0C).toString(),
        store::PadRight(q.value(VOUDES).toString(), 25));
}

BrowseButtons VoucherBrowse::buttons() const
{
    return browseButtons(table_, session_.header.closed, app_.userLevel, currentState(), count());
}

QString VoucherBrowse::statusLine() const
{
    return browseStatusLine(count(), !filter_.isEmpty(), range_);
}

bool VoucherBrowse::find(const QString& typed)
{
    engine::Query& q = query();
    if (!q.isOpen() || findColumn_ < 0 || findColumn_ >= q.fieldCount())
        return false;
    const engine::FieldDef& def = q.fieldDefs()[static_cast<size_t>(findColumn_)];
    const auto value = findValue(def, typed, app_.today, app_.dateFormats.shortFormat);
    if (!value)
        return false;
    // the result keeps record numbers: match the table's records in stored
    // order, read in blocks, then take the first row of the result that is
    // one of them; far cheaper than moving the cursor through every row
    engine::DbfFile* file = q.sourceFile();
    const int field = file ? file->fieldIndex(def.name) : -1;
    if (field < 0) {
        engine::LocateOptions options;
        options.caseInsensitive = true;
        options.partialKey = true;
        return q.locate(def.name, {*value}, options);
    }
    const QString wanted = def.type == 'C' ? value->toString().trimmed() : QString();
    const auto matches = [&](const engine::Value& have) {
        if (have.isNull())
            return false;
        switch (def.type) {
        case 'N':
        case 'F':
            return have.toDouble() == value->toDouble();
        case 'D':
            return have.toDate() == value->toDate();
        case 'L':
            return have.toBool() == value->toBool();
        default:
            return have.toString().startsWith(wanted, Qt::CaseInsensitive);
        }
    };
    engine::RecordScan scan(*file);
    const std::uint32_t count = file->knownRecordCount();
    std::vector<bool> hit(count, false);
    bool any = false;
    for (const engine::RecordView& r : scan) {
        if (matches(r.value(field))) {
            hit[r.recordNumber()] = true;
            any = true;
        }
    }
    if (!any)
        return false;
    const std::int64_t positions = q.positionCount();
    for (std::int64_t p = 0; p < positions; ++p) {
        const std::int64_t record = q.sourceRecordAt(p);
        if (record >= 0 && record < static_cast<std::int64_t>(count) && hit[static_cast<size_t>(record)]) {
            q.gotoBookmark(engine::Bookmark {p});
            return true;
        }
    }
    return false;
}

VoucherBrowse::CancelOutcome VoucherBrowse::cancelCurrent()
{
    constexpr int kHelp = app::help::kVoucherCancel;
    CancelOutcome outcome;
    message_.clear();
    if (!dialogs_.confirm(kyo::tr(N_("Are you sure to CANCEL this voucher?")), kHelp))
        return outcome;
    takeCurrent();
    const QDate moved = session_.period.workingDate;
    const QDate workingDate = moved.isValid() ? moved : store::dateOfDayNumber(session_.header.workingDate);
    CancelContext context {app_.projectFolder, dm_.state.lastVoucherNumber, workingDate, app_.loggedInUser};
    CancelResult result;
    try {
        result = cancelVoucher(context, table_, voucherInHand_);
    } catch (const engine::EngineError& e) {
        // what was done of it is finished or undone at the project's next opening
        dialogs_.engineError(e, kyo::tr(N_("Voucher not cancelled")) + QStringLiteral(": "), kHelp);
        return outcome;
    }
    if (result.outcome == CancelResult::Outcome::NotFound)
        return outcome;
    if (result.outcome != CancelResult::Outcome::Done) {
        message_ = result.message;
        return outcome;
    }
    table_ = TableChoice::Current;
    outcome.cancelled = true;
    if (result.vouchersInPeriod >= kNumbersRunningOut)
        dialogs_.warning(periodNumbersMessage(result.vouchersInPeriod));
    outcome.cancelledNumber = voucherInHand_;
    outcome.cancellationNumber = result.cancellationNumber;

    CommentLines comments;
    comments[2] = kyo::tr(N_("This is a CANCELLATION of voucher no.")) + voucherInHand_;
    const platform::Answer print = dialogs_.ask(platform::MessageKind::Confirmation,
        kyo::tr(N_("Cancellation Voucher has been saved.")) + QLatin1Char('\n')
            + kyo::tr(N_("Do you want to print it now? (No=Later, Cancel=Never)")),
        platform::Buttons::YesNoCancel, kHelp);
    if (print == platform::Answer::Yes) {
        printing_.PrintVoucher(result.cancellationNumber, comments);
    } else if (print == platform::Answer::No) {
        engine::Table& queue = dm_.TblVpr;
        try {
            if (!queue.isOpen())
                queue.open();
            PrintQueueUpkeep::enqueue(queue, result.cancellationNumber, {QString(), QString(), comments[2]});
            queue.close();
        } catch (const engine::EngineError&) {
            queue.close();
            message_ = kyo::tr(N_("Another user is editing")) + QStringLiteral(" TblVpr ") + kyo::tr(N_("Try later"));
        }
    }
    outcome.revisionWanted = dialogs_.confirm(kyo::tr(N_("Do you want to make a revised voucher?")), kHelp);
    return outcome;
}

void VoucherBrowse::reprintCurrent()
{
    takeCurrent();
    CommentLines comments;
    comments[2] = kyo::tr(N_("This is a REPRINT"));
    printing_.PrintVoucher(voucherInHand_, comments, table_ == TableChoice::Archive);
}

QStringList VoucherBrowse::columnTitles() const
{
    QStringList titles;
    for (const engine::FieldDef& f : store::voucherLayout())
        titles << f.name;
    try {
        engine::Table dictionary(QStringLiteral("TblDic"));
        dictionary.setFolder(app_.programFolder);
        dictionary.setFileName(QStringLiteral("KyoDic.dbf"));
        dictionary.setFilter(QStringLiteral("FLDSRC = 'VO' AND FLDLNG = '%1'").arg(app_.languageCode));
        dictionary.open();
        int column = 0;
        for (dictionary.first(); !dictionary.eof() && column < titles.size(); dictionary.next(), ++column)
            titles[column] = dictionary.value(store::DictionaryField::FLDTIT).toString().trimmed();
    } catch (const engine::EngineError&) {
        // the field names stay the titles
    }
    return titles;
}

} // namespace kyo::vouchers
