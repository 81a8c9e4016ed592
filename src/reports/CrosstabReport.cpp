#include "reports/CrosstabReport.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "core/Dialogs.h"
#include "reportengine/DisplayMask.h"
#include "reports/FamilyBuilder.h"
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
#include <optional>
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

// Binds the accounts cursor TblAc1 to the project's accounts again when the
// builder ends, however it ends.
class AccountsCursorRebind {
public:
    AccountsCursorRebind(engine::Table& cursor, const QString& folder)
        : cursor_(cursor), folder_(folder), wasOpen_(cursor.isOpen())
    {
    }
    ~AccountsCursorRebind()
    {
        try {
            cursor_.close();
            cursor_.setFilter({});
            cursor_.setFolder(folder_);
            cursor_.setFileName(QStringLiteral("KyoAcc.dbf"));
            cursor_.setExclusive(false);
            if (wasOpen_)
                cursor_.open();
        } catch (const engine::EngineError&) {
            // the run reports its own failure
        }
    }

private:
    engine::Table& cursor_;
    QString folder_;
    bool wasOpen_;
};

// The output table's fields: the row's code, the texts, the slice.
constexpr int kAcod = 0;
constexpr int kSlice = 1 + TFrmQ1C::kTextColumns;

class CrosstabBuilder : public FamilyBuilder {
public:
    CrosstabBuilder(ReportRun& run, TFrmQ1C& layout)
        : FamilyBuilder(run), layout_(layout), rebind_(ctx_.dm.TblAc1, folder_)
    {
    }
    ~CrosstabBuilder() override
    {
        if (delivering_) {
            layout_.busy = false;
            layout_.table().close();
        }
    }

protected:
    bool plan() override;
    bool selectAccounts() override;
    bool gatherVouchers() override;
    bool compute() override;
    bool layOut() override;
    bool deliver() override;

private:
    QString accountCondition(QString& tags);
    void readAccounts();
    void addEntries(const QString& v, const QString& h, std::int64_t amount);
    void sumVouchers();
    void keepRowsAndColumns();
    void writeSlice(int slice);
    void setHeader();

    TFrmQ1C& layout_;
    AccountsCursorRebind rebind_;
    QChar vSeries_, hSeries_; // the series digits of the rows and the columns
    bool income_ = false;
    int levelV_ = 0, levelH_ = 0;
    QString target_; // the report's currency
    QChar mode_;
    std::vector<Account> accounts_; // in stored order, the totals last
    QHash<QString, int> vertical_, horizontal_; // selected codes of each side and their entries
    QHash<QString, std::int64_t> totals_; // "vertical|horizontal" to cents
    std::vector<const Account*> rows_, columns_;
    int decimals_ = 2;
    CrosstabGeometry geometry_;
    std::size_t nextColumn_ = 0;
    RowBuffer row_; // the line being written
    std::optional<RowWriter> writer_;
    bool delivering_ = false;
};

bool CrosstabBuilder::plan()
{
    if (layout_.busy) {
        ctx_.dialogs.information(kyo::tr(N_("Report still busy")));
        return false;
    }
    vSeries_ = QChar(u'0' + def_.verticalSeries());
    hSeries_ = QChar(u'0' + def_.horizontalSeries());
    income_ = ReportDefinition::isOn(def_.income);
    levelV_ = def_.verticalDepth();
    levelH_ = def_.horizontalDepth();
    target_ = def_.currency;
    mode_ = def_.currencyMode;
    return true;
}

// The accounts of both sides: of the crosstab's type, of the side's series
// up to its level and selected by the side's filter or tag list; tags gets
// the tag lists of both sides, to be tagged at once.
QString CrosstabBuilder::accountCondition(QString& tags)
{
    tags = QStringLiteral("@TAG");
    QString selection[2] = { def_.verticalText(), def_.horizontalText() };
    for (QString& s : selection) {
        if (s.size() <= 1)
            continue;
        if (s.startsWith(QLatin1String("@T"))) {
            tags += s.mid(4);
            s = QStringLiteral("TagFld <> \" \"");
        }
    }
    QString condition = QStringLiteral("(AccTyp = '") + (income_ ? QStringLiteral("I')") : QStringLiteral("E')"));
    condition += QStringLiteral(" AND (((AccSer = '") + vSeries_ + QStringLiteral("')") + QStringLiteral(" AND (AccLev <= ")
        + QString::number(levelV_) + QLatin1Char(')');
    if (selection[0].size() > 1)
        condition += QStringLiteral(" AND (") + selection[0] + QLatin1Char(')');
    condition += QStringLiteral(") OR ((AccSer = '") + hSeries_ + QStringLiteral("')") + QStringLiteral(" AND (AccLev <= ")
        + QString::number(levelH_) + QLatin1Char(')');
    if (selection[1].size() > 1)
        condition += QStringLiteral(" AND (") + selection[1] + QLatin1Char(')');
    return condition + QStringLiteral("))");
}

