#include "store/AccountTree.h"

#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "core/Dialogs.h"
#include "core/Job.h"
#include "store/TableLayouts.h"

#include <QHash>
#include <optional>
#include <vector>

namespace kyo::store
{

QString AccountTreeMessage(int code)
{
    switch (code) {
    case TreeFault::MissingParent:
        return kyo::tr("Reference to non existing Code");
    case TreeFault::Circular:
        return kyo::tr("Circular Reference");
    case TreeFault::TooDeep:
        return kyo::tr("Nesting too deep");
    case TreeFault::TypeMismatch:
        return kyo::tr("Must be same TYPE");
    case TreeFault::CurrencyMismatch:
        return kyo::tr("Must be same Currency");
    default:
        return {};
    }
}

namespace
{

// The chain of parents is followed at most this many links; one more is
// taken for a cycle.
constexpr int kMaxLinks = 9;

// One account of the series as the check sees it. The check works on these
// copies and writes back only the fields whose value changed, so a series of
// thousands of accounts costs one read of the table and one write per
// changed account.
struct Account {
    std::uint32_t record = 0;
    QString code;
    QString parent;
    QString type;
    QString currency;
    int level = 0;
    bool hasSubaccounts = false;
    bool budgetBlank = false;
    bool budgetZero = false;
    // As stored, to know what to write back.
    QString storedParent;
    int storedLevel = 0;
    bool storedHasSubaccounts = false;
    bool storedHasSubaccountsNull = false;
    bool storedBudgetBlank = false;
};

struct Columns {
    int series, type, code, parent, level, currency, budget, hasSubaccounts;
};

Columns columnsOf(const engine::DbfFile& file)
{
    auto need = [&](const char* name) { return engine::requireField(file, QString::fromLatin1(name)); };
    return { need("ACCSER"), need("ACCTYP"), need("ACCCOD"), need("ACCSUB"), need("ACCLEV"), need("ACCCUR"),
        need("ACCBUD"), need("ACCHSB") };
}

// The accounts of one series in stored order.
std::vector<Account> readSeries(engine::DbfFile& file, const Columns& c, const QString& series)
{
    std::vector<Account> accounts;
    for (const engine::RecordView& r : engine::RecordScan(file)) {
        if (r.text(c.series) != series)
            continue;
        Account a;
        a.record = r.recordNumber();
        a.code = r.text(c.code);
        a.parent = a.storedParent = r.text(c.parent);
        a.type = r.text(c.type);
        a.currency = r.text(c.currency);
        a.level = a.storedLevel = static_cast<int>(r.integer(c.level));
        const engine::Value hsb = r.value(c.hasSubaccounts);
        a.hasSubaccounts = a.storedHasSubaccounts = hsb.toBool();
        a.storedHasSubaccountsNull = hsb.isNull();
        const engine::Value budget = r.value(c.budget);
        a.budgetBlank = a.storedBudgetBlank = budget.isNull();
        a.budgetZero = budget.isNumber() && budget.toDouble() == 0.0;
        accounts.push_back(std::move(a));
    }
    return accounts;
}

// Writes the fields that differ from what is stored.
// True when it wrote a record.
bool writeBack(engine::DbfFile& file, const Columns& c, std::vector<Account>& accounts)
{
    bool wrote = false;
    engine::StoredRecord record(file);
    for (Account& a : accounts) {
        const bool parentChanged = a.parent != a.storedParent;
        const bool levelChanged = a.level != a.storedLevel;
        const bool flagChanged = a.hasSubaccounts != a.storedHasSubaccounts || a.storedHasSubaccountsNull;
        const bool budgetChanged = a.budgetBlank != a.storedBudgetBlank;
        if (!parentChanged && !levelChanged && !flagChanged && !budgetChanged)
            continue;
        record.read(a.record);
        if (parentChanged)
            record.set(c.parent, engine::Value(a.parent));
        if (levelChanged)
            record.set(c.level, engine::Value(a.level));
        if (flagChanged)
            record.set(c.hasSubaccounts, engine::Value(a.hasSubaccounts));
        if (budgetChanged)
            record.set(c.budget, engine::Value());
        record.write();
        wrote = true;
        a.storedParent = a.parent;
        a.storedLevel = a.level;
        a.storedHasSubaccounts = a.hasSubaccounts;
        a.storedHasSubaccountsNull = false;
        a.storedBudgetBlank = a.budgetBlank;
    }
    return wrote;
}

struct Stop {
    int fault = TreeFault::None;
    size_t levelled = 0; // the account whose level was being computed
    size_t atHand = 0; // the account the climb stood on when it stopped
};

// Pass 1: every account starts without subaccounts, at level 0 when it has
// no parent code of two or more characters, else at the pending level; a
// budget of 0 becomes blank.
void resetLevels(std::vector<Account>& accounts)
{
    for (Account& a : accounts) {
        a.hasSubaccounts = false;
        a.level = a.parent.size() >= 2 && !a.parent.trimmed().isEmpty() ? kLevelPending : 0;
        if (a.budgetZero)
            a.budgetBlank = true;
    }
}

// Pass 2: climbs from every pending account to an account of known level.
Stop levelAccounts(std::vector<Account>& accounts, int& greatestDepth)
{
    // the first account of each code in stored order, as a locate finds it
    QHash<QString, size_t> byCode;
    byCode.reserve(static_cast<qsizetype>(accounts.size()));
    for (size_t i = accounts.size(); i-- > 0;)
        byCode[accounts[i].code] = i;

    greatestDepth = 0;
    for (size_t start = 0; start < accounts.size(); ++start) {
        if (accounts[start].level != kLevelPending)
            continue;
        const Account& child = accounts[start];
        const QString type = child.type;
        const QString currency = child.currency;
        QString lookFor = child.parent;
        size_t atHand = start;
        int links = 0;
        while (accounts[atHand].level == kLevelPending) {
            const auto found = byCode.constFind(lookFor);
            if (found == byCode.constEnd())
                return { TreeFault::MissingParent, start, atHand };
            const size_t parent = *found;
            atHand = parent;
            Account& p = accounts[parent];
            if (p.type != type)
                return { TreeFault::TypeMismatch, start, atHand };
            if (p.currency != currency && type != QLatin1String("E"))
                return { TreeFault::CurrencyMismatch, start, atHand };
            p.hasSubaccounts = true;
            if (++links > kMaxLinks)
                return { TreeFault::Circular, start, atHand };
            lookFor = p.parent;
        }
        const int depth = links + accounts[atHand].level;
        if (depth >= kLevelPending)
            return { TreeFault::TooDeep, start, atHand };
        accounts[start].level = depth;
        greatestDepth = std::max(greatestDepth, depth);
    }
    return {};
}

} // namespace

int CheckAccountTree(engine::Table& accounts, ProjectState& state, int series, bool ask, const AccountTreeUi& ui)
{
    if (series < -1 || series >= kSeriesCount)
        return TreeFault::None;
    // the status bar shows the project again however the check ends
    struct StatusRestore {
        const AccountTreeUi& ui;
        ~StatusRestore()
        {
            if (ui.status)
                ui.status(ui.projectName ? *ui.projectName : QString(), false);
        }
    } restore{ui};

    if (!accounts.isOpen())
        accounts.open();
    else if (accounts.state() != engine::Dataset::State::Browse)
        accounts.post();
    engine::DbfFile& file = *accounts.file();
    const Columns columns = columnsOf(file);

    const int first = series < 0 ? 0 : series;
    const int last = series < 0 ? kSeriesCount - 1 : series;
    int result = TreeFault::None;
    // The check runs as a job (the progress window over the opening, the
    // terminal line of kyo --check). A stop is taken only before the first
    // record is written: once a repair is made the check runs to its end.
    std::optional<engine::EngineError> engineFailure;
    const auto checkSeries = [&](jobs::JobControl& control) {
        bool wrote = false;
        for (int s = first; s <= last && result == TreeFault::None; ++s) {
            const QString digit = QString::number(s);
            control.report(static_cast<double>(s - first) / (last - first + 1), kyo::tr("Checking SubLevels ") + digit);
            if (!wrote)
                control.checkStop();
            std::vector<Account> list = readSeries(file, columns, digit);
            for (;;) {
                resetLevels(list);
                int depth = 0;
                const Stop stop = levelAccounts(list, depth);
                wrote = writeBack(file, columns, list) || wrote;
                if (stop.fault == TreeFault::None) {
                    state.greatestDepth[static_cast<size_t>(s)] = depth;
                    break;
                }
                state.failingCode[static_cast<size_t>(s)] = list[stop.atHand].code;
                if (!ask || !ui.dialogs) {
                    result = stop.fault;
                    break;
                }
                Account& faulty = list[stop.levelled];
                const QString text = AccountTreeMessage(stop.fault) + QStringLiteral(" (") + faulty.code + QLatin1Char(')');
                platform::Answer answer = platform::Answer::Cancel;
                // the question is asked on the window thread
                jobs::onStartingThread([&] {
                    answer = ui.dialogs->message(
                        { platform::MessageKind::Warning, text, platform::Buttons::OkCancel, 0, {}, {}, {} });
                });
                if (answer != platform::Answer::Ok) {
                    result = TreeFault::Cancelled;
                    break;
                }
                // the repair: the account becomes a top account, and the series is checked again
                faulty.parent.clear();
                wrote = writeBack(file, columns, list) || wrote;
            }
        }
        control.report(1);
    };
    static jobs::DirectRunner direct;
    jobs::JobRunner& runner = ui.dialogs ? ui.dialogs->jobRunner() : direct;
    const jobs::Outcome outcome = runner.run(
        { kyo::tr("Just a moment . . ."), QStringLiteral("PrgAcc"), 0, {}, false }, [&](jobs::JobControl& control) {
            try {
                checkSeries(control);
            } catch (const engine::EngineError& e) {
                engineFailure = e; // thrown again on the calling thread, as it was
            }
        });

    if (outcome.stopped())
        result = TreeFault::Cancelled;
    if (engineFailure)
        throw *engineFailure;
    if (outcome.failed())
        throw engine::EngineError(outcome.error, file.path());
    if (result == TreeFault::Cancelled && ui.projectName)
        ui.projectName->clear();

    accounts.setFilter({});
    return result;
}

} // namespace kyo::store
