#include "reports/ChequesReport.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/DbfFile.h"
#include "engine/Query.h"
#include "reportengine/DisplayMask.h"
#include "reports/ReportRun.h"
#include "reports/SqlText.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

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

// Writes the printed lines as ReportRun::AppendRow does (field i from
// entry i of the row buffer, which is emptied), appending them to the file
// in batches: one append of a record per line would cost more than the
// whole report. finish() writes the rest and closes the table, which the
// report opens again to print.
class LineWriter {
public:
    LineWriter(engine::Table& table, std::vector<engine::Value>& row)
        : table_(table), file_(*table.file()), row_(row), record_(std::size_t(file_.recordLength()))
    {
    }
    void write()
    {
        file_.blankRecord(record_.data());
        const int n = std::min(file_.fieldCount(), int(row_.size()));
        for (int i = 0; i < n; ++i) {
            if (!row_[std::size_t(i)].isNull())
                file_.setValue(record_.data(), i, row_[std::size_t(i)]);
            row_[std::size_t(i)] = engine::Value();
        }
        batch_.insert(batch_.end(), record_.begin(), record_.end());
        if (++count_ == kBatch)
            flush();
    }
    void finish()
    {
        flush();
        table_.close();
    }

private:
    static constexpr std::uint32_t kBatch = 2048;
    void flush()
    {
        if (count_ > 0)
            file_.append(batch_.data(), count_);
        batch_.clear();
        count_ = 0;
    }
    engine::Table& table_;
    engine::DbfFile& file_;
    std::vector<engine::Value>& row_;
    std::vector<char> record_;
    std::vector<char> batch_;
    std::uint32_t count_ = 0;
};

} // namespace

