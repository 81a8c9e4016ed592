#include "charts/ChartFigures.h"

#include "core/StepBuilder.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "store/ProjectFiles.h"
#include "definition/ReportDefinition.h"
#include "reports/SummaryReport.h"
#include "store/ProjectHeader.h"
#include "store/ScratchTables.h"
#include "store/TableLayouts.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace kyo::charts
{

namespace
{

// The chart's copy of the accounts, which the calculation runs on.
constexpr const char* kChartAccounts = "NixCh.dbf";

double round4(double v)
{
    const double r = std::round(v * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}

struct AccountRow {
    QChar series;
    QChar type;
    QString code;
    QString sub;
    int level = 0;
    QString description;
    QString tag;
};

std::vector<AccountRow> readAccounts(const QString& folder, const QString& fileName)
{
    using namespace store::AccountField;
    std::vector<AccountRow> rows;
    engine::Table t;
    t.setFolder(folder);
    t.setFileName(fileName);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        AccountRow a;
        const QString ser = t.value(ACCSER).toString();
        a.series = ser.isEmpty() ? QLatin1Char(' ') : ser.at(0);
        const QString typ = t.value(ACCTYP).toString();
        a.type = typ.isEmpty() ? QLatin1Char(' ') : typ.at(0);
        a.code = t.value(ACCCOD).toString().trimmed();
        a.sub = t.value(ACCSUB).toString().trimmed();
        a.level = int(t.value(ACCLEV).toInt());
        a.description = t.value(ACCDES).toString().trimmed();
        rows.push_back(std::move(a));
    }
    t.close();
    return rows;
}

QString key(QChar series, const QString& code)
{
    return QString(series) + QLatin1Char('|') + code;
}

// The (series, code) pairs of a tag list ("@TAG" then 8 characters an entry).
QSet<QString> taggedAccounts(const QString& selection)
{
    QSet<QString> tagged;
    for (qsizetype i = 4; i + 2 <= selection.size(); i += 8)
        tagged.insert(key(selection.at(i + 1), selection.mid(i + 2, 6).trimmed()));
    return tagged;
}

// The base of the three charts' builders: the request, its period and the
// outcome the steps fill. A step that meets an error says it in the
// outcome and ends the build; a cancelled calculation ends it without one.
class ChartBuilder : public app::StepBuilder
{
public:
    ChartBuilder(const ChartSource& source, const ChartRequest& request, ChartOutcome& out)
        : s_(source), r_(request), def_(request.definition), out_(out)
    {
    }

protected:
    bool plan() override;
    // The calculation over the chart's copy of the accounts; false when cancelled.
    bool calculate(const QDate& from, const QDate& until, const std::vector<QDate>& buckets,
        std::vector<periods::AccountFigures>& figures);
    QString target() const
    {
        const QString c = def_.currency.trimmed();
        return c.isEmpty() && s_.header ? s_.header->currency.trimmed() : c;
    }
    QDate from() const { return r_.from.isValid() && r_.until.isValid() ? r_.from : def_.period.from.read(s_.today); }
    QDate until() const { return r_.from.isValid() && r_.until.isValid() ? r_.until : def_.period.until.read(s_.today); }
    bool fail(const QString& error)
    {
        out_.error = error;
        return false;
    }

    const ChartSource& s_;
    const ChartRequest& r_;
    const definition::ReportDefinition& def_;
    ChartOutcome& out_;
};

bool ChartBuilder::plan()
{
    ChartFigures& f = out_.figures;
    f.kind = r_.kind;
    f.series = def_.verticalSeries();
    f.level = def_.verticalDepth();
    f.from = from();
    f.until = until();
    // over time, the current period stands for the whole life of the project:
    // from its start (the archive) to the period's end
    const bool exact = r_.from.isValid() && r_.until.isValid();
    if (r_.kind != ChartKind::Budget && !exact && def_.period.kind.toUpper() == QLatin1Char('C') && s_.currencies
        && s_.currencies->StartDate.isValid() && s_.currencies->StartDate < f.from)
        f.from = s_.currencies->StartDate;
    if (f.from > f.until)
        return fail(kyo::tr(N_("The period ends before it begins")));
    if (r_.kind != ChartKind::Rates)
        f.currency = target();
    return true;
}

bool ChartBuilder::calculate(const QDate& from, const QDate& until, const std::vector<QDate>& buckets,
    std::vector<periods::AccountFigures>& figures)
{
    periods::BalanceJob job;
    job.firstSeries = job.lastSeries = def_.verticalSeries();
    job.currency = target().leftJustified(3, QLatin1Char(' ')).left(3);
    // a chart shows one currency: every figure converted into it, or only
    // the vouchers in it
    job.currencyMode = def_.currencyMode == QLatin1Char('S') ? QLatin1Char('S') : QLatin1Char('C');
    job.period = definition::Period::of(def_.period.byValueDate() ? QLatin1Char('v') : QLatin1Char('t'), from, until);
    job.projectFolder = s_.projectFolder;
    job.programFolder = s_.programFolder;
    job.accountsPath = store::scratchPath(s_.projectFolder, QString::fromLatin1(kChartAccounts));
    job.seriesCount = s_.seriesCount;
    job.currencyCount = s_.currencies ? s_.currencies->CurCount() : 1;
    currency::Currencies* currencies = s_.currencies;
    job.rate
        = [currencies](QStringView code, QDate date) { return currencies ? currencies->CurRate(code, date) : 1.0; };
    job.budgetDate = s_.header ? store::dateOfDayNumber(s_.header->budgetRateDate) : QDate();
    job.today = s_.today;
    job.from = from;
    job.until = until;
    job.dateFormat = s_.dateFormat;
    job.writeAccounts = false;
    job.gatherVouchers = false;
    job.bucketStarts = buckets;
    periods::BalanceResult result = s_.balances ? s_.balances->runBalances(job) : periods::calculateBalances(job);
    if (result.outcome != periods::Completed) {
        // the progress window has shown an error already
        if (!s_.balances || !s_.balances->showsErrors())
            out_.error = result.error.simplified();
        return false;
    }
    figures = std::move(result.accounts);
    return true;
}

// Budget against actual: the income and expense accounts of the chosen
// types, rolled up to the level.
class BudgetChart : public ChartBuilder
{
public:
    using ChartBuilder::ChartBuilder;

protected:
    bool selectAccounts() override;
    bool compute() override;
    bool deliver() override;

private:
    struct Sum {
        QChar type;
        QString description;
        long double actual = 0;
        long double budget = 0;
    };
    bool tags_ = false;
    std::map<QString, Sum> sums_; // by type and code, in code order
};

bool BudgetChart::selectAccounts()
{
    const QString folder = s_.projectFolder;
    definition::ReportDefinition d = def_;
    d.transfer = QLatin1Char('0');
    if (!d.includesType(QLatin1Char('I')) && !d.includesType(QLatin1Char('E')))
        return fail(kyo::tr(N_("no account type is chosen"))); // as the window refuses it
    QString condition = reports::summaryAccountCondition(d);
    const QString selection = def_.verticalText();
    tags_ = selection.startsWith(QLatin1String("@T"));
    if (!tags_ && selection.trimmed().size() > 1)
        condition = QLatin1Char('(') + condition + QStringLiteral(") AND (") + selection + QLatin1Char(')');
    store::copyEmptyTemplateToScratch(
        s_.programFolder, QStringLiteral("KyoAcc.dbf"), folder, QString::fromLatin1(kChartAccounts));
    engine::Query q;
    q.setFolder(folder);
    q.setSql(QStringLiteral("INSERT INTO ") + QString::fromLatin1(kChartAccounts)
        + QStringLiteral(" SELECT * FROM KyoAcc WHERE ") + condition);
    q.exec();
    return true;
}

// Each selected account's actual figure and budget, summed into its
// ancestor at the level; income is booked on the debit side, expenses on
// the credit side.
bool BudgetChart::compute()
{
    const QString folder = s_.projectFolder;
    std::vector<periods::AccountFigures> figures;
    if (!calculate(out_.figures.from, out_.figures.until, {}, figures))
        return false;
    std::vector<AccountRow> rows = readAccounts(folder, QString::fromLatin1(kChartAccounts));
    if (rows.size() != figures.size())
        throw engine::EngineError(kyo::tr(N_("The accounts changed while the report was made.")));
    QHash<QString, AccountRow> parents;
    for (AccountRow& a : readAccounts(folder, QStringLiteral("KyoAcc.dbf")))
        parents.insert(key(a.series, a.code), a);
    const QSet<QString> tagged = tags_ ? taggedAccounts(def_.verticalText()) : QSet<QString>();
    const int level = def_.verticalDepth();
    for (size_t i = 0; i < rows.size(); ++i) {
        AccountRow a = rows[i];
        if (tags_ && !tagged.contains(key(a.series, a.code)))
            continue;
        const periods::AccountFigures& f = figures[i];
        const double sign = a.type == QLatin1Char('I') ? -1.0 : 1.0;
        const double budget = f.budget.isNull() ? 0.0 : f.budget.toDouble();
        int guard = 0;
        while (a.level > level && guard++ < 64) {
            const auto p = parents.constFind(key(a.series, a.sub));
            if (p == parents.constEnd())
                return fail(kyo::tr(N_("ERROR")) + QStringLiteral(" Prx001: ") + a.code);
            a.code = p->code;
            a.sub = p->sub;
            a.level = p->level;
            a.description = p->description;
        }
        Sum& s = sums_[QString(a.type) + a.code];
        s.type = a.type;
        s.description = a.description;
        s.actual += sign * f.period;
        s.budget += budget;
    }
    return true;
}

bool BudgetChart::deliver()
{
    for (const auto& [k, s] : sums_) {
        BudgetBar bar;
        bar.code = k.mid(1);
        bar.description = s.description;
        bar.actual = round4(double(s.actual));
        bar.budget = round4(double(s.budget));
        if (bar.actual == 0 && bar.budget == 0 && def_.optionSet())
            continue; // "skip empty account lines"
        (s.type == QLatin1Char('I') ? out_.figures.income : out_.figures.expense).push_back(bar);
    }
    return true;
}

// Balances over time: the balance of each chosen account's tree at each
// month's end.
class BalancesChart : public ChartBuilder
{
public:
    using ChartBuilder::ChartBuilder;

protected:
    bool selectAccounts() override;
    bool compute() override;
    bool deliver() override;

private:
    bool chooseLines();
    void mapTrees();

    QChar series_;
    std::vector<AccountRow> all_; // the project's accounts
    QHash<QString, const AccountRow*> byCode_; // of the series
    QHash<QString, QStringList> children_;
    QStringList lines_; // the codes drawn
    QHash<QString, QList<int>> lineOf_; // each account's lines
    std::vector<QDate> starts_; // the buckets: everything before the first month, then one per month
    std::vector<std::vector<long double>> sums_; // by line, then bucket
};

bool BalancesChart::selectAccounts()
{
    series_ = QChar(u'0' + def_.verticalSeries());
    all_ = readAccounts(s_.projectFolder, QStringLiteral("KyoAcc.dbf"));
    for (const AccountRow& a : all_) {
        if (a.series != series_)
            continue;
        byCode_.insert(a.code, &a);
        if (!a.sub.isEmpty() && a.sub != a.code)
            children_[a.sub] << a.code;
    }
    if (!chooseLines())
        return false;
    mapTrees();
    return true;
}

// The accounts drawn as lines, or the children of the stacked parent.
bool BalancesChart::chooseLines()
{
    for (const QString& c : r_.codes) {
        const QString code = c.trimmed();
        if (code.isEmpty())
            continue;
        if (!byCode_.contains(code))
            return fail(kyo::tr(N_("No account ")) + code + kyo::tr(N_(" in series ")) + QString(series_));
        if (!lines_.contains(code))
            lines_ << code;
    }
    if (lines_.isEmpty())
        return fail(kyo::tr(N_("Choose the accounts to draw")));
    out_.figures.stacked = r_.stacked;
    if (r_.stacked) {
        const QString parent = lines_.first();
        out_.figures.parent = parent;
        out_.figures.parentDescription = byCode_.value(parent)->description;
        lines_ = children_.value(parent);
        std::sort(lines_.begin(), lines_.end());
        if (lines_.isEmpty())
            return fail(kyo::tr(N_("The account has no sub accounts: ")) + parent);
    }
    if (lines_.size() > kMaxLines)
        return fail(kyo::tr(N_("At most ten accounts are drawn")));
    return true;
}

// Every account of a line's tree adds to the line (an account may stand in
// several lines: a parent and one of its children).
void BalancesChart::mapTrees()
{
    for (int l = 0; l < lines_.size(); ++l) {
        QStringList todo { lines_.at(l) };
        QSet<QString> seen;
        while (!todo.isEmpty()) {
            const QString c = todo.takeLast();
            if (seen.contains(c))
                continue;
            seen.insert(c);
            lineOf_[c] << l;
            todo << children_.value(c);
        }
    }
}

bool BalancesChart::compute()
{
    const QString folder = s_.projectFolder;
    out_.figures.monthEnds = monthEnds(out_.figures.from, out_.figures.until);
    const std::vector<QDate>& ends = out_.figures.monthEnds;
    for (const QDate& e : ends)
        starts_.push_back(QDate(e.year(), e.month(), 1));
    store::copyToScratch(
        store::projectFile(folder, store::ProjectFile::Accounts), folder, QString::fromLatin1(kChartAccounts));
    std::vector<periods::AccountFigures> figures;
    const QDate first = starts_.front().addDays(-10000);
    if (!calculate(first, ends.back(), starts_, figures))
        return false;
    std::vector<AccountRow> rows = readAccounts(folder, QString::fromLatin1(kChartAccounts));
    if (rows.size() != figures.size())
        throw engine::EngineError(kyo::tr(N_("The accounts changed while the report was made.")));
    sums_.assign(size_t(lines_.size()), std::vector<long double>(starts_.size() + 1, 0.0L));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].series != series_)
            continue;
        const std::vector<double>& b = figures[i].buckets;
        for (int l : lineOf_.value(rows[i].code))
            for (size_t k = 0; k < b.size() && k < sums_[size_t(l)].size(); ++k)
                sums_[size_t(l)][k] += b[k];
    }
    return true;
}

