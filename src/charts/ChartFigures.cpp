#include "charts/ChartFigures.h"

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

class Computation
{
public:
    Computation(const ChartSource& source, const ChartRequest& request)
        : s_(source)
        , r_(request)
        , def_(request.definition)
    {
    }
    ChartOutcome run();

private:
    bool budget(ChartOutcome& out);
    bool balances(ChartOutcome& out);
    void rates(ChartOutcome& out);
    // The calculation over the chart's copy of the accounts; false when cancelled.
    bool calculate(const QDate& from, const QDate& until, const std::vector<QDate>& buckets,
        std::vector<periods::AccountFigures>& figures, QString& error);
    QString target() const
    {
        const QString c = def_.currency.trimmed();
        return c.isEmpty() && s_.header ? s_.header->currency.trimmed() : c;
    }
    QDate from() const { return r_.from.isValid() && r_.until.isValid() ? r_.from : def_.period.from.read(s_.today); }
    QDate until() const { return r_.from.isValid() && r_.until.isValid() ? r_.until : def_.period.until.read(s_.today); }

    const ChartSource& s_;
    const ChartRequest& r_;
    const definition::ReportDefinition& def_;
};

ChartOutcome Computation::run()
{
    ChartOutcome out;
    out.figures.kind = r_.kind;
    out.figures.series = def_.verticalSeries();
    out.figures.level = def_.verticalDepth();
    out.figures.from = from();
    out.figures.until = until();
    // over time, the current period stands for the whole life of the project:
    // from its start (the archive) to the period's end
    const bool exact = r_.from.isValid() && r_.until.isValid();
    if (r_.kind != ChartKind::Budget && !exact && def_.period.kind.toUpper() == QLatin1Char('C') && s_.currencies
        && s_.currencies->StartDate.isValid() && s_.currencies->StartDate < out.figures.from)
        out.figures.from = s_.currencies->StartDate;
    if (out.figures.from > out.figures.until) {
        out.error = kyo::tr(N_("The period ends before it begins"));
        return out;
    }
    try {
        switch (r_.kind) {
        case ChartKind::Budget:
            out.figures.currency = target();
            out.completed = budget(out);
            break;
        case ChartKind::Balances:
            out.figures.currency = target();
            out.completed = balances(out);
            break;
        case ChartKind::Rates:
            rates(out);
            out.completed = out.error.isEmpty();
            break;
        }
    } catch (const engine::EngineError& e) {
        out.completed = false;
        out.error = e.message() + (e.file().isEmpty() ? QString() : QStringLiteral(": ") + e.file());
    }
    if (!out.error.isEmpty())
        out.completed = false;
    return out;
}

bool Computation::calculate(const QDate& from, const QDate& until, const std::vector<QDate>& buckets,
    std::vector<periods::AccountFigures>& figures, QString& error)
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
            error = result.error.simplified();
        return false;
    }
    figures = std::move(result.accounts);
    return true;
}