void ChequesReport(ReportRun& run)
{
    const ReportDefinition d = run.def();
    RunContext& ctx = run.context();
    store::TDM1& dm = ctx.dm;
    const QString folder = ctx.app.projectFolder;

    // 1. the account, its filter text and the amount mask
    const QString code = d.sidesText().mid(6, 6).trimmed(); // the first tag's account code
    run.ResetAccCursor();
    engine::Table& acc = dm.TblAcc;
    if (code.isEmpty()
        || !acc.locate(QStringLiteral("ACCSER;ACCCOD"), { engine::Value(QStringLiteral("0")), engine::Value(code) }))
        return;
    const QString accountCurrency = acc.field(u"ACCCUR").asString().trimmed();
    const QString filterText = code + QLatin1Char(' ') + acc.field(u"ACCDES").asString().trimmed()
        + QStringLiteral(" - ") + accountCurrency;
    int decimals = 0;
    if (run.currencies())
        if (const currency::CurrencyEntry* c = run.currencies()->find(accountCurrency))
            if (c->decimals == QLatin1Char('2'))
                decimals = 2;

    // 2. the account's vouchers of the period
    const QString voucherTemplate = QStringLiteral("KyoVou.dbf");
    store::copyTemplateToScratch(ctx.app.programFolder, voucherTemplate, folder, QStringLiteral("Nix1.dbf"));
    store::copyTemplateToScratch(ctx.app.programFolder, voucherTemplate, folder, QStringLiteral("Nix3.dbf"));
    const QString quoted = sqlText(code);
    run.FillPeriodVouchers(QStringLiteral(" AND (VouA0D=") + quoted + QStringLiteral(" OR VouA0C=") + quoted
        + QLatin1Char(')'));

    // 3. The signs are given as the statement below reads the vouchers:
    // money in is positive, money out negative. A voucher runs from its
    // debit account to its credit account, so one that takes money out of
    // the account has it on its series-0 debit side ("From") and is grouped
    // under its credit reference (the cheque number of a payment); money
    // in is grouped under its debit reference. A voucher on the account on
    // both sides moves nothing. Nix1 keeps the vouchers as booked, so no
    // voucher record is written again.
    const QString signedAmount = QStringLiteral("CASE WHEN VouA0D = VouA0C THEN 0 WHEN VouA0D = ") + quoted
        + QStringLiteral(" THEN -VouAmt ELSE VouAmt END");
    const QString referenceOf = QStringLiteral("CASE WHEN VouA0D = ") + quoted + QStringLiteral(" THEN VouRfc ELSE VouRfd END");

    // 4. and 5. header and columns
    TFrmQ1V& flat = run.flat();
    reportengine::Report& r = flat.report();
    FlatLayoutRestore restore(r);
    run.SetFlatHeader(kyo::tr(N_("Cheques")), filterText);
    const bool details = d.withDetails();
    if (details)
        flat.placeColumns(QStringLiteral("2400010405"), QStringLiteral("100050080200160"));
    else
        flat.placeColumns(QStringLiteral("2405"), QStringLiteral("100160"));
    // the column header does not print; its captions head a spreadsheet
    flat.header(24).caption = kyo::tr(N_("Reference"));
    flat.header(0).caption = kyo::tr(N_("Number"));
    flat.header(1).caption = kyo::tr(N_("Date"));
    flat.header(4).caption = kyo::tr(N_("Payer/Payee"));
    flat.header(5).caption = kyo::tr(N_("Amount"));
    reportengine::Band& columns = *r.band(QStringLiteral("QRBCol"));
    columns.beforePrint = [](reportengine::Band&, bool& print) { print = false; };
    reportengine::Band& detail = *r.band(QStringLiteral("QRBDet"));
    constexpr double kPointSize = 10;
    const double lineHeight = kPointSize * reportengine::kUnitsPerPoint + 3;
    for (int n = 0; n < TFrmQ1V::kColumns; ++n) {
        flat.header(n).font.pointSize = kPointSize;
        flat.header(n).height = lineHeight;
        flat.data(n).font.pointSize = kPointSize;
        flat.data(n).height = lineHeight;
    }
    detail.height = lineHeight;
    flat.data(5).alignment = reportengine::HAlign::Right;
    flat.data(5).exportsNumber = true; // the amounts, in machine form
    // the 80 units of the date column hold a date with a two-digit year
    if (!ctx.app.dateFormats.shortFormat.isEmpty())
        flat.data(1).dateFormat = ctx.app.dateFormats.shortFormat;
    r.control(QStringLiteral("QLin01")).width = 780;
    r.control(QStringLiteral("QLin01")).height = lineHeight;
    r.orientation = reportengine::Orientation::Portrait;
    // the page header of the landscape design, moved into the 780 units of
    // the portrait line: the print date before the page number, the period
    // right-aligned at the end of the line
    r.control(QStringLiteral("LblPrj")).width = 295;
    r.control(QStringLiteral("LblFos")).left = 300;
    r.control(QStringLiteral("LblFos")).width = 105;
    r.control(QStringLiteral("LblDat")).left = 415;
    r.control(QStringLiteral("LblDat")).width = 265;
    r.control(QStringLiteral("LblPer")).left = 300;

    // 6. the output table
    engine::Table& out = flat.table();
    out.close();
    out.setFolder(folder);
    out.setFileName(QStringLiteral("Nix3.dbf"));
    out.setExclusive(true);
    out.open();
    out.emptyTable();
    std::vector<engine::Value> row(TFrmQ1V::kColumns);
    LineWriter lines(out, row);

    // 7. the vouchers in the order of their references, those of one
    // reference as Nix1 holds them; each reference's total is summed here,
    // every amount in the account's currency: a voucher in another
    // currency is converted at the rates of its value date, as the balance
    // calculation converts it, so a total never adds two currencies
    engine::Query vouchers;
    vouchers.setFolder(folder);
    vouchers.setSql(QStringLiteral("SELECT VouNum, VouDat, VouCur, ") + signedAmount
        + QStringLiteral(" AS VouAmt, VouWho, VouDes, ") + referenceOf
        + QStringLiteral(" AS VouRfd, VouVal FROM \"Nix1.dbf\" ORDER BY 7, rowid"));
    vouchers.setUnidirectional(true);
    vouchers.open();
    const bool zeroTotals = d.withZeroTotals();
    const bool otherTotals = d.withNonZeroTotals();
    constexpr int kValueDate = VOURFD + 1;
    auto converted = [&](double amount, const QString& currency, const QDate& value) {
        if (!run.currencies() || currency.isEmpty() || currency == accountCurrency)
            return amount;
        const double from = run.currencies()->CurRate(currency, value);
        const double to = run.currencies()->CurRate(accountCurrency, value);
        return from > 0 && to > 0 && std::isfinite(from / to) ? amount * from / to : amount;
    };
    struct Line {
        std::vector<engine::Value> fields;
        double amount = 0;
    };
    std::vector<Line> group;
    std::int64_t grand = 0;
    auto finishGroup = [&] {
        if (group.empty())
            return;
        std::int64_t total = 0;
        for (const Line& l : group)
            total += fixed4(l.amount);
        const engine::Value reference = group.front().fields[VOURFD];
        if (total == 0 ? zeroTotals : otherTotals) {
            if (details) {
                for (const Line& l : group) {
                    for (int i = 0; i <= VOURFD; ++i)
                        row[std::size_t(i)] = l.fields[std::size_t(i)];
                    row[VOUAMT] = engine::Value(l.amount);
                    row[5] = reportengine::amountText(l.amount, decimals);
                    lines.write();
                }
                if (group.size() > 1) {
                    row[5] = reportengine::amountText(fromFixed4(total), decimals);
                    lines.write();
                }
                row[TFrmQ1V::kMarkerField] = QStringLiteral("{E");
                lines.write();
            } else {
                row[5] = reportengine::amountText(fromFixed4(total), decimals);
                row[VOURFD] = reference;
                lines.write();
            }
            grand += total;
        }
        group.clear();
    };
    QString currentKey;
    for (vouchers.first(); !vouchers.eof(); vouchers.next()) {
        const QString key = referenceKey(vouchers.value(VOURFD));
        if (!group.empty() && key != currentKey)
            finishGroup();
        currentKey = key;
        Line l;
        l.fields.reserve(VOURFD + 1);
        for (int i = 0; i <= VOURFD; ++i)
            l.fields.push_back(vouchers.value(i));
        l.amount = converted(vouchers.value(VOUAMT).toDouble(), vouchers.value(2).toString().trimmed(),
            vouchers.value(kValueDate).toDate());
        group.push_back(std::move(l));
    }
    finishGroup();
    vouchers.close();

    // 8. the grand total
    if (otherTotals) {
        row[5] = reportengine::amountText(fromFixed4(grand), decimals);
        row[VOURFD] = kyo::tr(N_("Total"));
        lines.write();
    }

    // 9.
    lines.finish();
    run.ShowFlatReport();
}

} // namespace kyo::reports
