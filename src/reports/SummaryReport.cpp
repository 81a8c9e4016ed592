#include "reports/SummaryReport.h"
#include "core/DateFormats.h"

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "periods/BalanceCalculation.h"
#include "prefs/PreferenceRules.h"
#include "reportengine/PreparedReport.h"
#include "reports/FamilyBuilder.h"
#include "reports/ReportDialog.h"
#include "reports/ReportRun.h"
#include "reports/TFrmQ1S.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>

namespace kyo::reports {

namespace {

using Units = long long; // amounts in 1/10000

Units toUnits(double v)
{
    return std::llround(v * 10000.0);
}

double fromUnits(Units u)
{
    return double(u) / 10000.0;
}

double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// One account of the scratch copy, in memory.
struct Account {
    QChar series;
    QChar type;
    QString code;
    QString sub;
    int level = 0;
    QString description;
    QString currency;
    QString tag;
    double budget = 0;
    double period = 0;  // ACCPER: movement From..Until, credit positive
    double balance = 0; // ACCBAL: balance before From
    QString originalCode;
};

struct Parent {
    QString code;
    QString sub;
    int level = 0;
    QString description;
    QString currency;
};

// One grouped line (the grouping statement's row).
struct Grouped {
    QString code;
    QChar type;
    QString tag;
    QString description;
    QString currency;
    double period = 0;
    double balance = 0;
    double budget = 0;
    QStringList members; // the account codes summed into it, as booked
};

struct CurrencyTotals {
    Units column1 = 0;
    Units column2 = 0;
    Units budget = 0;
    bool used = false;
};

QString tagOf(const QString& raw)
{
    return raw.trimmed();
}

// One pass of the roll-up: the accounts of a type (blank: all) up to a
// level; untaggedOnly moves only the untagged income accounts.
struct RollUpPass {
    QChar type;
    int target;
    bool untaggedOnly;
};

// An income voucher of the special report's "L" accounts.
struct IncomeVoucher {
    QDate date;
    QDate value;
    QString currency;
    double amount;
    QString debit;
    QString credit;
};

class SummaryBuilder : public FamilyBuilder {
public:
    SummaryBuilder(ReportRun& run, TFrmQ1S& layout) : FamilyBuilder(run), layout_(layout) {}
    ~SummaryBuilder() override { layout_.table().close(); }

protected:
    bool plan() override;
    bool selectAccounts() override;
    bool compute() override;
    bool layOut() override;
    bool deliver() override;

private:
    bool computeBalances();
    bool balanceRun(const ReportDefinition& definition, bool gather, std::vector<periods::AccountFigures>& figures);
    std::vector<Account> readAccounts() const;
    void dropEmpty();
    QHash<QString, Parent> readParents() const;
    bool rollUp();
    bool rollUpPass(const RollUpPass& pass, const QHash<QString, Parent>& parents);
    void group();
    QStringList currencyCodes() const;
    int decimalsOf(const QString& code) const;
    void writeLines();
    void writeGrouped(const Grouped& g, int section, const QStringList& codes, Units& sectionTotal);
    void writeTotalLines(const QStringList& codes);
    void writeIncomeSection(CurrencyTotals& totals, Units& sectionTotal);
    std::vector<IncomeVoucher> readIncomeVouchers() const;
    void writeIncomeVouchers(const Grouped& g, const std::vector<IncomeVoucher>& vouchers, CurrencyTotals& totals,
        Units& sectionTotal);
    void writeLine(const QString& code, QChar type, const QString& tag, const QString& description,
        const QString& currency, double column1, double column2, double budget);
    void writeOutputTable();
    bool budgetColumns() const;
    void setMasks();
    void setHeader();
    void setColumnCaptions();
    void setPercentages();
    double rate(const QString& code, const QDate& date);

