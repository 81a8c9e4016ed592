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

class Builder {
public:
    Builder(ReportRun& run, TFrmQ1S& layout) : run_(run), layout_(layout), ctx_(run.context()), def_(run.def()) {}
    void build();

private:
    bool selectAccounts();
    bool computeBalances();
    bool balanceRun(const ReportDefinition& definition, bool gather, std::vector<periods::AccountFigures>& figures);
    void dropEmpty();
    bool rollUp();
    void group();
    void writeLines();
    void writeIncomeSection(CurrencyTotals& totals, Units& sectionTotal);
    void writeLine(const QString& code, QChar type, const QString& tag, const QString& description,
        const QString& currency, double column1, double column2, double budget);
    void writeTotals();
    void preparePage();
    double rate(const QString& code, const QDate& date);

    ReportRun& run_;
    TFrmQ1S& layout_;
    RunContext& ctx_;
    ReportDefinition def_;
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

double Builder::rate(const QString& code, const QDate& date)
{
    if (!run_.currencies())
        return 1;
    return run_.currencies()->CurRate(code, date);
}

void Builder::build()
{
    family_ = def_.family;
    target_ = def_.currency.trimmed();
    mode_ = def_.currencyMode;
    skipEmpty_ = def_.optionSet();
    reverse_ = prefs::reverseDebitCredit(ctx_.session.header.preferences);
    if (layout_.busy()) {
        ctx_.dialogs.information(kyo::tr(N_("Report still busy")));
        return;
    }
    if (!selectAccounts())
        return;
    if (!computeBalances())
        return;
    dropEmpty();
    if (!rollUp())
        return;
    group();
    writeLines();
    writeTotals();
    preparePage();
}

bool Builder::selectAccounts()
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
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoAcc.dbf"), folder,
        QString::fromLatin1(store::Scratch::kNix1));
    {
        // the template holds the system accounts of a new project
        engine::Table copy;
        copy.setFolder(folder);
        copy.setFileName(QString::fromLatin1(store::Scratch::kNix1));
        copy.setExclusive(true);
        copy.open();
        copy.emptyTable();
        copy.close();
    }
    engine::Query q;
    q.setFolder(folder);
    q.setSql(QStringLiteral("INSERT INTO Nix1.dbf SELECT * FROM ") + source + QStringLiteral(" WHERE ") + condition);
    q.exec();
    accountsPath_ = store::scratchPath(folder, QString::fromLatin1(store::Scratch::kNix1));
    return true;
}

bool Builder::balanceRun(const ReportDefinition& definition, bool gather, std::vector<periods::AccountFigures>& figures)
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

bool Builder::computeBalances()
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

    engine::Table t;
    t.setFolder(ctx_.app.projectFolder);
    t.setFileName(QString::fromLatin1(store::Scratch::kNix1));
    t.open();
    using namespace store::AccountField;
    // the figures come in the table's record order, one per live record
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

void Builder::dropEmpty()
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

bool Builder::rollUp()
{
    // the parents come from the project's accounts
    QHash<QString, Parent> parents;
    {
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
    }
    const QDate headerDate = store::dateOfDayNumber(ctx_.session.header.workingDate);
    const QDate budgetDate = store::dateOfDayNumber(ctx_.session.header.budgetRateDate);

    struct Pass {
        QChar type; // blank: all accounts
        int target;
        bool untaggedOnly;
    };
    std::vector<Pass> passes;
    if (family_ == QLatin1Char('E'))
        passes = { { QLatin1Char('T'), def_.verticalDepth(), false }, { QLatin1Char('E'), def_.horizontalDepth(), false },
            { QLatin1Char('I'), 0, true } };
    else
        passes = { { QLatin1Char(' '), def_.verticalDepth(), false } };

    for (const Pass& pass : passes) {
        auto inPass = [&](const Account& a) { return pass.type == QLatin1Char(' ') || a.type == pass.type; };
        int deepest = -1;
        for (const Account& a : accounts_)
            if (inPass(a))
                deepest = std::max(deepest, a.level);
        while (deepest > pass.target) {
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
            --deepest;
        }
    }
    return true;
}

void Builder::group()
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

void Builder::writeLine(const QString& code, QChar type, const QString& tag, const QString& description,
    const QString& currency, double column1, double column2, double budget)
{
    lines_.push_back({ engine::Value(code), engine::Value(type.isNull() ? QString() : QString(type)),
        engine::Value(tag), engine::Value(description), engine::Value(currency), engine::Value(column1),
        engine::Value(column2), engine::Value(budget) });
}

