#include "reports/CrosstabReport.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "core/Dialogs.h"
#include "reportengine/DisplayMask.h"
#include "reports/ReportDialog.h"
#include "reports/ReportRun.h"
#include "reports/SqlText.h"
#include "reports/TFrmQ1C.h"
#include "store/ProjectSession.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"

#include <QHash>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kyo::reports {

namespace {

constexpr const char* kRowTotal = "{Row}"; // a horizontal account: the row totals
constexpr const char* kColTotal = "{Col}"; // a vertical account: the column totals

struct Account {
    QChar series;
    QString code;
    QString description;
};

// Amounts as the cell table holds them: cents, rounded half away from zero
// from the 15 digits a double carries.
std::int64_t cents(double amount)
{
    return std::llround(QString::number(amount * 100.0, 'g', 15).toDouble());
}

// Where the roll-up moves an entry booked on an account of one series: up
// the tree, one level at a time, from the series' greatest depth down to
// the level after the limit, as the accounts of each level say.
class RollUp {
public:
    RollUp(const QString& folder, QChar series, int limit, int greatestDepth)
    {
        for (int p = greatestDepth; p > limit; --p)
            levels_.emplace_back();
        if (levels_.empty())
            return;
        engine::Query q;
        q.setFolder(folder);
        q.setSql(QStringLiteral("SELECT AccCod, AccSub, AccLev FROM KyoAcc.dbf WHERE AccSer = ") + sqlText(series));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int level = int(q.value(2).toInt());
            if (level <= limit || level > greatestDepth)
                continue;
            // the first account of a code on a level moves its entries
            QHash<QString, QString>& moves = levels_[std::size_t(greatestDepth - level)];
            const QString code = q.value(0).toString().trimmed();
            if (!moves.contains(code))
                moves.insert(code, q.value(1).toString().trimmed());
        }
    }
    QString operator()(const QString& code)
    {
        if (levels_.empty())
            return code;
        auto known = done_.constFind(code);
        if (known != done_.constEnd())
            return *known;
        QString at = code;
        for (const QHash<QString, QString>& moves : levels_) {
            auto up = moves.constFind(at);
            if (up != moves.constEnd())
                at = *up;
        }
        done_.insert(code, at);
        return at;
    }

private:
    std::vector<QHash<QString, QString>> levels_; // deepest level first
    QHash<QString, QString> done_;
};

QString padded(const QString& code)
{
    return code.leftJustified(6, QLatin1Char(' '));
}

} // namespace

