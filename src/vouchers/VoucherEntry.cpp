#include "vouchers/VoucherEntry.h"
#include "engine/TextCase.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "store/ProjectFiles.h"
#include "core/Dialogs.h"
#include "prefs/PreferenceRules.h"
#include "store/ProjectSession.h"
#include "store/StoreHelpers.h"
#include "store/TDM1.h"
#include "store/ProjectHeader.h"
#include "store/TDM2.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherNumbering.h"

#include <cmath>
#include <utility>

namespace kyo::vouchers
{

using namespace store::VoucherField;

namespace
{

QString trimmedRight(QString t)
{
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

QString accountText(const engine::Table& accounts, int field)
{
    return trimmedRight(accounts.value(field).toString());
}

} // namespace

ModeLayout layoutOf(Mode mode)
{
    const int m = static_cast<int>(mode);
    return {m < 6, m == 6, m < 5, m < 3, m > 4, m == 5, m == 2};
}

VoucherEntry::VoucherEntry(EntryContext context)
    : ctx_(context)
{
}

VoucherEntry::~VoucherEntry()
{
    disarmNumbering(ctx_.dm.TblVou);
}

engine::Value VoucherEntry::value(int field) const
{
    return ctx_.dm.TblVou.isOpen() ? ctx_.dm.TblVou.value(field) : engine::Value();
}

QString VoucherEntry::text(int field) const
{
    return trimmedRight(value(field).toString());
}

void VoucherEntry::setValue(int field, const engine::Value& v)
{
    ctx_.dm.TblVou.setValue(field, v);
}

bool VoucherEntry::recordInEntry() const
{
    const engine::Table& vouchers = ctx_.dm.TblVou;
    return vouchers.isOpen() && vouchers.state() != engine::Dataset::State::Browse;
}

void VoucherEntry::setComment(int line, const QString& text)
{
    comments_[static_cast<size_t>(line)] = text.left(kCommentWidth);
}

std::vector<std::pair<QString, QString>> VoucherEntry::accountList(int series)
{
    std::vector<std::pair<QString, QString>> list;
    engine::Query& query = ctx_.dm2.accountQuery(series);
    if (!query.isOpen())
        return list;
    for (query.first(); !query.eof(); query.next())
        list.emplace_back(trimmedRight(query.value(1).toString()), trimmedRight(query.value(2).toString()));
    return list;
}

bool VoucherEntry::seriesShown(int series) const
{
    return ctx_.dm.state.seriesCount[static_cast<size_t>(series)] != 0;
}

bool VoucherEntry::upperCaseCodes(int series) const
{
    return series == 0 || !ctx_.dm.state.specialSeries;
}

QString VoucherEntry::seriesName(int series) const
{
    return ctx_.dm.state.seriesName[static_cast<size_t>(series)];
}

bool VoucherEntry::allowSubAccounts() const
{
    return prefs::readProjectFlags(ctx_.session.header.preferences)[prefs::SubAccountBooking];
}

bool VoucherEntry::printChoiceEnabled(PrintChoice choice) const
{
    const prefs::ProjectFlags flags = prefs::readProjectFlags(ctx_.session.header.preferences);
    switch (choice) {
    case PrintChoice::Now:
        return flags[prefs::PrintNow];
    case PrintChoice::Later:
        return flags[prefs::PrintLater];
    case PrintChoice::Never:
        return flags[prefs::PrintNever];
    }
    return false;
}

QDate VoucherEntry::workingDate() const
{
    const QDate moved = ctx_.session.period.workingDate;
    return moved.isValid() ? moved : store::dateOfDayNumber(ctx_.session.header.workingDate);
}

void VoucherEntry::open(Mode mode)
{
    ctx_.app.screenTag = QStringLiteral("QVou");
    mode_ = mode == Mode::Table ? Mode::Form : mode;
    voucherInHand_ = QStringLiteral("0");
    reentryShown_ = false;
    nextAction_ = NextAction::NewVoucher;
    runningTotal_ = 0;
    statusMessage_.clear();
    errorFlag_ = false;
    warnedField_ = 0;

    for (int n = 0; n < store::kSeriesCount; ++n) {
        engine::Query& query = ctx_.dm2.accountQuery(n);
        query.close();
        query.setFolder(ctx_.app.projectFolder);
        query.setSql(QStringLiteral("SELECT AccSer, AccCod, AccDes FROM KyoAcc.dbf WHERE AccSer = \"%1\"").arg(n));
        query.open();
    }

    currencyCodes_.clear();
    for (const currency::CurrencyEntry& c : ctx_.currencies.CurList)
        currencyCodes_ << c.code;
    payerItems_.clear();
    descriptionItems_.clear();
    engine::Query lists;
    lists.setFolder(ctx_.app.projectFolder);
    lists.setSql(QStringLiteral("SELECT PyrSer, PyrCod, PyrDes FROM KyoPyr.dbf"));
    lists.open();
    for (lists.first(); !lists.eof(); lists.next()) {
        const QString item = listItem(trimmedRight(lists.value(2).toString()), trimmedRight(lists.value(1).toString()));
        (lists.value(0).toString().trimmed() == QStringLiteral("P") ? payerItems_ : descriptionItems_) << item;
    }

    engine::Table& accounts = ctx_.dm.TblAcc;
    accounts.setFilter({});
    if (!accounts.isOpen())
        accounts.open();

    setupMode();

    if (!printChoiceEnabled(printChoice_))
        for (PrintChoice c : {PrintChoice::Now, PrintChoice::Later, PrintChoice::Never})
            if (printChoiceEnabled(c)) {
                printChoice_ = c;
                break;
            }
}

void VoucherEntry::close()
{
    for (int n = 0; n < store::kSeriesCount; ++n)
        ctx_.dm2.accountQuery(n).close();
    ctx_.dm.TblAcc.setFilter({});
    engine::Table& vouchers = ctx_.dm.TblVou;
    if (vouchers.isOpen() && vouchers.state() != engine::Dataset::State::Browse)
        vouchers.cancel();
    disarmNumbering(vouchers);
    if (vouchers.isOpen())
        vouchers.unlockRecord();
    reentryShown_ = false;
    ctx_.app.screenTag.clear();
}

void VoucherEntry::setupMode()
{
    ctx_.dm.TblAcc.setFilter({});
    const int m = static_cast<int>(mode_);
    // the window shows what this mode shows even after Copy turns into New
    layoutMode_ = mode_;
    entryOn_ = m < 5;
    editRefused_ = false;
    if (!entryOn_)
        return;
    engine::Table& vouchers = ctx_.dm.TblVou;
    if (!vouchers.isOpen())
        vouchers.open();
    if (vouchers.state() != engine::Dataset::State::Browse)
        vouchers.cancel();

    std::vector<engine::Value> fields;
    bool found = false;
    switch (mode_) {
    case Mode::New:
        appendNew();
        break;
    case Mode::Copy:
        takeVoucherInHand(fields, found);
        if (found) {
            runningTotal_ += fields[VOUAMT].toDouble();
            fields[VOUAMT] = engine::Value(0.0);
            appendWith(fields);
        } else {
            appendNew();
        }
        mode_ = Mode::New;
        focusRequest_ = Tag::Amount;
        break;
    case Mode::Revision:
        if (!revisionSource_.isEmpty()) {
            // the cancellation voucher exchanged back gives the cancelled
            // voucher's own bookings, whichever table that voucher is in
            fields.assign(Count, engine::Value());
            found = vouchers.locate(QStringLiteral("VOUNUM"), {engine::Value(revisionSource_)});
            if (found)
                for (int i = 0; i < Count; ++i)
                    fields[static_cast<size_t>(i)] = vouchers.value(i);
        } else {
            takeVoucherInHand(fields, found);
        }
        if (!found && vouchers.recordCount() > 0) {
            // the cancellation voucher just written stands in for a voucher of the archive
            for (int i = 0; i < Count; ++i)
                fields[static_cast<size_t>(i)] = vouchers.value(i);
            found = true;
        }
        std::swap(fields[VOURFD], fields[VOURFC]);
        for (int n = 0; n < store::kSeriesCount; ++n)
            std::swap(fields[static_cast<size_t>(debitAccount(n))], fields[static_cast<size_t>(creditAccount(n))]);
        fields[VOUDES] = engine::Value(fields[VOUDES].toString().left(19));
        runningTotal_ = 0;
        comments_[2] = tr(N_("This is a Revision of Cancelled voucher "))
            + (revisionSource_.isEmpty() ? trimmedRight(fields[VOUNUM].toString()) : voucherInHand_);
        revisionSource_.clear();
        appendWith(fields);
        break;
    case Mode::Edit:
        if (vouchers.locate(QStringLiteral("VOUNUM"), {engine::Value(voucherInHand_)})) {
            // the record lock keeps a second copy from editing or cancelling
            // it meanwhile; taking it reads the record again, so a change
            // another copy made since it was shown is what the edit starts from
            if (!vouchers.lockCurrentRecord()) {
                refuseEdit(tr(N_("Another user is editing this voucher")));
                return;
            }
            const VoucherState state = voucherStateOf(
                text(VOUA0D), text(VOUA0C), store::PadRight(value(VOUDES).toString(), 25));
            if (state != VoucherState::Plain) {
                vouchers.unlockRecord();
                refuseEdit(voucherStatusText(state));
                return;
            }
            vouchers.edit();
        } else {
            // another copy took it away since it was shown
            refuseEdit(tr(N_("Voucher ")) + voucherInHand_ + tr(N_(" can no longer be found")));
            return;
        }
        comments_[0].clear();
        comments_[1].clear();
        comments_[2] = tr(N_("This is an edited REPRINT"));
        break;
    default:
        break;
    }
    if (mode_ == Mode::New || mode_ == Mode::Revision) {
        provisional_ = provisionalNumber();
        setValue(VOUNUM, engine::Value(provisional_));
        setValue(VOUUSR, engine::Value(ctx_.app.loggedInUser));
        // a period has as many vouchers as numbers: say so before they run out
        if (engine::DbfFile* file = ctx_.dm.TblVou.file(); file && statusMessage_.isEmpty()) {
            const QString running = periodNumbersMessage(file->recordCount());
            if (!running.isEmpty())
                statusMessage_ = QStringLiteral("!") + running;
        }
    }
    setupAmountFormats();
}

void VoucherEntry::refuseEdit(const QString& message)
{
    statusMessage_ = QStringLiteral("!") + message;
    editRefused_ = true;
    mode_ = Mode::Form;
    layoutMode_ = Mode::Form;
    entryOn_ = false;
}

void VoucherEntry::appendNew()
{
    engine::Table& vouchers = ctx_.dm.TblVou;
    vouchers.append();
    setValue(VOUDAT, engine::Value(workingDate()));
    setValue(VOUCUR, engine::Value(ctx_.session.header.currency));
    for (QString& c : comments_)
        c.clear();
}

void VoucherEntry::takeVoucherInHand(std::vector<engine::Value>& fields, bool& found)
{
    engine::Table& vouchers = ctx_.dm.TblVou;
    fields.assign(Count, engine::Value());
    found = voucherInHand_ != QStringLiteral("0")
        && vouchers.locate(QStringLiteral("VOUNUM"), {engine::Value(voucherInHand_)});
    if (found)
        for (int i = 0; i < Count; ++i)
            fields[static_cast<size_t>(i)] = vouchers.value(i);
}

void VoucherEntry::appendWith(const std::vector<engine::Value>& fields)
{
    ctx_.dm.TblVou.append();
    for (int i = 1; i < Count; ++i)
        if (!fields[static_cast<size_t>(i)].isNull())
            setValue(i, fields[static_cast<size_t>(i)]);
}

QString VoucherEntry::provisionalNumber()
{
    // the table's last voucher counts too: another copy of KYO may have
    // saved since this one opened the project
    int last = -1;
    if (engine::DbfFile* file = ctx_.dm.TblVou.file())
        last = lastVoucherNumberIn(*file, file->recordCount());
    if (last < 0)
        return store::NextVoucherNumber(ctx_.dm.state.lastVoucherNumber);
    return voucherNumberText(numberAtSave(ctx_.dm.state.lastVoucherNumber, last));
}

void VoucherEntry::setupAmountFormats()
{
    const currency::CurrencyEntry* entry = ctx_.currencies.find(text(VOUCUR));
    decimals_ = decimalsOf(entry ? std::optional<QChar>(entry->decimals) : std::nullopt);
}

QString VoucherEntry::amountEditFormat() const
{
    return vouchers::amountEditFormat(decimals_);
}

QString VoucherEntry::amountDisplayFormat() const
{
    return vouchers::amountDisplayFormat(decimals_);
}

int VoucherEntry::nextAccountTag(int tag) const
{
    for (int t = tag + 1; t <= Tag::LastAccount; ++t)
        if (t >= Tag::FirstAccount && seriesShown(seriesOfTag(t)))
            return t;
    return Tag::FirstComment;
}

std::optional<int> VoucherEntry::enterField(int tag)
{
    if (!entryOn())
        return std::nullopt;
    if (tag == warnedField_)
        statusMessage_.clear();
    if (!checkFields(Tag::VoucherDate, tag - 1))
        return failedTag_;
    if (isAccountTag(tag) && seriesOfTag(tag) > 0) {
        engine::Table& accounts = ctx_.dm.TblAcc;
        accounts.setFilter(accountFilterFor(tag));
        accounts.first();
        if (accounts.recordCount() == 1) {
            setValue(accountFieldOfTag(tag), engine::Value(accountText(accounts, store::AccountField::ACCCOD)));
            accounts.setFilter({});
            // the field the jump reaches is entered as if the user had gone
            // there: it may fill itself as well
            const int next = nextAccountTag(tag);
            if (const std::optional<int> further = enterField(next))
                return further;
            return next;
        }
        accounts.setFilter({});
    }
    if (tag >= Tag::LastChecked && !statusMessage_.startsWith(QLatin1Char('!')))
        statusMessage_ = tr(N_("Comments will be printed but will NOT be stored"));
    return std::nullopt;
}

bool VoucherEntry::checkFields(int from, int to)
{
    for (int tag = std::max(from, Tag::VoucherDate); tag <= std::min(to, Tag::LastAccount); ++tag) {
        if (tag != Tag::VoucherDate && tag != Tag::ValueDate && tag != Tag::Amount && !isAccountTag(tag))
            continue;
        errorFlag_ = false;
        const QString message = checkField(tag);
        if (message.isEmpty()) {
            // the field that failed last passes now: its message goes
            if (tag == failedTag_ && !statusMessage_.startsWith(QLatin1Char('!'))) {
                statusMessage_.clear();
                failedTag_ = 0;
            }
            continue;
        }
        statusMessage_ = message;
        if (message.startsWith(QLatin1Char('!')))
            continue;
        fail(tag, message);
        return false;
    }
    return true;
}

void VoucherEntry::fail(int tag, const QString& message)
{
    statusMessage_ = message;
    errorFlag_ = true;
    failedTag_ = tag;
    ctx_.tones.refusal();
}

QString VoucherEntry::checkField(int tag)
{
    const QDate today = ctx_.app.today;
    switch (tag) {
    case Tag::VoucherDate:
        if (!voucherDateValid(value(VOUDAT).toDate(), ctx_.session.period.firstDay, ctx_.session.period.lastDay, today))
            return tr(N_("Voucher date must be within the current period: ")) + ctx_.session.period.name;
        return {};
    case Tag::ValueDate: {
        if (value(VOUVAL).isNull())
            setValue(VOUVAL, value(VOUDAT));
        QDate start = ctx_.currencies.StartDate.isValid() ? ctx_.currencies.StartDate : ctx_.session.startDate;
        if (!valueDateValid(value(VOUVAL).toDate(), start, today))
            return tr(N_("Value date must be in the current BookYear"));
        return {};
    }
    case Tag::Amount: {
        setupAmountFormats();
        const double rounded = roundAmount(value(VOUAMT).toDouble(), decimals_);
        setValue(VOUAMT, engine::Value(rounded));
        return amountProblem(rounded);
    }
    default:
        break;
    }
    if (isAccountTag(tag)) {
        if (seriesShown(seriesOfTag(tag)))
            return checkAccount(tag);
        setValue(accountFieldOfTag(tag), engine::Value(QString::fromLatin1(store::kNoAccount)));
    }
    return {};
}

QString VoucherEntry::mainAccountType(int tag)
{
    const QString mainCode = text(isDebitTag(tag) ? VOUA0D : VOUA0C).trimmed();
    if (mainCode.isEmpty())
        return {};
    engine::Table& accounts = ctx_.dm.TblAcc;
    accounts.setFilter(QStringLiteral("AccSer='0'"));
    const bool found = accounts.locate(QStringLiteral("ACCCOD"), {engine::Value(mainCode)});
    return found ? accountText(accounts, store::AccountField::ACCTYP) : QString();
}

QString VoucherEntry::accountFilterFor(int tag)
{
    const int series = seriesOfTag(tag);
    const QString mainType = series > 0 ? mainAccountType(tag) : QString();
    return accountFilter(series, mainType, ctx_.dm.state.matchCode[static_cast<size_t>(series)], allowSubAccounts());
}

QString VoucherEntry::checkAccount(int tag)
{
    using namespace store::AccountField;
    const int series = seriesOfTag(tag);
    const int field = accountFieldOfTag(tag);
    QString code = text(field).trimmed();
    engine::Table& accounts = ctx_.dm.TblAcc;
    accounts.setFilter(accountFilterFor(tag));
    accounts.first();
    if (series > 0 && code.isEmpty() && ctx_.dm.state.matchCode[static_cast<size_t>(series)] == QStringLiteral("---"))
        code = QString::fromLatin1(store::kNoAccount);
    if (code.size() == 1) {
        engine::LocateOptions options;
        options.caseInsensitive = true;
        if (accounts.locate(QStringLiteral("ACCQCK"), {engine::Value(code)}, options))
            code = accountText(accounts, ACCCOD);
    }
    QString message;
    if (code.isEmpty() || !accounts.locate(QStringLiteral("ACCCOD"), {engine::Value(code)})) {
        message = tr(N_("Invalid Account")) + whyNotAccepted(tag, code);
    } else {
        const QString type = accountText(accounts, ACCTYP);
        if (type == QStringLiteral("T") && accountText(accounts, ACCCUR) != text(VOUCUR)) {
            message = tr(N_("Voucher currency must equal Account currency"));
        } else if (ctx_.dm.state.seriesBudgeted[static_cast<size_t>(series)] && type == QStringLiteral("E")
            && (accounts.value(ACCBUD).isNull() || accounts.value(ACCBUD).toDouble() == 0.0)) {
            message = QStringLiteral("!") + tr(N_("Warning: Budget = 0 for Account ")) + code;
            warnedField_ = tag;
        }
    }
    accounts.setFilter({});
    setValue(field, engine::Value(code));
    return message;
}

QString VoucherEntry::whyNotAccepted(int tag, const QString& code)
{
    using namespace store::AccountField;
    if (code.isEmpty())
        return {};
    // the code exists in the series but the filter left it out: say which rule did
    engine::Table& accounts = ctx_.dm.TblAcc;
    const int series = seriesOfTag(tag);
    const QString mainType = series > 0 ? mainAccountType(tag) : QString();
    accounts.setFilter(QStringLiteral("AccSer='%1'").arg(series));
    if (!accounts.locate(QStringLiteral("ACCCOD"), {engine::Value(code)}))
        return {};
    const QString type = accountText(accounts, ACCTYP);
    const bool hasSubAccounts = accounts.value(ACCHSB).toBool();
    const auto required = requiredAccountType(series, mainType, ctx_.dm.state.matchCode[static_cast<size_t>(series)]);
    if (required && type != QString(*required))
        return QStringLiteral(": ") + tr(N_("the match code of this series allows only ")) + accountTypeName(*required)
            + tr(N_(" accounts beside this main account"));
    if (hasSubAccounts && !allowSubAccounts())
        return QStringLiteral(": ") + tr(N_("the account has sub-accounts"));
    return {};
}

bool VoucherEntry::leaveCurrency()
{
    const QString code = engine::upperText(text(VOUCUR).trimmed());
    if (!currencyCodes_.contains(code))
        return false;
    ctx_.session.header.currency = code;
    ctx_.currencies.SelCur = code;
    setupAmountFormats();
    return true;
}

void VoucherEntry::leaveVoucherDate()
{
    if (value(VOUVAL).isNull())
        setValue(VOUVAL, value(VOUDAT));
}

void VoucherEntry::leavePayer()
{
    if (const auto picked = textOnLeavingList(text(VOUWHO), payerItems_))
        setValue(VOUWHO, engine::Value(*picked));
}

void VoucherEntry::leaveDescription()
{
    if (const auto picked = textOnLeavingList(text(VOUDES), descriptionItems_))
        setValue(VOUDES, engine::Value(*picked));
}

VoucherEntry::SaveOutcome VoucherEntry::escapeReentry()
{
    reentryAmount_ = 0;
    return save();
}

VoucherEntry::SaveOutcome VoucherEntry::save()
{
    ctx_.dm.showStatus(QString());
    if (!reentryShown_ && !checkFields(Tag::VoucherDate, Tag::LastChecked)) {
        focusRequest_ = failedTag_;
        return SaveOutcome::Refused;
    }
    if (prefs::readProjectFlags(ctx_.session.header.preferences)[prefs::AmountTwice]) {
        if (!reentryShown_) {
            rememberedAmount_ = value(VOUAMT).toDouble();
            setValue(VOUAMT, engine::Value(0.0));
            reentryAmount_ = 0;
            reentryShown_ = true;
            return SaveOutcome::ReentryShown;
        }
        reentryShown_ = false;
        setValue(VOUAMT, engine::Value(rememberedAmount_));
        if (roundAmount(reentryAmount_, decimals_) != rememberedAmount_) {
            statusMessage_ = QStringLiteral("!") + tr(N_("Voucher not saved"));
            focusRequest_ = Tag::Amount;
            return SaveOutcome::Refused;
        }
    }

    engine::Table& vouchers = ctx_.dm.TblVou;
    const bool inserting = vouchers.state() == engine::Dataset::State::Insert;
    setValue(VOUUSR, engine::Value(ctx_.app.loggedInUser));
    if (inserting)
        armNumbering(vouchers, ctx_.dm.state.lastVoucherNumber, store::projectFile(ctx_.app.projectFolder, store::ProjectFile::Archive));
    try {
        vouchers.post();
    } catch (const engine::EngineError& e) {
        disarmNumbering(vouchers);
        fail(Tag::Amount, tr(N_("Voucher not saved")) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        focusRequest_ = Tag::Amount;
        return SaveOutcome::Refused;
    }
    disarmNumbering(vouchers);
    vouchers.unlockRecord();
    // what the status line said belonged to the voucher just saved
    statusMessage_.clear();
    errorFlag_ = false;
    failedTag_ = 0;
    warnedField_ = 0;
    const QString number = text(VOUNUM);
    if (inserting && number != provisional_)
        statusMessage_ = QStringLiteral("!") + tr(N_("Voucher number taken by another user meanwhile; saved as ")) + number;

    const QDate date = value(VOUDAT).toDate();
    ctx_.session.header.workingDate = store::dayNumber(date);
    ctx_.session.period.workingDate = date;
    voucherInHand_ = number;
    noteIssuedNumber(ctx_.dm.state.lastVoucherNumber, store::voucherNumberValue(number));

    keepPrintQueue(number);

    if (mode_ == Mode::New) {
        if (nextAction_ == NextAction::CopyVoucher)
            mode_ = Mode::Copy;
        else if (nextAction_ == NextAction::Exit)
            return SaveOutcome::Closed;
    } else if (mode_ == Mode::Edit || mode_ == Mode::Revision) {
        mode_ = Mode::Form;
    }
    setupMode();
    return SaveOutcome::Saved;
}

void VoucherEntry::keepPrintQueue(const QString& number)
{
    engine::Table& queue = ctx_.dm.TblVpr;
    try {
        if (!queue.isOpen())
            queue.open();
        if (const auto queued = PrintQueueUpkeep::queuedComments(queue, number)) {
            comments_ = *queued;
            if (printChoice_ != PrintChoice::Later)
                PrintQueueUpkeep::dequeue(queue, number);
        } else if (printChoice_ == PrintChoice::Later) {
            PrintQueueUpkeep::enqueue(queue, number, comments_);
        }
        queue.close();
    } catch (const engine::EngineError&) {
        queue.close();
        statusMessage_ = QStringLiteral("!") + tr(N_("Another user is editing")) + QStringLiteral(" TblVpr ")
            + tr(N_("Try later"));
    }
    if (printChoice_ == PrintChoice::Now) {
        ctx_.printing.PrintVoucher(number, comments_);
        if (!ctx_.printing.lastPdfFile().isEmpty())
            statusMessage_ = QStringLiteral("!") + tr(N_("Voucher printed to ")) + ctx_.printing.lastPdfFile();
    }
}

bool VoucherEntry::cancel()
{
    ctx_.dm.showStatus(QString());
    engine::Table& vouchers = ctx_.dm.TblVou;
    if (vouchers.isOpen() && vouchers.state() != engine::Dataset::State::Browse)
        vouchers.cancel();
    if (vouchers.isOpen())
        vouchers.unlockRecord();
    reentryShown_ = false;
    if (mode_ == Mode::Edit) {
        mode_ = Mode::Form;
        errorFlag_ = false;
        return true;
    }
    return false;
}

QString VoucherEntry::statusText() const
{
    return statusMessage_.startsWith(QLatin1Char('!')) ? statusMessage_.mid(1) : statusMessage_;
}

StatusColour VoucherEntry::statusColour() const
{
    if (errorFlag_)
        return StatusColour::Error;
    return statusMessage_.startsWith(QLatin1Char('!')) ? StatusColour::Warning : StatusColour::Normal;
}

} // namespace kyo::vouchers
