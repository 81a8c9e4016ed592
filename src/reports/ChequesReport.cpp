#include "reports/ChequesReport.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/Query.h"
#include "reportengine/DisplayMask.h"
#include "reportengine/Controls.h"
#include "reports/FamilyBuilder.h"
#include "reports/ReportRun.h"
#include "reports/SqlText.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>

namespace kyo::reports {

namespace {

using store::VoucherField::VOUAMT;
using store::VoucherField::VOURFD;

// Amounts are totalled in fixed point with four decimals.
std::int64_t fixed4(double amount)
{
    return std::llround(amount * 10000.0);
}

double fromFixed4(std::int64_t units)
{
    return double(units) / 10000.0;
}

// A reference as both statements order it: trailing blanks do not count,
// and a blank reference is one whether it reads as empty or as null.
QString referenceKey(const engine::Value& v)
{
    QString s = v.toString();
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// The flat layout is shared by the families: what this report changes on
// it is put back when the run ends, however it ends.
class FlatLayoutRestore {
public:
    explicit FlatLayoutRestore(reportengine::Report& report)
        : report_(report), bands_(report.bands()), orientation_(report.orientation)
    {
    }
    ~FlatLayoutRestore()
    {
        report_.bands() = bands_;
        report_.orientation = orientation_;
    }

private:
    reportengine::Report& report_;
    std::deque<reportengine::Band> bands_;
    reportengine::Orientation orientation_;
};

// A voucher of the account as the report prints it: its fields up to the
// reference and its signed amount in the account's currency.
struct Line {
    std::vector<engine::Value> fields;
    double amount = 0;
};

class ChequesBuilder : public FamilyBuilder {
public:
    explicit ChequesBuilder(ReportRun& run) : FamilyBuilder(run) {}

protected:
    bool plan() override;
    bool selectAccounts() override;
    bool gatherVouchers() override;
    bool compute() override;
    bool layOut() override;
    bool deliver() override;

private:
    double converted(double amount, const QString& currency, const QDate& value) const;
    void readVouchers();
    void writeGroup();
    void writeAmount(double amount);
    void setColumns();
    void moveHeader();

    QString code_, quoted_; // the account, and as a literal of the statements
    QString accountCurrency_;
    QString filterText_;
    int decimals_ = 0;
    bool details_ = false, zeroTotals_ = false, otherTotals_ = false;
    std::optional<RowWriter> lines_;
    std::vector<Line> group_; // the vouchers of one reference
    std::int64_t grand_ = 0;
    std::optional<FlatLayoutRestore> restore_;
};

bool ChequesBuilder::plan()
{
    code_ = def_.sidesText().mid(6, 6).trimmed(); // the first tag's account code
    quoted_ = sqlText(code_);
    details_ = def_.withDetails();
    zeroTotals_ = def_.withZeroTotals();
    otherTotals_ = def_.withNonZeroTotals();
    return true;
}

// The account, its filter text and the decimals of its currency; without
// it the run ends with nothing shown.
bool ChequesBuilder::selectAccounts()
{
    run_.ResetAccCursor();
    engine::Table& acc = ctx_.dm.TblAcc;
    if (code_.isEmpty()
        || !acc.locate(QStringLiteral("ACCSER;ACCCOD"), { engine::Value(QStringLiteral("0")), engine::Value(code_) }))
        return false;
    accountCurrency_ = acc.field(u"ACCCUR").asString().trimmed();
    filterText_ = code_ + QLatin1Char(' ') + acc.field(u"ACCDES").asString().trimmed() + QStringLiteral(" - ")
        + accountCurrency_;
    if (run_.currencies())
        if (const currency::CurrencyEntry* c = run_.currencies()->find(accountCurrency_))
            if (c->decimals == QLatin1Char('2'))
                decimals_ = 2;
    return true;
}

// The account's vouchers of the period, into Nix1.dbf as booked.
bool ChequesBuilder::gatherVouchers()
{
    const QString voucherTemplate = QStringLiteral("KyoVou.dbf");
    store::copyTemplateToScratch(ctx_.app.programFolder, voucherTemplate, folder_, QStringLiteral("Nix1.dbf"));
    store::copyTemplateToScratch(ctx_.app.programFolder, voucherTemplate, folder_, QStringLiteral("Nix3.dbf"));
    run_.FillPeriodVouchers(QStringLiteral(" AND (VouA0D=") + quoted_ + QStringLiteral(" OR VouA0C=") + quoted_
        + QLatin1Char(')'));
    return true;
}

// Every amount in the account's currency: a voucher in another currency is
// converted at the rates of its value date, as the balance calculation
// converts it, so a total never adds two currencies.
double ChequesBuilder::converted(double amount, const QString& currency, const QDate& value) const
{
    if (!run_.currencies() || currency.isEmpty() || currency == accountCurrency_)
        return amount;
    const double from = run_.currencies()->CurRate(currency, value);
    const double to = run_.currencies()->CurRate(accountCurrency_, value);
    return from > 0 && to > 0 && std::isfinite(from / to) ? amount * from / to : amount;
}

bool ChequesBuilder::compute()
{
    engine::Table& out = run_.flat().table();
    store::openScratchTable(out, folder_, QStringLiteral("Nix3.dbf"), store::ScratchContent::Empty);
    lines_.emplace(*out.file(), run_.row());
    readVouchers();
    if (otherTotals_) {
        writeAmount(fromFixed4(grand_));
        run_.row()[VOURFD] = kyo::tr(N_("Total"));
        lines_->write();
    }
    lines_->flush();
    out.close(); // the report opens it again to print
    return true;
}

// The vouchers in the order of their references, those of one reference as
// Nix1 holds them, each reference written with its total as it ends.
void ChequesBuilder::readVouchers()
{
    // The signs are given as the statement reads the vouchers: money in is
    // positive, money out negative. A voucher runs from its debit account
    // to its credit account, so one that takes money out of the account has
    // it on its series-0 debit side ("From") and is grouped under its credit
    // reference (the cheque number of a payment); money in is grouped under
    // its debit reference. A voucher on the account on both sides moves
    // nothing. Nix1 keeps the vouchers as booked, so no voucher record is
    // written again.
    const QString signedAmount = QStringLiteral("CASE WHEN VouA0D = VouA0C THEN 0 WHEN VouA0D = ") + quoted_
        + QStringLiteral(" THEN -VouAmt ELSE VouAmt END");
    const QString referenceOf
        = QStringLiteral("CASE WHEN VouA0D = ") + quoted_ + QStringLiteral(" THEN VouRfc ELSE VouRfd END");
    engine::Query vouchers;
    vouchers.setFolder(folder_);
    vouchers.setSql(QStringLiteral("SELECT VouNum, VouDat, VouCur, ") + signedAmount
        + QStringLiteral(" AS VouAmt, VouWho, VouDes, ") + referenceOf
        + QStringLiteral(" AS VouRfd, VouVal FROM \"Nix1.dbf\" ORDER BY 7, rowid"));
    vouchers.setUnidirectional(true);
    vouchers.open();
    constexpr int kValueDate = VOURFD + 1;
    QString currentKey;
    for (vouchers.first(); !vouchers.eof(); vouchers.next()) {
        const QString key = referenceKey(vouchers.value(VOURFD));
        if (!group_.empty() && key != currentKey)
            writeGroup();
        currentKey = key;
        Line l;
        l.fields.reserve(VOURFD + 1);
        for (int i = 0; i <= VOURFD; ++i)
            l.fields.push_back(vouchers.value(i));
        l.amount = converted(vouchers.value(VOUAMT).toDouble(), vouchers.value(2).toString().trimmed(),
            vouchers.value(kValueDate).toDate());
        group_.push_back(std::move(l));
    }
    writeGroup();
    vouchers.close();
}

void ChequesBuilder::writeAmount(double amount)
{
    run_.row()[5] = reportengine::amountText(amount, decimals_);
}

// A reference whose total the zero / non-zero choice keeps: with details
// its vouchers, the total when there are several and a blank line; else
// the reference and its total.
void ChequesBuilder::writeGroup()
{
    if (group_.empty())
        return;
    RowBuffer& row = run_.row();
    std::int64_t total = 0;
    for (const Line& l : group_)
        total += fixed4(l.amount);
    const engine::Value reference = group_.front().fields[VOURFD];
    if (total == 0 ? zeroTotals_ : otherTotals_) {
        if (details_) {
            for (const Line& l : group_) {
                for (int i = 0; i <= VOURFD; ++i)
                    row[std::size_t(i)] = l.fields[std::size_t(i)];
                row[VOUAMT] = engine::Value(l.amount);
                writeAmount(l.amount);
                lines_->write();
            }
            if (group_.size() > 1) {
                writeAmount(fromFixed4(total));
                lines_->write();
            }
            row[TFrmQ1V::kMarkerField] = QStringLiteral("{E");
            lines_->write();
        } else {
            writeAmount(fromFixed4(total));
            row[VOURFD] = reference;
            lines_->write();
        }
        grand_ += total;
    }
    group_.clear();
}

bool ChequesBuilder::layOut()
{
    reportengine::Report& r = run_.flat().report();
    restore_.emplace(r);
    run_.SetFlatHeader(kyo::tr(N_("Cheques")), filterText_);
    setColumns();
    r.control(QStringLiteral("QLin01")).width = 780;
    r.orientation = reportengine::Orientation::Portrait;
    moveHeader();
    return true;
}

// The columns in 10-point lines; the column header does not print, its
// captions head a spreadsheet.
void ChequesBuilder::setColumns()
{
    TFrmQ1V& flat = run_.flat();
    reportengine::Report& r = flat.report();
    if (details_)
        flat.placeColumns(QStringLiteral("2400010405"), QStringLiteral("100050080200160"));
    else
        flat.placeColumns(QStringLiteral("2405"), QStringLiteral("100160"));
    flat.header(24).caption = kyo::tr(N_("Reference"));
    flat.header(0).caption = kyo::tr(N_("Number"));
    flat.header(1).caption = kyo::tr(N_("Date"));
    flat.header(4).caption = kyo::tr(N_("Payer/Payee"));
    flat.header(5).caption = kyo::tr(N_("Amount"));
    r.band(QStringLiteral("QRBCol"))->beforePrint = [](reportengine::Band&, bool& print) { print = false; };
    constexpr double kPointSize = 10;
    const double lineHeight = reportengine::lineHeight(kPointSize);
    for (int n = 0; n < TFrmQ1V::kColumns; ++n) {
        reportengine::setFontSize(flat.header(n), kPointSize);
        reportengine::setFontSize(flat.data(n), kPointSize);
    }
    r.band(QStringLiteral("QRBDet"))->height = lineHeight;
    r.control(QStringLiteral("QLin01")).height = lineHeight;
    flat.data(5).alignment = reportengine::HAlign::Right;
    flat.data(5).exportsNumber = true; // the amounts, in machine form
    // the 80 units of the date column hold a date with a two-digit year
    if (!ctx_.app.dateFormats.shortFormat.isEmpty())
        flat.data(1).dateFormat = ctx_.app.dateFormats.shortFormat;
}

// The page header of the landscape design, moved into the 780 units of the
// portrait line: the print date before the page number, the period
// right-aligned at the end of the line.
void ChequesBuilder::moveHeader()
{
    reportengine::Report& r = run_.flat().report();
    r.control(QStringLiteral("LblPrj")).width = 295;
    r.control(QStringLiteral("LblFos")).left = 300;
    r.control(QStringLiteral("LblFos")).width = 105;
    r.control(QStringLiteral("LblDat")).left = 415;
    r.control(QStringLiteral("LblDat")).width = 265;
    r.control(QStringLiteral("LblPer")).left = 300;
}

bool ChequesBuilder::deliver()
{
    run_.ShowFlatReport();
    return true;
}

} // namespace

void buildChequesReport(ReportRun& run)
{
    ChequesBuilder(run).build();
}

} // namespace kyo::reports