bool CrosstabBuilder::selectAccounts()
{
    QString tags;
    const QString condition = accountCondition(tags);
    if (tags.size() > 4)
        TagAccounts(ctx_.dm, tags);
    store::copyToScratch(folder_ + QStringLiteral("KyoAcc.dbf"), folder_, QStringLiteral("Nix2.dbf"));
    engine::Query sql;
    sql.setFolder(folder_);
    sql.setSql(QStringLiteral("DELETE FROM Nix2.dbf WHERE NOT(") + condition + QLatin1Char(')'));
    sql.exec();
    return true;
}

bool CrosstabBuilder::gatherVouchers()
{
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoVou.dbf"), folder_, QStringLiteral("Nix1.dbf"));
    run_.FillPeriodVouchers(mode_ == QLatin1Char('S') ? QStringLiteral(" AND (VouCur=") + sqlText(target_) + QLatin1Char(')')
                                                      : QString());
    return true;
}

// The accounts left, in stored order, read through TblAc1 (bound to the
// project's accounts again when the builder ends).
void CrosstabBuilder::readAccounts()
{
    engine::Table& ac1 = ctx_.dm.TblAc1;
    ac1.close();
    ac1.setFilter({});
    ac1.setFolder(folder_);
    ac1.setFileName(QStringLiteral("Nix2.dbf"));
    ac1.setExclusive(false);
    ac1.open();
    for (ac1.first(); !ac1.eof(); ac1.next()) {
        const QString series = ac1.field(u"ACCSER").asString().trimmed();
        Account a { series.isEmpty() ? QLatin1Char(' ') : series.at(0), ac1.field(u"ACCCOD").asString().trimmed(),
            ac1.field(u"ACCDES").asString().trimmed() };
        if (a.series == vSeries_)
            vertical_.insert(a.code, 0);
        if (a.series == hSeries_)
            horizontal_.insert(a.code, 0);
        accounts_.push_back(std::move(a));
    }
    ac1.close();
}

bool CrosstabBuilder::compute()
{
    readAccounts();
    sumVouchers();
    keepRowsAndColumns();
    return true;
}

void CrosstabBuilder::addEntries(const QString& v, const QString& h, std::int64_t amount)
{
    totals_[v + QLatin1Char('|') + h] += amount;
    totals_[v + QLatin1Char('|') + QLatin1String(kRowTotal)] += amount;
    totals_[QLatin1String(kColTotal) + QLatin1Char('|') + h] += amount;
    totals_[QLatin1String(kColTotal) + QLatin1Char('|') + QLatin1String(kRowTotal)] += amount;
}

// The cell entries of every voucher (its credit and its debit accounts of
// both series), rolled up, kept when both accounts are selected, and
// totalled by cell, row, column and in all, in one pass over the vouchers.
void CrosstabBuilder::sumVouchers()
{
    const std::int64_t creditSign = income_ ? -1 : 1;
    const std::int64_t debitSign = -creditSign;
    RollUp upV(folder_, vSeries_, levelV_, ctx_.dm.state.greatestDepth[std::size_t(def_.verticalSeries())]);
    RollUp upH(folder_, hSeries_, levelH_, ctx_.dm.state.greatestDepth[std::size_t(def_.horizontalSeries())]);
    engine::Query vouchers;
    vouchers.setFolder(folder_);
    vouchers.setSql(QStringLiteral("SELECT VouAmt, VouCur, VouVal, VouA%1C, VouA%2C, VouA%1D, VouA%2D FROM Nix1.dbf")
                        .arg(vSeries_)
                        .arg(hSeries_));
    vouchers.setUnidirectional(true);
    vouchers.open();
    currency::Currencies* currencies = run_.currencies();
    for (vouchers.first(); !vouchers.eof(); vouchers.next()) {
        double amount = vouchers.value(0).toDouble();
        // a total never adds two currencies: whatever the mode, an amount in
        // another currency is converted to the report's at the rates of its
        // value date, as the balance calculation does (the selected mode
        // reads the report's currency alone)
        if (currencies) {
            const QString currency = vouchers.value(1).toString().trimmed();
            if (currency != target_) {
                const QDate value = vouchers.value(2).toDate();
                amount = amount * currencies->CurRate(currency, value) / currencies->CurRate(target_, value);
            }
        }
        const std::int64_t c = cents(amount);
        for (int side = 0; side < 2; ++side) {
            const QString v = upV(vouchers.value(3 + 2 * side).toString().trimmed());
            const QString hz = upH(vouchers.value(4 + 2 * side).toString().trimmed());
            auto inV = vertical_.find(v);
            auto inH = horizontal_.find(hz);
            if (inV == vertical_.end() || inH == horizontal_.end())
                continue;
            ++*inV;
            ++*inH;
            addEntries(v, hz, (side == 0 ? creditSign : debitSign) * c);
        }
    }
}