void CrosstabReport(ReportRun& run, TFrmQ1C& layout)
{
    const ReportDefinition d = run.def();
    RunContext& ctx = run.context();
    store::TDM1& dm = ctx.dm;
    const QString folder = ctx.app.projectFolder;
    if (layout.busy) {
        ctx.dialogs.information(kyo::tr(N_("Report still busy")));
        return;
    }
    const QChar q = QChar(u'0' + d.verticalSeries());
    const QChar h = QChar(u'0' + d.horizontalSeries());
    const bool income = ReportDefinition::isOn(d.income);
    const int levelV = d.verticalDepth();
    const int levelH = d.horizontalDepth();
    const QString target = d.currency;
    const QChar mode = d.currencyMode;

    // 1. the account condition
    QString tags = QStringLiteral("@TAG");
    QString selection[2] = { d.verticalText(), d.horizontalText() };
    for (QString& s : selection) {
        if (s.size() <= 1)
            continue;
        if (s.startsWith(QLatin1String("@T"))) {
            tags += s.mid(4);
            s = QStringLiteral("TagFld <> \" \"");
        }
    }
    QString condition = QStringLiteral("(AccTyp = '") + (income ? QStringLiteral("I')") : QStringLiteral("E')"));
    condition += QStringLiteral(" AND (((AccSer = '") + q + QStringLiteral("')") + QStringLiteral(" AND (AccLev <= ")
        + QString::number(levelV) + QLatin1Char(')');
    if (selection[0].size() > 1)
        condition += QStringLiteral(" AND (") + selection[0] + QLatin1Char(')');
    condition += QStringLiteral(") OR ((AccSer = '") + h + QStringLiteral("')") + QStringLiteral(" AND (AccLev <= ")
        + QString::number(levelH) + QLatin1Char(')');
    if (selection[1].size() > 1)
        condition += QStringLiteral(" AND (") + selection[1] + QLatin1Char(')');
    condition += QStringLiteral("))");

    // 2. the selected accounts
    if (tags.size() > 4)
        TagAccounts(dm, tags);
    store::copyToScratch(folder + QStringLiteral("KyoAcc.dbf"), folder, QStringLiteral("Nix2.dbf"));
    engine::Query sql;
    sql.setFolder(folder);
    sql.setSql(QStringLiteral("DELETE FROM Nix2.dbf WHERE NOT(") + condition + QLatin1Char(')'));
    sql.exec();

    // 3. the period's vouchers
    store::copyTemplateToScratch(ctx.app.programFolder, QStringLiteral("KyoVou.dbf"), folder, QStringLiteral("Nix1.dbf"));
    run.FillPeriodVouchers(mode == QLatin1Char('S') ? QStringLiteral(" AND (VouCur=") + sqlText(target) + QLatin1Char(')')
                                                     : QString());

    // The accounts left, in stored order, read through TblAc1; it is bound
    // to the project's accounts again however the run ends.
    std::vector<Account> accounts;
    engine::Table& ac1 = dm.TblAc1;
    struct Rebind {
        engine::Table& t;
        QString folder;
        bool wasOpen;
        ~Rebind()
        {
            try {
                t.close();
                t.setFilter({});
                t.setFolder(folder);
                t.setFileName(QStringLiteral("KyoAcc.dbf"));
                t.setExclusive(false);
                if (wasOpen)
                    t.open();
            } catch (const engine::EngineError&) {
                // the run reports its own failure
            }
        }
    } rebind { ac1, folder, ac1.isOpen() };
    ac1.close();
    ac1.setFilter({});
    ac1.setFolder(folder);
    ac1.setFileName(QStringLiteral("Nix2.dbf"));
    ac1.setExclusive(false);
    ac1.open();
    QHash<QString, int> vertical, horizontal; // selected codes of each side
    for (ac1.first(); !ac1.eof(); ac1.next()) {
        const QString series = ac1.field(u"ACCSER").asString().trimmed();
        Account a { series.isEmpty() ? QLatin1Char(' ') : series.at(0), ac1.field(u"ACCCOD").asString().trimmed(),
            ac1.field(u"ACCDES").asString().trimmed() };
        if (a.series == q)
            vertical.insert(a.code, 0);
        if (a.series == h)
            horizontal.insert(a.code, 0);
        accounts.push_back(std::move(a));
    }
    ac1.close();

    // 4. to 7. the cell entries of every voucher (its credit and its debit
    // accounts of both series), rolled up, kept when both accounts are
    // selected, and totalled by cell, row, column and in all; in one pass
    // over the vouchers
    const std::int64_t creditSign = income ? -1 : 1;
    const std::int64_t debitSign = -creditSign;
    RollUp upV(folder, q, levelV, dm.state.greatestDepth[std::size_t(d.verticalSeries())]);
    RollUp upH(folder, h, levelH, dm.state.greatestDepth[std::size_t(d.horizontalSeries())]);
    QHash<QString, std::int64_t> totals; // "vertical|horizontal" to cents
    auto add = [&](const QString& v, const QString& hz, std::int64_t amount) {
        totals[v + QLatin1Char('|') + hz] += amount;
    };
    {
        engine::Query vouchers;
        vouchers.setFolder(folder);
        vouchers.setSql(QStringLiteral("SELECT VouAmt, VouCur, VouVal, VouA%1C, VouA%2C, VouA%1D, VouA%2D FROM Nix1.dbf")
                            .arg(q)
                            .arg(h));
        vouchers.setUnidirectional(true);
        vouchers.open();
        currency::Currencies* currencies = run.currencies();
        for (vouchers.first(); !vouchers.eof(); vouchers.next()) {
            double amount = vouchers.value(0).toDouble();
            // a total never adds two currencies: whatever the mode, an
            // amount in another currency is converted to the report's at
            // the rates of its value date, as the balance calculation does
            // (the selected mode reads the report's currency alone)
            if (currencies) {
                const QString currency = vouchers.value(1).toString().trimmed();
                if (currency != target) {
                    const QDate value = vouchers.value(2).toDate();
                    amount = amount * currencies->CurRate(currency, value) / currencies->CurRate(target, value);
                }
            }
            const std::int64_t c = cents(amount);
            for (int side = 0; side < 2; ++side) {
                const QString v = upV(vouchers.value(3 + 2 * side).toString().trimmed());
                const QString hz = upH(vouchers.value(4 + 2 * side).toString().trimmed());
                auto inV = vertical.find(v);
                auto inH = horizontal.find(hz);
                if (inV == vertical.end() || inH == horizontal.end())
                    continue;
                ++*inV;
                ++*inH;
                const std::int64_t signedAmount = (side == 0 ? creditSign : debitSign) * c;
                add(v, hz, signedAmount);
                add(v, QLatin1String(kRowTotal), signedAmount);
                add(QLatin1String(kColTotal), hz, signedAmount);
                add(QLatin1String(kColTotal), QLatin1String(kRowTotal), signedAmount);
            }
        }
    }

    // 8. rows and columns without any entry go when position 2 asks
    const bool dropEmpty = d.optionSet();
    // 9. the total pseudo-accounts come last
    const QString total = kyo::tr(N_("Total"));
    accounts.push_back({ h, QLatin1String(kRowTotal), total });
    accounts.push_back({ q, QLatin1String(kColTotal), total });
    auto kept = [&](const Account& a) {
        if (!dropEmpty || a.code.startsWith(QLatin1Char('{')))
            return true;
        return (a.series != q || vertical.value(a.code) > 0) && (a.series != h || horizontal.value(a.code) > 0);
    };
    std::vector<const Account*> rows, columns;
    for (const Account& a : accounts) {
        if (!kept(a))
            continue;
        if (a.series == h)
            columns.push_back(&a);
        if (a.series == q)
            rows.push_back(&a);
    }

    // 10. page geometry
    int decimals = 2;
    if (run.currencies())
        if (const currency::CurrencyEntry* c = run.currencies()->find(target))
            decimals = c->decimals == QLatin1Char('2') ? 2 : 0;
    const int n = int(columns.size());
    const CrosstabGeometry g = crosstabGeometry(n, decimals);
    layout.setGeometry(g);

    // 11. the lines, slice by slice
    store::copyTemplateToScratch(ctx.app.programFolder, QStringLiteral("KyoTab.dbf"), folder, QStringLiteral("Nix3.dbf"));
    engine::Table& out = layout.table();
    out.close();
    out.setFolder(folder);
    out.setFileName(QStringLiteral("Nix3.dbf"));
    out.setExclusive(true);
    out.open();
    out.emptyTable();
    constexpr int kAcod = 0;
    constexpr int kSlice = 1 + TFrmQ1C::kTextColumns;
    std::size_t nextColumn = 0;
    for (int j = 1; j <= g.slices; ++j) {
        std::vector<engine::Value> line(kSlice + 1);
        line[kAcod] = engine::Value(QLatin1String(TFrmQ1C::kSliceMarker));
        line[kSlice] = engine::Value(j);
        int first = 1;
        if (j == 1) {
            line[1] = engine::Value(kyo::tr(N_("Description")));
            first = 2;
        }
        const int last = j == g.slices ? n - (g.slices - 1) * g.perSlice + 1 : g.perSlice;
        std::vector<QString> codes(std::size_t(last + 1));
        for (int k = first; k <= last && nextColumn < columns.size(); ++k, ++nextColumn) {
            line[std::size_t(k)] = engine::Value(columns[nextColumn]->description);
            codes[std::size_t(k)] = columns[nextColumn]->code;
        }
        out.appendRecord(line);
        for (const Account* row : rows) {
            std::vector<engine::Value> cells(kSlice + 1);
            cells[kAcod] = engine::Value(padded(row->code));
            if (j == 1)
                cells[1] = engine::Value(row->description);
            for (int k = first; k <= last; ++k) {
                if (codes[std::size_t(k)].isEmpty())
                    continue;
                auto cell = totals.constFind(row->code + QLatin1Char('|') + codes[std::size_t(k)]);
                if (cell != totals.constEnd())
                    cells[std::size_t(k)] = engine::Value(reportengine::amountText(double(*cell) / 100.0, decimals));
            }
            cells[kSlice] = engine::Value(j);
            out.appendRecord(cells);
        }
    }

    // 12. headers and output
    reportengine::Report& r = layout.report();
    const store::ProjectSession& session = ctx.session;
    const QString title = run.ReportTitle();
    r.title = title;
    r.control(QStringLiteral("LblPrj")).caption = session.header.title;
    r.control(QStringLiteral("LblFos")).caption = session.header.projectCode;
    r.control(QStringLiteral("LblCmp")).caption = ctx.app.companyName;
    r.control(QStringLiteral("LblDat")).caption = run.printDateText();
    r.control(QStringLiteral("LblPag")).caption = kyo::tr(N_("Page "));
    r.control(QStringLiteral("QRLbCdC")).caption = kyo::tr(N_("Account "));
    r.control(QStringLiteral("LblRep")).caption = title + QStringLiteral(" [")
        + dm.state.seriesName[std::size_t(d.verticalSeries())].trimmed() + QStringLiteral("] \\ [")
        + dm.state.seriesName[std::size_t(d.horizontalSeries())].trimmed() + QStringLiteral("]  -  ")
        + (income ? kyo::tr(N_("Income")) : kyo::tr(N_("Expense"))) + QStringLiteral(", ") + run.PeriodText()
        + QStringLiteral(",  ") + kyo::tr(N_("Currency")) + QStringLiteral(" = ") + target
        + (mode == QLatin1Char('S') ? kyo::tr(N_(" (Selected)")) : kyo::tr(N_(" (Converted)")));
    const QString caption = kyo::tr(N_("Preview")) + QStringLiteral(" : ") + title;
    layout.busy = true;
    struct Done {
        TFrmQ1C& layout;
        ~Done()
        {
            layout.busy = false;
            layout.table().close();
        }
    } done { layout };
    std::optional<reportengine::PreparedReport> prepared = run.prepare([&layout] { return layout.prepare(); });
    if (prepared)
        run.Deliver(r, *prepared, caption);
    run.ResetAccCursor();
}

} // namespace kyo::reports