void Builder::writeIncomeSection(CurrencyTotals& totals, Units& sectionTotal)
{
    // the period's income vouchers, in number order, for the accounts tagged "L"
    struct Voucher {
        QDate date;
        QDate value;
        QString currency;
        double amount;
        QString debit;
        QString credit;
    };
    std::vector<Voucher> vouchers;
    bool vouchersRead = false;
    auto readVouchers = [&] {
        vouchersRead = true;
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
    };

    for (const Grouped& g : grouped_) {
        if (g.type != QLatin1Char('I'))
            continue;
        if (g.tag == QLatin1String("L")) {
            if (!vouchersRead)
                readVouchers();
            bool first = true;
            for (const Voucher& v : vouchers) {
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

void Builder::writeLines()
{
    const QStringList codes = [&] {
        QStringList list;
        if (run_.currencies())
            for (const auto& e : run_.currencies()->CurList)
                list << e.code.trimmed();
        if (!list.contains(target_))
            list << target_;
        return list;
    }();
    totals_.assign(std::size_t(codes.size()), CurrencyTotals {});
    currencyIndex_ = std::max<int>(0, int(codes.indexOf(target_)));
    auto decimalsOf = [&](const QString& code) {
        const currency::CurrencyEntry* e = run_.currencies() ? run_.currencies()->find(code) : nullptr;
        return e && e->decimals == QLatin1Char('0') ? 0 : 2;
    };
    decimals_ = decimalsOf(target_);
    bool decimalsSeen = false;
    const bool special = family_ == QLatin1Char('E');
    const bool incomeOnly = !special && def_.typeMask() == 1;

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
            for (const Grouped& g : grouped_) {
                if (special && g.type != sections[s].type)
                    continue;
                double per = g.period;
                double bal = g.balance;
                double bud = g.budget;
                if (mode_ == QLatin1Char('A')) {
                    const int i = int(codes.indexOf(g.currency));
                    if (i >= 0)
                        currencyIndex_ = i;
                    const int dec = decimalsOf(g.currency);
                    decimals_ = decimalsSeen ? std::max(decimals_, dec) : dec;
                    decimalsSeen = true;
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
                    if (special && s == 0)
                        r = -toUnits(bal);
                    if ((special && s == 2) || family_ == QLatin1Char('O'))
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
        }
        if (special) {
            sectionTotals_[std::size_t(s)] = sectionTotal;
            if (s < 3)
                writeLine(QStringLiteral("{*Emp"), QChar(), QString(), QString(), QString(), 0, 0, 0);
        }
    }

    // totals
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

void Builder::writeTotals()
{
    // the output table: an empty copy of KyoSum that the layout reads
    const QString folder = ctx_.app.projectFolder;
    engine::Table& out = layout_.table();
    out.close();
    store::copyTemplateToScratch(ctx_.app.programFolder, QStringLiteral("KyoSum.dbf"), folder,
        QString::fromLatin1(store::Scratch::kNix1));
    out.setFolder(folder);
    out.setFileName(QString::fromLatin1(store::Scratch::kNix1));
    out.setFilter({});
    out.open();
    for (const auto& line : lines_)
        out.appendRecord(line);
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

void Builder::preparePage()
{
    using reportengine::Control;
    reportengine::Report& r = layout_.report();
    const int currencyCount = run_.currencyCount();
    const bool budgetColumns = (family_ == QLatin1Char('S') || family_ == QLatin1Char('A') || family_ == QLatin1Char('L'))
        && (mode_ != QLatin1Char('S') || currencyCount <= 1) && (incomeBudget_ || expenseBudget_);

    QString mask = QStringLiteral("#,##0");
    if (decimals_ > 0)
        mask += QLatin1Char('.') + QString(decimals_, QLatin1Char('0'));
    mask += QStringLiteral(";;#");
    for (int n = 4; n <= 8; ++n)
        layout_.data(n).mask = mask;
    for (int n = 9; n <= 11; ++n)
        layout_.data(n).expression = QStringLiteral("0");

    // captions
    r.control(QStringLiteral("LblPrj")).caption = ctx_.session.header.title;
    r.control(QStringLiteral("LblFos")).caption = ctx_.session.header.projectCode;
    r.control(QStringLiteral("LblDat")).caption = run_.printDateText();
    r.control(QStringLiteral("LblCmp")).caption = ctx_.app.companyName;
    const QString title = run_.ReportTitle();
    r.control(QStringLiteral("LblRep")).caption = title;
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
    Control& pre = r.control(QStringLiteral("LblPre"));
    pre.caption = kyo::tr(N_("Report: ")) + letter;
    pre.visible = letter.unicode() >= u'A';
    QString currencyText;
    if (mode_ == QLatin1Char('C'))
        currencyText = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + target_ + kyo::tr(N_(" (Converted)"));
    else if (mode_ == QLatin1Char('S'))
        currencyText = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + target_ + kyo::tr(N_(" (Selected)"));
    else
        currencyText = kyo::tr(N_("Account currencies"));
    Control& cua = r.control(QStringLiteral("LblCuA"));
    cua.caption = currencyText;
    cua.visible = currencyCount > 1;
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

    // percentages, each line against the totals of its own currency
    const QStringList codes = [&] {
        QStringList list;
        if (run_.currencies())
            for (const auto& e : run_.currencies()->CurList)
                list << e.code.trimmed();
        if (!list.contains(target_))
            list << target_;
        return list;
    }();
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
        if (budgetColumns)
            layout_.data(11).expression
                = perCurrency([](const CurrencyTotals& t) { return fromUnits(t.budget); }, QStringLiteral("AcBud"));
    } else if (family_ == QLatin1Char('S') && budgetColumns) {
        layout_.data(9).expression = QStringLiteral("if(AcBud<>0,(AcPer+AcBal)*100/AcBud,0)");
    }

    layout_.applyColumnString(summaryColumnString(family_, budgetColumns));
    // headers without a column of their own
    if (!twoPeriods)
        layout_.caption(6)->width = 0;

    const QString caption = kyo::tr(N_("Preview")) + QStringLiteral(" : ") + title;
    r.title = title;
    Control& pages = r.control(QStringLiteral("XprPag"));
    pages.expression = QStringLiteral("''");
    engine::Table& out = layout_.table();
    layout_.startLines();
    std::optional<reportengine::PreparedReport> prepared = run_.prepare([&r] { return reportengine::Prepare(r); });
    if (prepared) {
        pages.expression = ReportRun::PageCountExpr(prepared->pageCount());
        TFrmQ1S::BusyScope busy(layout_);
        run_.Deliver(r, *prepared, caption);
    }
    out.close();
}

} // namespace

void buildSummaryReport(ReportRun& run, TFrmQ1S& layout)
{
    Builder builder(run, layout);
    try {
        builder.build();
    } catch (...) {
        layout.table().close();
        throw;
    }
    layout.table().close();
}

} // namespace kyo::reports