// Rows and columns without any entry go when position 2 asks; the total
// pseudo-accounts come last.
void CrosstabBuilder::keepRowsAndColumns()
{
    const bool dropEmpty = def_.optionSet();
    const QString total = kyo::tr(N_("Total"));
    accounts_.push_back({ hSeries_, QLatin1String(kRowTotal), total });
    accounts_.push_back({ vSeries_, QLatin1String(kColTotal), total });
    auto kept = [&](const Account& a) {
        if (!dropEmpty || a.code.startsWith(QLatin1Char('{')))
            return true;
        return (a.series != vSeries_ || vertical_.value(a.code) > 0)
            && (a.series != hSeries_ || horizontal_.value(a.code) > 0);
    };
    for (const Account& a : accounts_) {
        if (!kept(a))
            continue;
        if (a.series == hSeries_)
            columns_.push_back(&a);
        if (a.series == vSeries_)
            rows_.push_back(&a);
    }
}

bool CrosstabBuilder::layOut()
{
    if (run_.currencies())
        if (const currency::CurrencyEntry* c = run_.currencies()->find(target_))
            decimals_ = c->decimals == QLatin1Char('2') ? 2 : 0;
    geometry_ = crosstabGeometry(int(columns_.size()), decimals_);
    layout_.setGeometry(geometry_);
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoTab.dbf"), folder_, QStringLiteral("Nix3.dbf"));
    engine::Table& out = layout_.table();
    store::openScratchTable(out, folder_, QStringLiteral("Nix3.dbf"), store::ScratchContent::Empty);
    writer_.emplace(*out.file(), row_);
    for (int j = 1; j <= geometry_.slices; ++j)
        writeSlice(j);
    writer_->flush();
    writer_.reset();
    out.close(); // the layout opens it again to print
    setHeader();
    return true;
}

// A slice's line of headings ({{), then one line per row.
void CrosstabBuilder::writeSlice(int j)
{
    const CrosstabGeometry& g = geometry_;
    const int n = int(columns_.size());
    RowBuffer& line = row_;
    line[kAcod] = engine::Value(QLatin1String(TFrmQ1C::kSliceMarker));
    line[kSlice] = engine::Value(j);
    int first = 1;
    if (j == 1) {
        line[1] = engine::Value(kyo::tr(N_("Description")));
        first = 2;
    }
    const int last = j == g.slices ? n - (g.slices - 1) * g.perSlice + 1 : g.perSlice;
    std::vector<QString> codes(std::size_t(last + 1));
    for (int k = first; k <= last && nextColumn_ < columns_.size(); ++k, ++nextColumn_) {
        line[std::size_t(k)] = engine::Value(columns_[nextColumn_]->description);
        codes[std::size_t(k)] = columns_[nextColumn_]->code;
    }
    writer_->write();
    for (const Account* row : rows_) {
        RowBuffer& cells = row_;
        cells[kAcod] = engine::Value(padded(row->code));
        if (j == 1)
            cells[1] = engine::Value(row->description);
        for (int k = first; k <= last; ++k) {
            if (codes[std::size_t(k)].isEmpty())
                continue;
            auto cell = totals_.constFind(row->code + QLatin1Char('|') + codes[std::size_t(k)]);
            if (cell != totals_.constEnd())
                cells[std::size_t(k)] = engine::Value(reportengine::amountText(double(*cell) / 100.0, decimals_));
        }
        cells[kSlice] = engine::Value(j);
        writer_->write();
    }
}

void CrosstabBuilder::setHeader()
{
    reportengine::Report& r = layout_.report();
    const store::ProjectSession& session = ctx_.session;
    const QString title = run_.ReportTitle();
    r.title = title;
    r.control(QStringLiteral("LblPrj")).caption = session.header.title;
    r.control(QStringLiteral("LblFos")).caption = session.header.projectCode;
    r.control(QStringLiteral("LblCmp")).caption = ctx_.app.companyName;
    r.control(QStringLiteral("LblDat")).caption = run_.printDateText();
    r.control(QStringLiteral("LblPag")).caption = kyo::tr(N_("Page "));
    r.control(QStringLiteral("QRLbCdC")).caption = kyo::tr(N_("Account "));
    r.control(QStringLiteral("LblRep")).caption = title + QStringLiteral(" [")
        + ctx_.dm.state.seriesName[std::size_t(def_.verticalSeries())].trimmed() + QStringLiteral("] \\ [")
        + ctx_.dm.state.seriesName[std::size_t(def_.horizontalSeries())].trimmed() + QStringLiteral("]  -  ")
        + (income_ ? kyo::tr(N_("Income")) : kyo::tr(N_("Expense"))) + QStringLiteral(", ") + run_.PeriodText()
        + QStringLiteral(",  ") + kyo::tr(N_("Currency")) + QStringLiteral(" = ") + target_
        + (mode_ == QLatin1Char('S') ? kyo::tr(N_(" (Selected)")) : kyo::tr(N_(" (Converted)")));
}

bool CrosstabBuilder::deliver()
{
    layout_.busy = true;
    delivering_ = true;
    std::optional<reportengine::PreparedReport> prepared = run_.prepare([this] { return layout_.prepare(); });
    if (prepared)
        run_.Deliver(layout_.report(), *prepared, previewCaption());
    run_.ResetAccCursor();
    return prepared.has_value();
}

} // namespace

void buildCrosstabReport(ReportRun& run, TFrmQ1C& layout)
{
    CrosstabBuilder(run, layout).build();
}

} // namespace kyo::reports