    TFrmQ1S& layout_;
    QChar family_;
    QString target_;
    QChar mode_;
    QString accountsPath_;
    std::vector<Account> accounts_;
    std::vector<Grouped> grouped_;
    std::vector<CurrencyTotals> totals_;
    std::array<Units, 4> sectionTotals_ {};
    Units otherIncome_ = 0;
    bool incomeBudget_ = false;
    bool expenseBudget_ = false;
    int currencyIndex_ = 0;
    int decimals_ = 2;
    bool decimalsSeen_ = false;
    bool reverse_ = false;
    bool skipEmpty_ = false;
    std::vector<std::vector<engine::Value>> lines_;
};

QString accountCondition(const ReportDefinition& d)
{
    const QChar family = d.family;
    if (family == QLatin1Char('E'))
        return QStringLiteral("(AccSer = \"0\" AND (AccTyp = \"I\" OR AccTyp = \"T\")) OR (AccSer = \"")
            + QString::number(d.horizontalSeries()) + QStringLiteral("\" AND AccTyp = \"E\")");
    QString condition = QStringLiteral("(AccSer = \"") + QString::number(d.verticalSeries()) + QStringLiteral("\") AND (");
    for (QChar type : { QLatin1Char('I'), QLatin1Char('T'), QLatin1Char('E') })
        if (d.includesType(type))
            condition += QStringLiteral("(AccTyp = \"") + type + QStringLiteral("\") OR ");
    if (condition.endsWith(QLatin1String(" OR ")))
        condition.chop(4);
    return condition + QLatin1Char(')');
}

} // namespace

QString summaryAccountCondition(const ReportDefinition& definition)
{
    return accountCondition(definition);
}

QString summaryColumnString(QChar family, bool budget)
{
    switch (family.unicode()) {
    case u'A':
        return QString::fromLatin1(budget ? "0700080816240327114200421157117211380453046804"
                                          : "1000090922310435185900591877007700530677068300");
    case u'E':
        return QStringLiteral("1000080828360440175717740074007400740074007400");
    case u'L':
        return QString::fromLatin1(budget ? "0900080820280432174917660066178300830083008300"
                                          : "1000080820280432174917660066006600660066006600");
    case u'O':
        return QStringLiteral("1000080820280432174917660066006600660066006600");
    default:
        return QString::fromLatin1(budget ? "0700050515200323113411451161117211560561006100"
                                          : "0900080820280432174917661783008300830083008300");
    }
}

namespace {

double SummaryBuilder::rate(const QString& code, const QDate& date)
{
    if (!run_.currencies())
        return 1;
    return run_.currencies()->CurRate(code, date);
}

bool SummaryBuilder::plan()
{
    family_ = def_.family;
    target_ = def_.currency.trimmed();
    mode_ = def_.currencyMode;
    skipEmpty_ = def_.optionSet();
    reverse_ = prefs::reverseDebitCredit(ctx_.session.header.preferences);
    if (layout_.busy()) {
        ctx_.dialogs.information(kyo::tr(N_("Report still busy")));
        return false;
    }
    return true;
}

// The balances before From and of the period, the empty accounts dropped,
// the roll-up to the level, one line per account, and the lines in memory.
bool SummaryBuilder::compute()
{
    if (!computeBalances())
        return false;
    dropEmpty();
    if (!rollUp())
        return false;
    group();
    writeLines();
    return true;
}

bool SummaryBuilder::layOut()
{
    writeOutputTable();
    setMasks();
    setHeader();
    setColumnCaptions();
    setPercentages();
    layout_.applyColumnString(summaryColumnString(family_, budgetColumns()));
    // headers without a column of their own
    if (family_ != QLatin1Char('S') && family_ != QLatin1Char('A'))
        layout_.caption(6)->width = 0;
    return true;
}

bool SummaryBuilder::deliver()
{
    reportengine::Report& r = layout_.report();
    r.title = run_.ReportTitle();
    reportengine::Control& pages = r.control(QStringLiteral("XprPag"));
    pages.expression = QStringLiteral("''");
    layout_.startLines();
    std::optional<reportengine::PreparedReport> prepared = run_.prepare([&r] { return reportengine::Prepare(r); });
    if (!prepared)
        return false; // stopped by the user: nothing to show
    pages.expression = ReportRun::PageCountExpr(prepared->pageCount());
    TFrmQ1S::BusyScope busy(layout_);
    run_.Deliver(r, *prepared, previewCaption());
    return true;
}

bool SummaryBuilder::selectAccounts()
{
    QString condition = accountCondition(def_);
    const QString selection = def_.verticalText();
    const QString folder = ctx_.app.projectFolder;
    QString source = QStringLiteral("KyoAcc");
    if (selection.startsWith(QLatin1String("@T"))) {
        // the tags go on a copy of the accounts, so the run writes no
        // project table and two runs on one project never meet
        store::copyToScratch(folder + QStringLiteral("KyoAcc.dbf"), folder, QString::fromLatin1(store::Scratch::kNix3));
        engine::Table& acc = ctx_.dm.TblAcc;
        acc.close();
        acc.setFolder(folder);
        acc.setFileName(QString::fromLatin1(store::Scratch::kNix3));
        acc.setExclusive(false);
        acc.setFilter({});
        const int tagged = TagAccounts(ctx_.dm, selection);
        acc.close();
        if (tagged == 0)
            return false; // nothing tagged: the run ends silently
        source = QStringLiteral("Nix3.dbf");
        if (family_ != QLatin1Char('E'))
            condition = QLatin1Char('(') + condition + QStringLiteral(") AND (TagFld <> \" \")");
    } else if (family_ != QLatin1Char('E') && selection.size() > 1) {
        condition = QLatin1Char('(') + condition + QStringLiteral(") AND (") + selection + QLatin1Char(')');
    }
    store::copyEmptyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoAcc.dbf"), folder,
        QString::fromLatin1(store::Scratch::kNix1));
    engine::Query q;
    q.setFolder(folder);
    q.setSql(QStringLiteral("INSERT INTO Nix1.dbf SELECT * FROM ") + source + QStringLiteral(" WHERE ") + condition);
    q.exec();
    accountsPath_ = store::scratchPath(folder, QString::fromLatin1(store::Scratch::kNix1));
    return true;
}

bool SummaryBuilder::balanceRun(const ReportDefinition& definition, bool gather, std::vector<periods::AccountFigures>& figures)
{
    periods::BalanceJob job;
    job.projectFolder = ctx_.app.projectFolder;
    job.programFolder = ctx_.app.programFolder;
    job.accountsPath = accountsPath_;
    job.select(definition);
    job.seriesCount = ctx_.dm.state.seriesCount;
    job.currencyCount = run_.currencyCount();
    job.rate = [this](QStringView code, QDate date) { return rate(code.toString(), date); };
    job.budgetDate = store::dateOfDayNumber(ctx_.session.header.budgetRateDate);
    job.today = ctx_.app.today;
    job.dateFormat = ctx_.app.dateFormats.shortFormat;
    // the figures are kept here; the scratch copy is read once, below
    job.writeAccounts = false;
    job.gatherVouchers = gather;
    // a failure the program's window has not shown ends the run
    periods::BalanceResult result = run_.calculateBalances(job);
    if (result.outcome != periods::Completed)
        return false;
    figures = std::move(result.accounts);
    return true;
}

bool SummaryBuilder::computeBalances()
{
    ReportDefinition d = def_;
    const QChar kind = d.period.kind;
    // the balance before From: the upper-case date kind
    d.period.kind = kind.toUpper();
    std::vector<periods::AccountFigures> opening, movement;
    if (!balanceRun(d, false, opening))
        return false;
    // the movement from From to Until; for the special report also the
    // period's income vouchers in NixVc.dbf
    d.period.kind = kind.toLower();
    if (!balanceRun(d, family_ == QLatin1Char('E'), movement))
        return false;

    std::vector<Account> read = readAccounts();
    if (read.size() != movement.size() || read.size() != opening.size())
        throw engine::EngineError(kyo::tr(N_("The accounts changed while the report was made.")), accountsPath_);
    for (std::size_t i = 0; i < read.size(); ++i) {
        Account& a = read[i];
        a.period = movement[i].period;
        a.balance = opening[i].period;
        a.currency = movement[i].currency.trimmed();
        a.budget = movement[i].budget.isNull() ? 0.0 : movement[i].budget.toDouble();
    }
    accounts_ = std::move(read);
    return true;
}

// The selected accounts as the figures come: in the table's record order,
// one per live record.
std::vector<Account> SummaryBuilder::readAccounts() const
{
    engine::Table t;
    t.setFolder(ctx_.app.projectFolder);
    t.setFileName(QString::fromLatin1(store::Scratch::kNix1));
    t.open();
    using namespace store::AccountField;
    std::vector<Account> read;
    for (t.first(); !t.eof(); t.next()) {
        Account a;
        const QString ser = t.value(ACCSER).toString();
        a.series = ser.isEmpty() ? QLatin1Char(' ') : ser.at(0);
        const QString typ = t.value(ACCTYP).toString();
        a.type = typ.isEmpty() ? QLatin1Char(' ') : typ.at(0);
        a.code = t.value(ACCCOD).toString().trimmed();
        a.originalCode = a.code;
        a.sub = t.value(ACCSUB).toString().trimmed();
        a.level = int(t.value(ACCLEV).toInt());
        a.description = t.value(ACCDES).toString().trimmed();
        a.tag = tagOf(t.value(TAGFLD).toString());
        read.push_back(std::move(a));
    }
    t.close();
    return read;
}

void SummaryBuilder::dropEmpty()
{
    if (!skipEmpty_)
        return;
    const bool special = family_ == QLatin1Char('E');
    const bool budgets = family_ == QLatin1Char('S') || family_ == QLatin1Char('A') || family_ == QLatin1Char('L');
    std::erase_if(accounts_, [&](const Account& a) {
        if (special && a.type == QLatin1Char('I'))
            return false;
        if (a.period != 0)
            return false;
        if (!(a.balance == 0 || (special && a.type == QLatin1Char('E'))))
            return false;
        if (budgets && a.budget != 0)
            return false;
        return true;
    });
}

// The parents of the roll-up: the project's accounts by series and code.
QHash<QString, Parent> SummaryBuilder::readParents() const
{
    QHash<QString, Parent> parents;
    engine::Table t;
    t.setFolder(ctx_.app.projectFolder);
    t.setFileName(QStringLiteral("KyoAcc.dbf"));
    t.open();
    using namespace store::AccountField;
    for (t.first(); !t.eof(); t.next()) {
        Parent p;
        p.code = t.value(ACCCOD).toString().trimmed();
        p.sub = t.value(ACCSUB).toString().trimmed();
        p.level = int(t.value(ACCLEV).toInt());
        p.description = t.value(ACCDES).toString().trimmed();
        p.currency = t.value(ACCCUR).toString().trimmed();
        parents.insert(t.value(ACCSER).toString() + QLatin1Char('|') + p.code, p);
    }
    t.close();
    return parents;
}

// E: transfer and expense accounts to their levels, untagged income
// accounts to their nearest tagged ancestor; the others: every account to
// the level. A missing parent ends the run with "ERROR Prx001".
bool SummaryBuilder::rollUp()
{
    const QHash<QString, Parent> parents = readParents();
    std::vector<RollUpPass> passes;
    if (family_ == QLatin1Char('E'))
        passes = { { QLatin1Char('T'), def_.verticalDepth(), false }, { QLatin1Char('E'), def_.horizontalDepth(), false },
            { QLatin1Char('I'), 0, true } };
    else
        passes = { { QLatin1Char(' '), def_.verticalDepth(), false } };
    for (const RollUpPass& pass : passes)
        if (!rollUpPass(pass, parents))
            return false;
    return true;
}

// Moves the pass's deepest accounts to their parents, one level at a time,
// converting their figures when the parent's currency differs.
bool SummaryBuilder::rollUpPass(const RollUpPass& pass, const QHash<QString, Parent>& parents)
{
    const QDate headerDate = store::dateOfDayNumber(ctx_.session.header.workingDate);
    const QDate budgetDate = store::dateOfDayNumber(ctx_.session.header.budgetRateDate);
    auto inPass = [&](const Account& a) { return pass.type == QLatin1Char(' ') || a.type == pass.type; };
    int deepest = -1;
    for (const Account& a : accounts_)
        if (inPass(a))
            deepest = std::max(deepest, a.level);
    for (; deepest > pass.target; --deepest) {
        // the tag an income account has in the copy, by code (the first in table order)
        QHash<QString, QString> tags;
        if (pass.untaggedOnly)
            for (const Account& a : accounts_)
                if (a.type == QLatin1Char('I') && !tags.contains(a.code))
                    tags.insert(a.code, a.tag);
        for (Account& a : accounts_) {
            if (!inPass(a) || a.level < deepest || (pass.untaggedOnly && !a.tag.isEmpty()))
                continue;
            const auto p = parents.constFind(QString(a.series) + QLatin1Char('|') + a.sub);
            if (p == parents.constEnd()) {
                ctx_.dialogs.error(kyo::tr(N_("ERROR")) + QStringLiteral(" Prx001"));
                return false;
            }
            a.code = p->code;
            a.sub = p->sub;
            a.level = p->level;
            a.description = p->description;
            const QString to = mode_ == QLatin1Char('A') ? p->currency : target_;
            if (a.currency != to) {
                const double budgetTo = rate(to, budgetDate);
                if (budgetTo != 0)
                    a.budget = a.budget * rate(a.currency, budgetDate) / budgetTo;
                const double headerTo = rate(to, headerDate);
                const double factor = headerTo != 0 ? round4(rate(a.currency, headerDate) / headerTo) : 0;
                a.period *= factor;
                a.balance *= factor;
                a.currency = to;
            }
            if (pass.untaggedOnly)
                a.tag = tags.value(a.code);
        }
    }
    return true;
}

void SummaryBuilder::group()
{
    // one line per account code; the series is part of the key so that an
    // income account and an expense account of another series that happen
    // to share a code stay apart
    std::map<std::pair<QString, QChar>, Grouped> groups;
    std::map<std::pair<QString, QChar>, std::array<long double, 3>> sums;
    for (const Account& a : accounts_) {
        const auto key = std::make_pair(a.code, a.series);
        Grouped& g = groups[key];
        auto& s = sums[key];
        if (g.code.isEmpty() && g.members.isEmpty()) {
            g.code = a.code;
            g.type = a.type;
            g.tag = a.tag;
            g.description = a.description;
            g.currency = a.currency;
        } else {
            g.type = std::max(g.type, a.type);
            g.tag = std::max(g.tag, a.tag);
            g.description = std::max(g.description, a.description);
            g.currency = std::max(g.currency, a.currency);
        }
        s[0] += a.period;
        s[1] += a.balance;
        s[2] += a.budget;
        g.members << a.originalCode;
    }
    grouped_.clear();
    for (auto& [key, g] : groups) {
        const auto& s = sums[key];
        g.period = round4(double(s[0]));
        g.balance = round4(double(s[1]));
        g.budget = round4(double(s[2]));
        grouped_.push_back(std::move(g));
    }
}

void SummaryBuilder::writeLine(const QString& code, QChar type, const QString& tag, const QString& description,
    const QString& currency, double column1, double column2, double budget)
{
    lines_.push_back({ engine::Value(code), engine::Value(type.isNull() ? QString() : QString(type)),
        engine::Value(tag), engine::Value(description), engine::Value(currency), engine::Value(column1),
        engine::Value(column2), engine::Value(budget) });
}

// The period's income vouchers (NixVc.dbf), in number order.
std::vector<IncomeVoucher> SummaryBuilder::readIncomeVouchers() const
{
    std::vector<IncomeVoucher> vouchers;
    engine::Table t;
    t.setFolder(ctx_.app.projectFolder);
    t.setFileName(QString::fromLatin1(store::Scratch::kNixVc));
    t.open();
    const int fDat = t.fieldIndex(u"VOUDAT");
    const int fVal = t.fieldIndex(u"VOUVAL");
    const int fCur = t.fieldIndex(u"VOUCUR");
    const int fAmt = t.fieldIndex(u"VOUAMT");
    const int fDeb = t.fieldIndex(u"VOUA0D");
    const int fCre = t.fieldIndex(u"VOUA0C");
    for (t.first(); !t.eof(); t.next())
        vouchers.push_back({ t.value(fDat).toDate(), t.value(fVal).toDate(), t.value(fCur).toString().trimmed(),
            t.value(fAmt).toDouble(), t.value(fDeb).toString().trimmed(), t.value(fCre).toString().trimmed() });
    t.close();
    return vouchers;
}

// The special report's income: an account tagged "L" prints its vouchers,
// one tagged "A" its figure; those tagged "C" are summed into "Income from
// other Accounts".
void SummaryBuilder::writeIncomeSection(CurrencyTotals& totals, Units& sectionTotal)
{
    std::vector<IncomeVoucher> vouchers;
    bool vouchersRead = false;
    for (const Grouped& g : grouped_) {
        if (g.type != QLatin1Char('I'))
            continue;
        if (g.tag == QLatin1String("L")) {
            if (!vouchersRead)
                vouchers = readIncomeVouchers();
            vouchersRead = true;
            writeIncomeVouchers(g, vouchers, totals, sectionTotal);
        } else if (g.tag == QLatin1String("A") || g.tag == QLatin1String("C")) {
            const Units r = toUnits(g.period);
            sectionTotal += r;
            if (skipEmpty_ && r == 0)
                continue;
            const Units c1 = r > 0 ? r : 0;
            const Units c2 = r > 0 ? 0 : -r;
            totals.column1 += c1;
            totals.column2 += c2;
            totals.used = true;
            if (g.tag == QLatin1String("A"))
                writeLine(g.code, g.type, g.tag, g.description, g.currency, fromUnits(c1), fromUnits(c2), 0);
            else
                otherIncome_ += r;
        }
    }
    if (otherIncome_ != 0)
        writeLine(QString(), QChar(), QString(), kyo::tr(N_("Income from other Accounts")), QString(),
            otherIncome_ > 0 ? fromUnits(otherIncome_) : 0, otherIncome_ > 0 ? 0 : fromUnits(-otherIncome_), 0);
}

// The vouchers of an "L" account, each on a line of its own dated by its
// voucher date, the account's code on the first.
void SummaryBuilder::writeIncomeVouchers(
    const Grouped& g, const std::vector<IncomeVoucher>& vouchers, CurrencyTotals& totals, Units& sectionTotal)
{
    bool first = true;
    for (const IncomeVoucher& v : vouchers) {
        const bool credit = g.members.contains(v.credit);
        const bool debit = g.members.contains(v.debit);
        if (!credit && !debit)
            continue;
        double amount = v.amount;
        if (mode_ == QLatin1Char('C') && v.currency != target_) {
            const double to = rate(target_, v.value);
            amount = to != 0 ? amount * rate(v.currency, v.value) / to : 0;
        }
        const Units units = toUnits(amount);
        const Units c1 = credit ? units : 0;
        const Units c2 = debit ? units : 0;
        sectionTotal += c1 - c2;
        totals.column1 += c1;
        totals.column2 += c2;
        totals.used = true;
        writeLine(first ? g.code : QString(), first ? g.type : QChar(), QString(),
            g.description + QLatin1Char(' ') + app::formatDate(v.date, ctx_.app.dateFormats.shortFormat), QString(),
            fromUnits(c1), fromUnits(c2), 0);
        first = false;
    }
}

// The project's currencies, the report's among them.
QStringList SummaryBuilder::currencyCodes() const
{
    QStringList list;
    if (run_.currencies())
        for (const auto& e : run_.currencies()->CurList)
            list << e.code.trimmed();
    if (!list.contains(target_))
        list << target_;
    return list;
}

int SummaryBuilder::decimalsOf(const QString& code) const
{
    const currency::CurrencyEntry* e = run_.currencies() ? run_.currencies()->find(code) : nullptr;
    return e && e->decimals == QLatin1Char('0') ? 0 : 2;
}

// The lines and the totals per currency; the special report in its four
// sections, each with its total.
void SummaryBuilder::writeLines()
{
    const QStringList codes = currencyCodes();
    totals_.assign(std::size_t(codes.size()), CurrencyTotals {});
    currencyIndex_ = std::max<int>(0, int(codes.indexOf(target_)));
    decimals_ = decimalsOf(target_);
    decimalsSeen_ = false;
    const bool special = family_ == QLatin1Char('E');
    struct Section {
        const char* label;
        QChar type;
    };
    static const Section sections[] = { { N_("BALANCE BROUGHT FORWARD"), QLatin1Char('T') },
        { N_("Income during period"), QLatin1Char('I') }, { N_("Expenses period"), QLatin1Char('E') },
        { N_("BALANCE CARRIED FORWARD"), QLatin1Char('T') } };
    const int sectionCount = special ? 4 : 1;
    for (int s = 0; s < sectionCount; ++s) {
        Units sectionTotal = 0;
        if (special)
            writeLine(QStringLiteral("{*Des"), QChar(), QString(), kyo::tr(sections[s].label), QString(), 0, 0, 0);
        if (special && s == 1) {
            writeIncomeSection(totals_[std::size_t(currencyIndex_)], sectionTotal);
        } else {
            for (const Grouped& g : grouped_)
                if (!special || g.type == sections[s].type)
                    writeGrouped(g, s, codes, sectionTotal);
        }
        if (special) {
            sectionTotals_[std::size_t(s)] = sectionTotal;
            if (s < 3)
                writeLine(QStringLiteral("{*Emp"), QChar(), QString(), QString(), QString(), 0, 0, 0);
        }
    }
    writeTotalLines(codes);
}

// One grouped account's line in its section (0 for the families with one),
// summed into the totals of its currency.
void SummaryBuilder::writeGrouped(const Grouped& g, int section, const QStringList& codes, Units& sectionTotal)
{
    const bool special = family_ == QLatin1Char('E');
    const bool incomeOnly = !special && def_.typeMask() == 1;
    double per = g.period;
    double bal = g.balance;
    double bud = g.budget;
    if (mode_ == QLatin1Char('A')) {
        const int i = int(codes.indexOf(g.currency));
        if (i >= 0)
            currencyIndex_ = i;
        const int dec = decimalsOf(g.currency);
        decimals_ = decimalsSeen_ ? std::max(decimals_, dec) : dec;
        decimalsSeen_ = true;
    }
    if (bud != 0) {
        // budgets are kept as positive amounts; income moves
        // into its accounts as negative amounts
        if (g.type == QLatin1Char('E'))
            expenseBudget_ = true;
        if (g.type == QLatin1Char('I')) {
            incomeBudget_ = true;
            bud = -bud;
        }
    }
    if (incomeOnly) {
        per = -per;
        bal = -bal;
        bud = -bud;
    }
    CurrencyTotals& totals = totals_[std::size_t(currencyIndex_)];
    if (special || family_ == QLatin1Char('L') || family_ == QLatin1Char('O')) {
        Units r = toUnits(per) + toUnits(bal);
        if (special && section == 0)
            r = -toUnits(bal);
        if ((special && section == 2) || family_ == QLatin1Char('O'))
            r = toUnits(per);
        sectionTotal += r;
        bool credit = r > 0;
        if (!special && !reverse_)
            credit = !credit;
        const Units magnitude = r < 0 ? -r : r;
        per = credit ? fromUnits(magnitude) : 0;
        bal = credit ? 0 : fromUnits(magnitude);
    }
    totals.column1 += toUnits(per);
    totals.column2 += toUnits(bal);
    if (!special)
        totals.budget += toUnits(bud);
    totals.used = true;
    writeLine(g.code, g.type, g.tag, g.description, g.currency, per, bal, bud);
}

// The totals per currency between rules; the special report's section
// totals after them.
void SummaryBuilder::writeTotalLines(const QStringList& codes)
{
    const bool special = family_ == QLatin1Char('E');
    writeLine(QStringLiteral("{*Lin"), QChar(), QString(), QString(), QString(), 0, 0, 0);
    bool firstTotal = true;
    for (int i = 0; i < codes.size(); ++i) {
        const CurrencyTotals& t = totals_[std::size_t(i)];
        if (!t.used)
            continue;
        writeLine(codes.at(i), QChar(), QString(), firstTotal ? kyo::tr(N_("Total")) : QString(), codes.at(i),
            fromUnits(t.column1), fromUnits(t.column2), fromUnits(t.budget));
        firstTotal = false;
    }
    writeLine(QStringLiteral("{*Lin"), QChar(), QString(), QString(), QString(), 0, 0, 0);
    if (special) {
        const QString longFormat = ctx_.app.dateFormats.longFormat;
        const QString labels[] = {
            kyo::tr(N_("BBF ")) + app::formatDate(def_.period.from.read(ctx_.app.today), longFormat).trimmed(),
            kyo::tr(N_("Income during period")),
            kyo::tr(N_("Expenses period")),
            kyo::tr(N_("BCF ")) + app::formatDate(def_.period.until.read(ctx_.app.today), longFormat).trimmed(),
        };
        for (int s = 0; s < 4; ++s) {
            const Units t = sectionTotals_[std::size_t(s)];
            writeLine(kyo::tr(N_("Total")), QChar(), QString(), labels[s], target_, t > 0 ? fromUnits(t) : 0,
                t > 0 ? 0 : fromUnits(-t), 0);
        }
    }
}

// The output table: an empty copy of KyoSum that the layout reads.
void SummaryBuilder::writeOutputTable()
{
    engine::Table& out = layout_.table();
    out.close();
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoSum.dbf"), folder_,
        QString::fromLatin1(store::Scratch::kNix1));
    store::openScratchTable(out, folder_, QString::fromLatin1(store::Scratch::kNix1));
    RowBuffer row;
    RowWriter writer(*out.file(), row);
    for (const auto& line : lines_) {
        for (std::size_t i = 0; i < line.size(); ++i)
            row[i] = line[i];
        writer.write();
    }
    writer.flush();
    // the layout reads the lines through the table: open it on them
    out.close();
    out.open();
}