bool Computation::budget(ChartOutcome& out)
{
    const QString folder = s_.projectFolder;
    // income and expense accounts of the chosen types
    definition::ReportDefinition d = def_;
    d.transfer = QLatin1Char('0');
    if (!d.includesType(QLatin1Char('I')) && !d.includesType(QLatin1Char('E'))) {
        // as the window refuses it
        out.error = kyo::tr(N_("no account type is chosen"));
        return false;
    }
    QString condition = reports::summaryAccountCondition(d);
    const QString selection = def_.verticalText();
    const bool tags = selection.startsWith(QLatin1String("@T"));
    if (!tags && selection.trimmed().size() > 1)
        condition = QLatin1Char('(') + condition + QStringLiteral(") AND (") + selection + QLatin1Char(')');
    store::copyTemplateToScratch(
        s_.programFolder, QStringLiteral("KyoAcc.dbf"), folder, QString::fromLatin1(kChartAccounts));
    {
        engine::Table copy;
        copy.setFolder(folder);
        copy.setFileName(QString::fromLatin1(kChartAccounts));
        copy.setExclusive(true);
        copy.open();
        copy.emptyTable();
        copy.close();
    }
    engine::Query q;
    q.setFolder(folder);
    q.setSql(QStringLiteral("INSERT INTO ") + QString::fromLatin1(kChartAccounts)
        + QStringLiteral(" SELECT * FROM KyoAcc WHERE ") + condition);
    q.exec();

    std::vector<periods::AccountFigures> figures;
    if (!calculate(out.figures.from, out.figures.until, {}, figures, out.error))
        return false;
    std::vector<AccountRow> rows = readAccounts(folder, QString::fromLatin1(kChartAccounts));
    if (rows.size() != figures.size())
        throw engine::EngineError(kyo::tr(N_("The accounts changed while the report was made.")));

    QHash<QString, AccountRow> parents;
    for (AccountRow& a : readAccounts(folder, QStringLiteral("KyoAcc.dbf")))
        parents.insert(key(a.series, a.code), a);
    const QSet<QString> tagged = tags ? taggedAccounts(selection) : QSet<QString>();

    const int level = def_.verticalDepth();
    struct Sum {
        QChar type;
        QString description;
        long double actual = 0;
        long double budget = 0;
    };
    std::map<QString, Sum> sums; // by code, in code order
    for (size_t i = 0; i < rows.size(); ++i) {
        AccountRow a = rows[i];
        if (tags && !tagged.contains(key(a.series, a.code)))
            continue;
        const periods::AccountFigures& f = figures[i];
        // income is booked on the debit side, expenses on the credit side
        const double sign = a.type == QLatin1Char('I') ? -1.0 : 1.0;
        const double budget = f.budget.isNull() ? 0.0 : f.budget.toDouble();
        int guard = 0;
        while (a.level > level && guard++ < 64) {
            const auto p = parents.constFind(key(a.series, a.sub));
            if (p == parents.constEnd()) {
                out.error = kyo::tr(N_("ERROR")) + QStringLiteral(" Prx001: ") + a.code;
                return false;
            }
            a.code = p->code;
            a.sub = p->sub;
            a.level = p->level;
            a.description = p->description;
        }
        Sum& s = sums[QString(a.type) + a.code];
        s.type = a.type;
        s.description = a.description;
        s.actual += sign * f.period;
        s.budget += budget;
    }
    for (const auto& [k, s] : sums) {
        BudgetBar bar;
        bar.code = k.mid(1);
        bar.description = s.description;
        bar.actual = round4(double(s.actual));
        bar.budget = round4(double(s.budget));
        if (bar.actual == 0 && bar.budget == 0 && def_.optionSet())
            continue; // "skip empty account lines"
        (s.type == QLatin1Char('I') ? out.figures.income : out.figures.expense).push_back(bar);
    }
    return true;
}