// Each line's running balance at the month ends.
bool BalancesChart::deliver()
{
    for (int l = 0; l < lines_.size(); ++l) {
        BalanceLine line;
        line.code = lines_.at(l);
        line.description = byCode_.value(line.code)->description;
        long double running = sums_[size_t(l)][0];
        for (size_t m = 0; m < out_.figures.monthEnds.size(); ++m) {
            running += sums_[size_t(l)][m + 1];
            line.values.push_back(round4(double(running)));
        }
        out_.figures.lines.push_back(std::move(line));
    }
    return true;
}

// Exchange rates over time: the steps of each chosen currency's rate.
class RatesChart : public ChartBuilder
{
public:
    using ChartBuilder::ChartBuilder;

protected:
    bool selectAccounts() override;
    bool compute() override;

private:
    struct Row {
        QDate date;
        double rate;
        int order;
    };
    void readRates();
    RateLine rateLine(const QString& code) const;

    std::map<QString, std::vector<Row>> rows_; // by currency, in table order
    QStringList order_; // the currencies in table order
    QDate start_; // the project's start: the date of the first row
    QStringList codes_; // the currencies drawn
};

// The chart's selection: the currencies asked for, else every currency.
bool RatesChart::selectAccounts()
{
    readRates();
    QStringList wanted;
    for (const QString& c : r_.codes)
        if (!c.trimmed().isEmpty())
            wanted << c.trimmed().toUpper();
    for (const QString& c : wanted)
        if (!rows_.count(c))
            return fail(kyo::tr(N_("The project has no currency ")) + c);
    codes_ = wanted.isEmpty() ? order_ : wanted;
    if (codes_.size() > kMaxLines)
        return fail(kyo::tr(N_("At most ten currencies are drawn")));
    return true;
}

