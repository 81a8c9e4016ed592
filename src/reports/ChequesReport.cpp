#include "reports/ChequesReport.h"

#include "app/AppState.h"
#include "app/Translation.h"
#include "currency/Currencies.h"
#include "engine/Query.h"
#include "reportengine/DisplayMask.h"
#include "reports/ReportRun.h"
#include "reports/SqlText.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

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

} // namespace

void ChequesReport(ReportRun& run)
{
    const ReportDefinition d = run.def();
    RunContext& ctx = run.context();
    store::TDM1& dm = ctx.dm;
    const QString folder = ctx.app.projectFolder;

    // 1. the account, its filter text and the amount mask
    const QString code = d.mid(39, 6).trimmed();
    run.ResetAccCursor();
    engine::Table& acc = dm.TblAcc;
    if (code.isEmpty()
        || !acc.locate(QStringLiteral("ACCSER;ACCCOD"), { engine::Value(QStringLiteral("0")), engine::Value(code) }))
        return;
    const QString accountCurrency = acc.field(u"ACCCUR").asString().trimmed();
    const QString filterText = code + QLatin1Char(' ') + acc.field(u"ACCDES").asString().trimmed()
        + QStringLiteral(" - ") + accountCurrency;
    QString mask = QStringLiteral("#,##0");
    if (run.currencies)
        if (const currency::CurrencyEntry* c = run.currencies->find(accountCurrency))
            if (c->decimals == QLatin1Char('2'))
                mask += QStringLiteral(".00");

    // 2. the account's vouchers of the period
    const QString voucherTemplate = QStringLiteral("KyoVou.dbf");
    store::copyTemplateToScratch(ctx.app.programFolder, voucherTemplate, folder, QStringLiteral("Nix1.dbf"));
    store::copyTemplateToScratch(ctx.app.programFolder, voucherTemplate, folder, QStringLiteral("Nix3.dbf"));
    const QString quoted = sqlText(code);
    run.FillPeriodVouchers(QStringLiteral(" AND (VouA0D=") + quoted + QStringLiteral(" OR VouA0C=") + quoted
        + QLatin1Char(')'));

    // 3. signs: a voucher on the account on both sides moves nothing; money
    // out counts negative and is grouped by its credit reference
    {
        engine::Query q;
        q.setFolder(folder);
        q.setSql(QStringLiteral("UPDATE Nix1.dbf SET VouAmt = 0 WHERE VouA0D = VouA0C"));
        q.exec();
        q.setSql(QStringLiteral("UPDATE Nix1.dbf SET VouAmt = -VouAmt, VouRfd = VouRfc WHERE VouA0C = ") + quoted);
        q.exec();
    }

    // 4. and 5. header and columns
    TFrmQ1V& flat = run.flat();
    reportengine::Report& r = flat.report();
    FlatLayoutRestore restore(r);
    run.SetFlatHeader(kyo::tr(N_("Cheques")), filterText);
    const bool details = d.at(7) == QLatin1Char('1');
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
    r.control(QStringLiteral("LblFos")).width = 110;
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
    run.outputTable = &out;
    std::vector<engine::Value>& row = run.row;

    // 7. the references in order with their totals; the vouchers in the
    // same order, read on from where the previous printed reference ended
    engine::Query vouchers;
    vouchers.setFolder(folder);
    vouchers.setSql(QStringLiteral("SELECT * FROM \"Nix1.dbf\" ORDER BY VouRfd"));
    vouchers.setUnidirectional(true);
    engine::Query totals;
    totals.setFolder(folder);
    totals.setSql(
        QStringLiteral("SELECT VouRfD, SUM(VouAmt) FROM \"Nix1.dbf\"") + QStringLiteral(" GROUP BY VouRfd ORDER BY VouRfd"));
    totals.setUnidirectional(true);
    totals.open();
    if (details) {
        vouchers.open();
        vouchers.first();
    }
    const bool zeroTotals = d.at(5) == QLatin1Char('1');
    const bool otherTotals = d.at(6) == QLatin1Char('1');
    std::int64_t grand = 0;
    for (totals.first(); !totals.eof(); totals.next()) {
        const engine::Value reference = totals.value(0);
        const QString key = referenceKey(reference);
        const std::int64_t total = fixed4(totals.value(1).toDouble());
        if (!(total == 0 ? zeroTotals : otherTotals))
            continue;
        if (details) {
            // both statements are in the same order: the vouchers of this
            // reference follow those already read (and those of references
            // passed over). Should the orders ever differ, the search starts
            // again from the first voucher rather than miss any.
            auto seek = [&] {
                while (!vouchers.eof() && referenceKey(vouchers.value(VOURFD)) != key)
                    vouchers.next();
            };
            seek();
            if (vouchers.eof()) {
                vouchers.close();
                vouchers.open();
                vouchers.first();
                seek();
            }
            int printed = 0;
            for (; !vouchers.eof() && referenceKey(vouchers.value(VOURFD)) == key; vouchers.next()) {
                for (int i = 0; i <= VOURFD; ++i)
                    row[std::size_t(i)] = vouchers.value(i);
                row[5] = reportengine::applyMask(vouchers.value(VOUAMT).toDouble(), mask);
                run.AppendRow();
                ++printed;
            }
            if (printed > 1) {
                row[5] = reportengine::applyMask(fromFixed4(total), mask);
                run.AppendRow();
            }
            row[TFrmQ1V::kMarkerField] = QStringLiteral("{E");
            run.AppendRow();
        } else {
            row[5] = reportengine::applyMask(fromFixed4(total), mask);
            row[VOURFD] = reference;
            run.AppendRow();
        }
        grand += total;
    }
    totals.close();
    vouchers.close();

    // 8. the grand total
    if (otherTotals) {
        row[5] = reportengine::applyMask(fromFixed4(grand), mask);
        row[VOURFD] = kyo::tr(N_("Total"));
        run.AppendRow();
    }

    // 9.
    run.ShowFlatReport();
}

} // namespace kyo::reports