QString numberText(double v)
{
    // the totals hold four decimals: the shortest exact text of them
    QString text = QString::number(v, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Budget columns print in S, A and L when budgets were found, but not for
// a selected currency among several.
bool SummaryBuilder::budgetColumns() const
{
    const int currencyCount = run_.currencyCount();
    return (family_ == QLatin1Char('S') || family_ == QLatin1Char('A') || family_ == QLatin1Char('L'))
        && (mode_ != QLatin1Char('S') || currencyCount <= 1) && (incomeBudget_ || expenseBudget_);
}

void SummaryBuilder::setMasks()
{
    QString mask = QStringLiteral("#,##0");
    if (decimals_ > 0)
        mask += QLatin1Char('.') + QString(decimals_, QLatin1Char('0'));
    mask += QStringLiteral(";;#");
    for (int n = 4; n <= 8; ++n)
        layout_.data(n).mask = mask;
    for (int n = 9; n <= 11; ++n)
        layout_.data(n).expression = QStringLiteral("0");
}

void SummaryBuilder::setHeader()
{
    reportengine::Report& r = layout_.report();
    const int currencyCount = run_.currencyCount();
    r.control(QStringLiteral("LblPrj")).caption = ctx_.session.header.title;
    r.control(QStringLiteral("LblFos")).caption = ctx_.session.header.projectCode;
    r.control(QStringLiteral("LblDat")).caption = run_.printDateText();
    r.control(QStringLiteral("LblCmp")).caption = ctx_.app.companyName;
    r.control(QStringLiteral("LblRep")).caption = run_.ReportTitle();
    const int series = family_ == QLatin1Char('E') ? def_.horizontalSeries() : def_.verticalSeries();
    r.control(QStringLiteral("LblSer")).caption = ctx_.dm.state.seriesName[std::size_t(series)].trimmed()
        + QLatin1Char(' ') + kyo::tr(N_("Level")).toLower() + QLatin1Char(' ') + def_.verticalLevel;
    r.control(QStringLiteral("LblPer")).caption = family_ == QLatin1Char('L')
        ? kyo::tr(N_("On date ")) + app::formatDate(def_.period.until.read(ctx_.app.today), ctx_.app.dateFormats.shortFormat)
        : run_.PeriodText();
    QStringList types;
    if (family_ != QLatin1Char('E')) {
        if (def_.includesType(QLatin1Char('I')))
            types << kyo::tr(N_("Income"));
        if (def_.includesType(QLatin1Char('T')))
            types << kyo::tr(N_("Transfer"));
        if (def_.includesType(QLatin1Char('E')))
            types << kyo::tr(N_("Expense"));
    }
    r.control(QStringLiteral("LblTyp")).caption = types.join(QStringLiteral(", "));
    const QChar letter = def_.savedUnder;
    reportengine::Control& pre = r.control(QStringLiteral("LblPre"));
    pre.caption = kyo::tr(N_("Report: ")) + letter;
    pre.visible = letter.unicode() >= u'A';
    QString currencyText;
    if (mode_ == QLatin1Char('C'))
        currencyText = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + target_ + kyo::tr(N_(" (Converted)"));
    else if (mode_ == QLatin1Char('S'))
        currencyText = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + target_ + kyo::tr(N_(" (Selected)"));
    else
        currencyText = kyo::tr(N_("Account currencies"));
    reportengine::Control& cua = r.control(QStringLiteral("LblCuA"));
    cua.caption = currencyText;
    cua.visible = currencyCount > 1;
}

void SummaryBuilder::setColumnCaptions()
{
    layout_.caption(1)->caption = kyo::tr(N_("Account "));
    layout_.caption(2)->caption = kyo::tr(N_("Description"));
    layout_.caption(3)->caption = kyo::tr(N_("Currency"));
    const bool twoPeriods = family_ == QLatin1Char('S') || family_ == QLatin1Char('A');
    // with the reversed columns the credit column comes first
    const QString debit = kyo::tr(N_("Debit"));
    const QString credit = kyo::tr(N_("Credit"));
    const bool swapped = reverse_ && (family_ == QLatin1Char('L') || family_ == QLatin1Char('O'));
    layout_.caption(4)->caption = twoPeriods ? kyo::tr(N_("This period")) : swapped ? credit : debit;
    layout_.caption(5)->caption = twoPeriods ? kyo::tr(N_("Up to last period")) : swapped ? debit : credit;
    layout_.caption(6)->caption = twoPeriods ? kyo::tr(N_("Total to date")) : QString();
    layout_.caption(7)->caption = kyo::tr(N_("Budget"));
    layout_.caption(8)->caption = kyo::tr(N_("Balance"));
}

// The percentages, each line against the totals of its own currency.
void SummaryBuilder::setPercentages()
{
    const QStringList codes = currencyCodes();
    auto perCurrency = [&](auto value, const QString& numerator) {
        QString expression = QStringLiteral("0");
        int used = 0;
        for (int i = int(codes.size()) - 1; i >= 0; --i) {
            const CurrencyTotals& t = totals_[std::size_t(i)];
            if (!t.used)
                continue;
            const double total = value(t);
            if (std::fabs(total) <= 0.01)
                continue;
            const QString share = numerator + QStringLiteral("*100/") + numberText(total);
            expression = used == 0 && mode_ != QLatin1Char('A')
                ? share
                : QStringLiteral("if(Trim(AcCur)='") + codes.at(i) + QStringLiteral("',") + share + QLatin1Char(',')
                    + expression + QLatin1Char(')');
            ++used;
        }
        return expression;
    };
    if (family_ == QLatin1Char('A')) {
        layout_.data(9).expression
            = perCurrency([](const CurrencyTotals& t) { return fromUnits(t.column1); }, QStringLiteral("AcPer"));
        layout_.data(10).expression = perCurrency(
            [](const CurrencyTotals& t) { return fromUnits(t.column1 + t.column2); }, QStringLiteral("(AcPer+AcBal)"));
        if (budgetColumns())
            layout_.data(11).expression
                = perCurrency([](const CurrencyTotals& t) { return fromUnits(t.budget); }, QStringLiteral("AcBud"));
    } else if (family_ == QLatin1Char('S') && budgetColumns()) {
        layout_.data(9).expression = QStringLiteral("if(AcBud<>0,(AcPer+AcBal)*100/AcBud,0)");
    }
}

} // namespace

void buildSummaryReport(ReportRun& run, TFrmQ1S& layout)
{
    SummaryBuilder(run, layout).build();
}

} // namespace kyo::reports