void RatesChart::readRates()
{
    using namespace store::CurrencyField;
    engine::Table t;
    t.setFolder(s_.projectFolder);
    t.setFileName(QStringLiteral("KyoCur.dbf"));
    t.open();
    int n = 0;
    for (t.first(); !t.eof(); t.next(), ++n) {
        const QString code = t.value(CURNAM).toString().trimmed();
        const QDate date = t.value(CURDAT).toDate();
        if (n == 0)
            start_ = date;
        if (code.isEmpty() || !date.isValid())
            continue;
        if (!rows_.count(code))
            order_ << code;
        rows_[code].push_back({ date, t.value(CURRAT).toDouble(), n });
    }
    t.close();
}

bool RatesChart::compute()
{
    for (const QString& code : codes_)
        out_.figures.rates.push_back(rateLine(code));
    return true;
}

// A currency's rate in force on the period's first day, then its steps.
RateLine RatesChart::rateLine(const QString& code) const
{
    const QDate from = out_.figures.from;
    const QDate until = out_.figures.until;
    std::vector<Row> r = rows_.at(code);
    // by date; of two rows of one date the later in the table holds
    std::stable_sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.date < b.date; });
    RateLine line;
    line.code = code;
    // the rate in force on the first day: the latest row on or before it
    // (a day before the project's start counts as the start)
    const QDate first = start_.isValid() && from < start_ ? start_ : from;
    double opening = 1;
    for (const Row& row : r)
        if (row.date <= first)
            opening = row.rate;
    line.steps.push_back({ from, opening });
    for (const Row& row : r) {
        if (row.date <= first || row.date > until)
            continue;
        if (line.steps.back().date == row.date)
            line.steps.back().rate = row.rate;
        else
            line.steps.push_back({ row.date, row.rate });
    }
    return line;
}

} // namespace