bool Computation::balances(ChartOutcome& out)
{
    const QString folder = s_.projectFolder;
    const QChar series = QChar(u'0' + def_.verticalSeries());
    std::vector<AccountRow> all = readAccounts(folder, QStringLiteral("KyoAcc.dbf"));
    QHash<QString, const AccountRow*> byCode;
    QHash<QString, QStringList> children;
    for (const AccountRow& a : all) {
        if (a.series != series)
            continue;
        byCode.insert(a.code, &a);
        if (!a.sub.isEmpty() && a.sub != a.code)
            children[a.sub] << a.code;
    }
    QStringList lines;
    for (const QString& c : r_.codes) {
        const QString code = c.trimmed();
        if (code.isEmpty())
            continue;
        if (!byCode.contains(code)) {
            out.error = kyo::tr(N_("No account ")) + code + kyo::tr(N_(" in series ")) + QString(series);
            return false;
        }
        if (!lines.contains(code))
            lines << code;
    }
    if (lines.isEmpty()) {
        out.error = kyo::tr(N_("Choose the accounts to draw"));
        return false;
    }
    out.figures.stacked = r_.stacked;
    if (r_.stacked) {
        const QString parent = lines.first();
        out.figures.parent = parent;
        out.figures.parentDescription = byCode.value(parent)->description;
        lines = children.value(parent);
        std::sort(lines.begin(), lines.end());
        if (lines.isEmpty()) {
            out.error = kyo::tr(N_("The account has no sub accounts: ")) + parent;
            return false;
        }
    }
    if (lines.size() > kMaxLines) {
        out.error = kyo::tr(N_("At most ten accounts are drawn"));
        return false;
    }
    // every account of a line's tree adds to the line (an account may stand
    // in several lines: a parent and one of its children)
    QHash<QString, QList<int>> lineOf;
    for (int l = 0; l < lines.size(); ++l) {
        QStringList todo { lines.at(l) };
        QSet<QString> seen;
        while (!todo.isEmpty()) {
            const QString c = todo.takeLast();
            if (seen.contains(c))
                continue;
            seen.insert(c);
            lineOf[c] << l;
            todo << children.value(c);
        }
    }

    out.figures.monthEnds = monthEnds(out.figures.from, out.figures.until);
    const std::vector<QDate>& ends = out.figures.monthEnds;
    // bucket 0: everything before the first month; then one per month
    std::vector<QDate> starts;
    for (const QDate& e : ends)
        starts.push_back(QDate(e.year(), e.month(), 1));
    store::copyToScratch(
        store::projectFile(folder, store::ProjectFile::Accounts), folder, QString::fromLatin1(kChartAccounts));
    std::vector<periods::AccountFigures> figures;
    const QDate first = starts.front().addDays(-10000);
    if (!calculate(first, ends.back(), starts, figures, out.error))
        return false;
    std::vector<AccountRow> rows = readAccounts(folder, QString::fromLatin1(kChartAccounts));
    if (rows.size() != figures.size())
        throw engine::EngineError(kyo::tr(N_("The accounts changed while the report was made.")));
    std::vector<std::vector<long double>> sums(size_t(lines.size()), std::vector<long double>(starts.size() + 1, 0.0L));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].series != series)
            continue;
        const std::vector<double>& b = figures[i].buckets;
        for (int l : lineOf.value(rows[i].code))
            for (size_t k = 0; k < b.size() && k < sums[size_t(l)].size(); ++k)
                sums[size_t(l)][k] += b[k];
    }
    for (int l = 0; l < lines.size(); ++l) {
        BalanceLine line;
        line.code = lines.at(l);
        line.description = byCode.value(line.code)->description;
        long double running = sums[size_t(l)][0];
        for (size_t m = 0; m < ends.size(); ++m) {
            running += sums[size_t(l)][m + 1];
            line.values.push_back(round4(double(running)));
        }
        out.figures.lines.push_back(std::move(line));
    }
    return true;
}

void Computation::rates(ChartOutcome& out)
{
    using namespace store::CurrencyField;
    struct Row {
        QDate date;
        double rate;
        int order;
    };
    std::map<QString, std::vector<Row>> rows;
    QStringList order;
    engine::Table t;
    t.setFolder(s_.projectFolder);
    t.setFileName(QStringLiteral("KyoCur.dbf"));
    t.open();
    int n = 0;
    QDate start;
    for (t.first(); !t.eof(); t.next(), ++n) {
        const QString code = t.value(CURNAM).toString().trimmed();
        const QDate date = t.value(CURDAT).toDate();
        if (n == 0)
            start = date;
        if (code.isEmpty() || !date.isValid())
            continue;
        if (!rows.count(code))
            order << code;
        rows[code].push_back({ date, t.value(CURRAT).toDouble(), n });
    }
    t.close();
    QStringList wanted;
    for (const QString& c : r_.codes)
        if (!c.trimmed().isEmpty())
            wanted << c.trimmed().toUpper();
    for (const QString& c : wanted)
        if (!rows.count(c)) {
            out.error = kyo::tr(N_("The project has no currency ")) + c;
            return;
        }
    const QStringList codes = wanted.isEmpty() ? order : wanted;
    if (codes.size() > kMaxLines) {
        out.error = kyo::tr(N_("At most ten currencies are drawn"));
        return;
    }
    const QDate from = out.figures.from;
    const QDate until = out.figures.until;
    for (const QString& code : codes) {
        std::vector<Row> r = rows[code];
        // by date; of two rows of one date the later in the table holds
        std::stable_sort(r.begin(), r.end(), [](const Row& a, const Row& b) { return a.date < b.date; });
        RateLine line;
        line.code = code;
        // the rate in force on the first day: the latest row on or before it
        // (a day before the project's start counts as the start)
        const QDate first = start.isValid() && from < start ? start : from;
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
        out.figures.rates.push_back(std::move(line));
    }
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
    return Computation(source, request).run();
}

} // namespace kyo::charts