QString kindName(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Balances:
        return QStringLiteral("balances");
    case ChartKind::Rates:
        return QStringLiteral("rates");
    case ChartKind::Budget:
        break;
    }
    return QStringLiteral("budget");
}

bool kindOfName(const QString& name, ChartKind& kind)
{
    for (ChartKind k : { ChartKind::Budget, ChartKind::Balances, ChartKind::Rates })
        if (kindName(k) == name.trimmed().toLower()) {
            kind = k;
            return true;
        }
    return false;
}

std::vector<QDate> monthEnds(const QDate& from, const QDate& until)
{
    std::vector<QDate> ends;
    if (!from.isValid() || !until.isValid() || from > until)
        return ends;
    QDate month(from.year(), from.month(), 1);
    while (month <= until) {
        // the last point is the period's last day, wherever in its month
        ends.push_back(std::min(month.addMonths(1).addDays(-1), until));
        month = month.addMonths(1);
    }
    return ends;
}

ChartOutcome computeChart(const ChartSource& source, const ChartRequest& request)
{
    ChartOutcome out;
    std::unique_ptr<ChartBuilder> builder;
    switch (request.kind) {
    case ChartKind::Budget:
        builder = std::make_unique<BudgetChart>(source, request, out);
        break;
    case ChartKind::Balances:
        builder = std::make_unique<BalancesChart>(source, request, out);
        break;
    case ChartKind::Rates:
        builder = std::make_unique<RatesChart>(source, request, out);
        break;
    }
    try {
        out.completed = builder->build();
    } catch (const engine::EngineError& e) {
        out.completed = false;
        out.error = e.message() + (e.file().isEmpty() ? QString() : QStringLiteral(": ") + e.file());
    }
    if (!out.error.isEmpty())
        out.completed = false;
    return out;
}

} // namespace kyo::charts
