#include "periods/BalanceCalculation.h"
#include "core/Job.h"
#include "core/EngineMessages.h"
#include "core/DateFormats.h"
#include "core/StepBuilder.h"

#include "periods/BalanceLookups.h"
#include "periods/RawRecords.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "store/ScratchTables.h"
#include "store/TableLayouts.h"

#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace kyo::periods
{

namespace
{

// How long the walk waits for another copy's change of the vouchers.
constexpr int kVoucherReadWaitMs = 30000;

using engine::DbfFile;
using engine::EngineError;
using namespace detail;

constexpr std::uint32_t kBlock = 4096; // records read at a time
constexpr int kDisplayEvery = 20; // vouchers between progress texts and stop tests

int fieldOf(const DbfFile& file, const char* name)
{
    return engine::requireField(file, QString::fromLatin1(name));
}

struct Account {
    char series = ' ';
    std::string currency;
    std::string code;
};

void show(const BalanceJob& job, DisplayStep step, const QString& text)
{
    if (job.display)
        job.display(step, text);
}

bool stopped(const BalanceJob& job)
{
    return job.stop && job.stop->load(std::memory_order_relaxed);
}

QString countText(int n, int count)
{
    return QString::number(n) + QStringLiteral(" / ") + QString::number(count);
}

// ---- The walk over the vouchers -------------------------------------------

// One account field of a voucher: which series, which side, where.
struct Side {
    char series = '0';
    bool credit = false;
    const engine::FieldDef* field = nullptr;
    bool packed = false; // at most seven bytes: looked up in the CodeTable
    std::uint64_t mask = 0; // the field's bytes of an eight-byte load
    std::uint64_t fill = 0; // blanks from the field's end to the seventh byte, and the series
    std::uint64_t empty = 0; // the masked bytes of a blank field
};

// Where a walk reads a voucher table's fields.
struct SourceLayout {
    const engine::FieldDef* currency = nullptr;
    const engine::FieldDef* amount = nullptr;
    const engine::FieldDef* value = nullptr;
    const engine::FieldDef* when = nullptr;
    std::vector<Side> sides; // debit first, series by series
};

// One piece of the work: records of one table.
struct Chunk {
    size_t source = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The rates of every thread come from one cache, asked under a lock (the
// lookup is not made for several threads); each thread keeps what it got.
class SharedRates
{
public:
    explicit SharedRates(RateCache& cache) : cache_(cache) {}
    long double rate(std::string_view code, std::int64_t day)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return cache_.rate(code, day);
    }

private:
    RateCache& cache_;
    std::mutex mutex_;
};

// What one thread sums: per account, the bookings in its own currency
// exactly, the converted ones compensated.
struct Partial {
    std::vector<Wide> exact;
    std::vector<ExactSum> converted;
    int taken = 0;
    bool stopped = false;
    std::exception_ptr error;
};

// Everything the walk shares, read only while the threads run.
struct Walk {
    Walk(const BalanceJob& j, const std::vector<Account>& a, const std::vector<int>& ac, const std::vector<std::string>& c,
        const CodeTable& t, const AccountIndex& i, SharedRates& r)
        : job(j), accounts(a), accountCurrency(ac), currencies(c), table(t), index(i), rates(r)
    {
    }
    const BalanceJob& job;
    std::vector<DbfFile*> sources;
    std::vector<SourceLayout> layouts;
    const std::vector<Account>& accounts;
    const std::vector<int>& accountCurrency; // the currency number of each account
    const std::vector<std::string>& currencies; // by number
    const CodeTable& table;
    const AccountIndex& index;
    SharedRates& rates;
    bool selectCurrency = false;
    std::string_view target;
    std::int64_t firstDay = 0;
    std::int64_t lastDay = 0;
    size_t buckets = 1; // sums kept per account
    std::vector<std::uint16_t> dayBucket; // the bucket of each day of the window, when buckets > 1
    int count = 0; // records of every table, for the display
    std::vector<Chunk> chunks;
    std::atomic<size_t> nextChunk { 0 };
    std::atomic<int> seen { 0 }; // records passed, in steps of kDisplayEvery
    std::atomic<bool> halt { false }; // a thread stopped or failed: the others end too
};

// One thread's walk over the pieces of the vouchers it takes: its own
// currency numbers (the accounts' first, then what the vouchers bring), the
// rates it got and the conversion factors of the voucher at hand.
class Walker
{
public:
    Walker(Walk& w, Partial& out, bool displays) : w_(w), out_(out), displays_(displays), codes_(w.currencies)
    {
        const size_t accountCount = w.accounts.size();
        out.exact.assign(accountCount * w.buckets, 0);
        out.converted.assign(accountCount * w.buckets, ExactSum {});
        rateOf_.resize(codes_.size());
        lastRate_.assign(codes_.size(), { -1, 0.0L });
        factor_.assign(codes_.size(), 0.0L);
        factorStamp_.assign(codes_.size(), 0);
    }

    void run()
    {
        try {
            for (;;) {
                const size_t c = w_.nextChunk.fetch_add(1, std::memory_order_relaxed);
                if (c >= w_.chunks.size() || w_.halt.load(std::memory_order_relaxed))
                    break;
                const Chunk& chunk = w_.chunks[c];
                if (!walkChunk(chunk, *w_.sources[chunk.source], w_.layouts[chunk.source]))
                    return;
            }
        } catch (...) {
            out_.error = std::current_exception();
            w_.halt = true;
        }
    }

private:
    // The voucher currency and the amount of the voucher at hand.
    struct Booking {
        int currency = 0;
        bool exact = true;
        std::int64_t amount = 0;
        long double inexact = 0; // in ten-thousandths, when the digits do not fit
        std::int64_t day = -1; // the value date, read at the first conversion
        long double rate = 0;
    };

    // False when the walk stopped (a stop request, another thread's end).
    bool walkChunk(const Chunk& chunk, DbfFile& file, const SourceLayout& layout)
    {
        // the scan leaves room for the last field's eight-byte load
        engine::RecordScan scan(file, chunk.first, chunk.first + chunk.count);
        while (scan.next()) {
            if (++passed_ == kDisplayEvery && !progress())
                return false;
            voucher(scan.record().data(), layout);
        }
        return true;
    }

    // Every kDisplayEvery vouchers: the progress text and the stop test.
    bool progress()
    {
        passed_ = 0;
        const int now = w_.seen.fetch_add(kDisplayEvery, std::memory_order_relaxed) + kDisplayEvery;
        if (displays_ && w_.job.display)
            show(w_.job, DisplayStep::Voucher, countText(now, w_.count));
        if (stopped(w_.job) || w_.halt.load(std::memory_order_relaxed)) {
            out_.stopped = true;
            w_.halt = true;
            return false;
        }
        return true;
    }

    void voucher(const char* rec, const SourceLayout& layout)
    {
        const std::string_view currency = trimmed(rec, *layout.currency);
        // the conditions of the gathering statements
        const std::int64_t when = whenDays_.day(rec, *layout.when);
        if (when == 0 || when < w_.firstDay || when > w_.lastDay)
            return;
        if (w_.selectCurrency && currency != w_.target)
            return;
        ++out_.taken;
        const size_t bucket = w_.buckets == 1 ? 0 : w_.dayBucket[static_cast<size_t>(when - w_.firstDay)];
        Booking b;
        b.currency = currencyNumber(currency);
        b.exact = tenThousandths(rec + layout.amount->offset, layout.amount->length, b.amount);
        if (!b.exact)
            b.inexact = numeric(rec, *layout.amount) * 10000.0L;
        ++stamp_;
        for (const Side& side : layout.sides) {
            const int a = accountOf(rec, side);
            if (a >= 0)
                book(rec, layout, side.credit, static_cast<size_t>(a) * w_.buckets + bucket, a, b);
        }
    }

    // The account a side books on, -1 for a blank side or an account not computed.
    int accountOf(const char* rec, const Side& side) const
    {
        if (side.packed) {
            const std::uint64_t raw = load8(rec + side.field->offset) & side.mask;
            if (raw == side.empty)
                return -1;
            if (hasZeroByte(raw | ~side.mask))
                return w_.index.find(side.series, trimmed(rec, *side.field));
            return w_.table.find(raw | side.fill);
        }
        const std::string_view code = trimmed(rec, *side.field);
        return code.empty() ? -1 : w_.index.find(side.series, code);
    }

    // The booking in the account's own currency exactly, or converted at
    // the rates of the voucher's value date.
    void book(const char* rec, const SourceLayout& layout, bool credit, size_t slot, int account, Booking& b)
    {
        const int own = w_.accountCurrency[static_cast<size_t>(account)];
        if (own == b.currency) {
            if (b.exact)
                out_.exact[slot] += credit ? b.amount : -b.amount;
            else
                out_.converted[slot].add(credit ? b.inexact : -b.inexact);
            return;
        }
        if (factorStamp_[static_cast<size_t>(own)] != stamp_) {
            if (b.day < 0) {
                b.day = valueDays_.day(rec, *layout.value);
                b.rate = rate(b.currency, b.day);
            }
            factor_[static_cast<size_t>(own)] = b.rate / rate(own, b.day);
            factorStamp_[static_cast<size_t>(own)] = stamp_;
        }
        const long double converted
            = (b.exact ? static_cast<long double>(b.amount) : b.inexact) * factor_[static_cast<size_t>(own)];
        out_.converted[slot].add(credit ? converted : -converted);
    }

    // The number of a voucher's currency; a currency no account has gets
    // the next one.
    int currencyNumber(std::string_view currency)
    {
        if (lastCurrency_ >= 0 && currency == lastCode_)
            return lastCurrency_;
        lastCode_ = std::string(currency);
        lastCurrency_ = -1;
        for (size_t k = 0; k < codes_.size(); ++k)
            if (codes_[k] == currency)
                lastCurrency_ = static_cast<int>(k);
        if (lastCurrency_ < 0) {
            lastCurrency_ = static_cast<int>(codes_.size());
            codes_.push_back(lastCode_);
            rateOf_.emplace_back();
            lastRate_.push_back({ -1, 0.0L });
        }
        return lastCurrency_;
    }

    long double rate(int currency, std::int64_t day)
    {
        auto& last = lastRate_[static_cast<size_t>(currency)];
        if (last.first == day)
            return last.second;
        auto& map = rateOf_[static_cast<size_t>(currency)];
        auto it = map.find(day);
        if (it == map.end())
            it = map.emplace(day, w_.rates.rate(codes_[static_cast<size_t>(currency)], day)).first;
        last = { day, it->second };
        return it->second;
    }

    Walk& w_;
    Partial& out_;
    const bool displays_;
    std::vector<std::string> codes_;
    std::vector<std::unordered_map<std::int64_t, long double>> rateOf_;
    std::vector<std::pair<std::int64_t, long double>> lastRate_;
    std::vector<long double> factor_; // by the accounts' currency numbers
    std::vector<std::uint32_t> factorStamp_;
    std::uint32_t stamp_ = 0;
    std::string lastCode_;
    int lastCurrency_ = -1; // the number of lastCode_, -1 before the first voucher
    int passed_ = 0;
    DayCache whenDays_;
    DayCache valueDays_;
};

void walkChunks(Walk& w, Partial& out, bool displays)
{
    Walker(w, out, displays).run();
}

// Threads for a walk: one for a small one (and where the machine has one
// core), else about one for every 32k records, at most eight.
int walkThreads(long long records)
{
    const long long cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp<long long>(records / 32768, 1, std::min<long long>(cores, 8)));
}

} // namespace

void BalanceJob::select(const definition::ReportDefinition& d)
{
    firstSeries = 0;
    lastSeries = 4;
    if (d.family != QLatin1Char('Z')) {
        firstSeries = d.verticalSeries();
        lastSeries = d.family == QLatin1Char('E') ? d.horizontalSeries() : firstSeries;
    }
    withIncomeVouchers = d.family == QLatin1Char('E');
    currency = d.currency;
    currencyMode = d.currencyMode;
    period = d.period;
}

DateWindow balanceWindow(const definition::Period& period, const QDate& today, const QDate& exactFrom, const QDate& exactUntil)
{
    const bool exact = exactFrom.isValid() && exactUntil.isValid();
    DateWindow w;
    w.byValueDate = period.byValueDate();
    const QDate from = exact ? exactFrom : period.from.read(today);
    if (period.beforeFrom()) {
        w.first = from.addDays(-10000);
        w.last = from.addDays(-1);
    } else {
        w.first = from;
        w.last = exact ? exactUntil : period.until.read(today);
    }
    return w;
}

namespace
{

// The calculation as a builder of figures: the definition's window and
// currency, the accounts of its series, the vouchers (gathered for the
// reports on a thread of their own while they are walked), the sums, and
// the figures written back.
class BalanceCalculation : public app::StepBuilder
{
public:
    explicit BalanceCalculation(const BalanceJob& job) : job_(job), rates_(job.rate) {}
    ~BalanceCalculation() override { gatherer_.wait(); }

    BalanceResult& result() { return result_; }

protected:
    bool plan() override;
    bool selectAccounts() override;
    bool gatherVouchers() override;
    bool compute() override;
    bool deliver() override;

private:
    void readAccount(const engine::RecordView& account);
    void startGathering();
    void gatherAll();
    void numberCurrencies(CodeTable& table);
    void bucketDays(Walk& walk) const;
    SourceLayout layoutOf(DbfFile& vouchers) const;
    void cutChunks(Walk& walk, int threads, long long records) const;
    std::vector<Partial> walkAll(Walk& walk, int threads) const;
    bool finishWalk(const std::vector<Partial>& partials);
    void sumFigures(const Walk& walk, const std::vector<Partial>& partials);

    const BalanceJob& job_;
    BalanceResult result_;
    int fromSeries_ = 0;
    int toSeries_ = 4;
    bool special_ = false;
    QString target_;
    std::string targetBytes_;
    QChar mode_;
    bool ownCurrency_ = false;
    bool selectCurrency_ = false;
    DateWindow window_;
    RateCache rates_;
    long double targetRate_ = 0;
    // the accounts' fields, while they are read
    const engine::FieldDef* fSer_ = nullptr;
    const engine::FieldDef* fTyp_ = nullptr;
    const engine::FieldDef* fCod_ = nullptr;
    const engine::FieldDef* fCur_ = nullptr;
    int budgetField_ = -1;
    std::vector<Account> accounts_;
    AccountIndex index_;
    QStringList incomeCodes_;
    jobs::Helper gatherer_;
    std::exception_ptr gatherError_;
    std::vector<std::unique_ptr<DbfFile>> sources_;
    std::vector<std::string> currencies_; // the accounts' currencies by number
    std::vector<int> accountCurrency_;
};

bool BalanceCalculation::plan()
{
    fromSeries_ = job_.firstSeries;
    toSeries_ = job_.lastSeries;
    special_ = job_.withIncomeVouchers;
    target_ = job_.currency;
    targetBytes_ = target_.trimmed().toLatin1().toStdString();
    mode_ = job_.currencyMode;
    ownCurrency_ = mode_ == QLatin1Char('A');
    selectCurrency_ = mode_ == QLatin1Char('S') && job_.currencyCount > 1;
    window_ = balanceWindow(job_.period, job_.today, job_.from, job_.until);
    result_.firstDay = window_.first;
    result_.lastDay = window_.last;
    result_.byValueDate = window_.byValueDate;

    show(job_, DisplayStep::Date, app::formatDate(window_.last, job_.dateFormat));
    if (mode_ == QLatin1Char('C'))
        show(job_, DisplayStep::Currency, target_);
    show(job_, DisplayStep::CurrencyShown, QString(mode_));
    targetRate_ = rates_.rate(targetBytes_, job_.budgetDate.isValid() ? job_.budgetDate.toJulianDay() : 0);
    return true;
}

// The accounts, in table order, with the figures they start from.
bool BalanceCalculation::selectAccounts()
{
    auto accountsFile = DbfFile::open(job_.accountsPath);
    const engine::FieldList& af = accountsFile->fields();
    fSer_ = &af[static_cast<size_t>(fieldOf(*accountsFile, "ACCSER"))];
    fTyp_ = &af[static_cast<size_t>(fieldOf(*accountsFile, "ACCTYP"))];
    fCod_ = &af[static_cast<size_t>(fieldOf(*accountsFile, "ACCCOD"))];
    fCur_ = &af[static_cast<size_t>(fieldOf(*accountsFile, "ACCCUR"))];
    budgetField_ = fieldOf(*accountsFile, "ACCBUD");
    fieldOf(*accountsFile, "ACCPER");
    for (const engine::RecordView& account : engine::RecordScan(*accountsFile))
        readAccount(account);
    return true;
}

// One live account: in C and S it takes the target currency, its budget
// converted at the budget date.
void BalanceCalculation::readAccount(const engine::RecordView& account)
{
    const char* rec = account.data();
    AccountFigures figures;
    figures.record = account.recordNumber();
    Account a;
    a.series = trimmed(rec, *fSer_).empty() ? ' ' : trimmed(rec, *fSer_).front();
    a.currency = std::string(trimmed(rec, *fCur_));
    figures.budget = account.value(budgetField_);
    if (!ownCurrency_ && a.currency != targetBytes_) {
        if (!figures.budget.isNull()) {
            const long double r = rates_.rate(a.currency, job_.budgetDate.isValid() ? job_.budgetDate.toJulianDay() : 0);
            figures.budget = static_cast<double>(static_cast<long double>(figures.budget.toDouble()) * r / targetRate_);
        }
        a.currency = targetBytes_;
        figures.currencyChanged = true;
    }
    figures.currency = QString::fromLatin1(a.currency.data(), static_cast<qsizetype>(a.currency.size()));
    const std::string_view code = trimmed(rec, *fCod_);
    if (special_ && a.series == '0' && trimmed(rec, *fTyp_) == "I")
        incomeCodes_ << QLatin1Char('\'') + account.file().codePage().decode(code.data(), static_cast<int>(code.size())) + QLatin1Char('\'');
    index_.add(a.series, code, static_cast<int>(accounts_.size()));
    a.code = std::string(code);
    accounts_.push_back(std::move(a));
    result_.accounts.push_back(std::move(figures));
}

// The window's vouchers, the archive before the current ones, as the
// reports read them in number order: gathered into NixVb.dbf by two
// statements and walked there, or, for a caller that needs no scratch
// table, walked in the two tables themselves.
bool BalanceCalculation::gatherVouchers()
{
    if (job_.gatherVouchers)
        startGathering();
    for (const char* source : { "KyoVob.dbf", "KyoVou.dbf" }) {
        sources_.push_back(DbfFile::open(engine::FolderPath::resolve(job_.projectFolder, QString::fromLatin1(source)),
            engine::OpenMode::SqlShared));
        // the vouchers as they stand before or after another copy's
        // statement, never half of one, for the whole walk
        sources_.back()->holdForReading(kVoucherReadWaitMs);
    }
    return true;
}

// The scratch tables for the reports are filled by the two statements on a
// thread of their own while the walk reads the same vouchers in the two
// tables with the statements' conditions.
void BalanceCalculation::startGathering()
{
    const QString voucherTemplate = engine::FolderPath::resolve(job_.programFolder, QStringLiteral("KyoVou.dbf"));
    if (special_)
        store::copyToScratch(voucherTemplate, job_.projectFolder, QString::fromLatin1(store::Scratch::kNixVc));
    store::copyToScratch(voucherTemplate, job_.projectFolder, QString::fromLatin1(store::Scratch::kNixVb));
    if (!gatherer_.start([this] { gatherAll(); }))
        gatherAll(); // no thread to be had: first the statements, then the walk
}

void BalanceCalculation::gatherAll()
{
    const QString dateField = window_.byValueDate ? QStringLiteral("VouVal") : QStringLiteral("VouDat");
    const QString incomeList = incomeCodes_.isEmpty()
        ? QStringLiteral(")")
        : QLatin1Char('(') + incomeCodes_.join(QLatin1Char(',')) + QLatin1Char(')');
    try {
        for (const char* source : { "KyoVob.dbf", "KyoVou.dbf" }) {
            engine::Query gather;
            gather.setFolder(job_.projectFolder);
            QString sql = QStringLiteral("INSERT INTO NixVb.dbf SELECT * FROM ") + QString::fromLatin1(source)
                + QStringLiteral(" WHERE ") + dateField + QStringLiteral(">= :dDat1 AND ") + dateField
                + QStringLiteral("<= :dDat2");
            if (selectCurrency_) {
                // the code travels as a parameter, never as statement text
                sql += QStringLiteral(" AND VouCur = :sCur");
                gather.setParam(QStringLiteral("sCur"), engine::Value(target_));
            }
            gather.setSql(sql);
            gather.setParam(QStringLiteral("dDat1"), engine::Value(window_.first));
            gather.setParam(QStringLiteral("dDat2"), engine::Value(window_.last));
            gather.exec();
        }
        if (special_ && incomeList != QStringLiteral(")")) {
            engine::Query income;
            income.setFolder(job_.projectFolder);
            income.setSql(QStringLiteral("INSERT INTO NixVc.dbf SELECT * FROM  NixVb.dbf WHERE VouA0D IN ") + incomeList
                + QStringLiteral(" OR VouA0C IN ") + incomeList);
            income.exec();
        }
    } catch (...) {
        gatherError_ = std::current_exception();
    }
}

// The accounts' currencies by number, and the packed codes.
void BalanceCalculation::numberCurrencies(CodeTable& table)
{
    std::vector<std::pair<std::uint64_t, int>> packedCodes;
    for (size_t i = 0; i < accounts_.size(); ++i) {
        const auto known = std::find(currencies_.begin(), currencies_.end(), accounts_[i].currency);
        accountCurrency_.push_back(static_cast<int>(known - currencies_.begin()));
        if (known == currencies_.end())
            currencies_.push_back(accounts_[i].currency);
        std::uint64_t key;
        if (CodeTable::key(accounts_[i].series, accounts_[i].code, key))
            packedCodes.push_back({ key, static_cast<int>(i) });
    }
    table.build(packedCodes);
}

// With bucket starts: the bucket of each day of the window.
void BalanceCalculation::bucketDays(Walk& walk) const
{
    if (job_.bucketStarts.empty() || walk.lastDay < walk.firstDay)
        return;
    walk.buckets = job_.bucketStarts.size() + 1;
    walk.dayBucket.resize(static_cast<size_t>(walk.lastDay - walk.firstDay + 1));
    size_t b = 0;
    for (std::int64_t day = walk.firstDay; day <= walk.lastDay; ++day) {
        while (b < job_.bucketStarts.size() && day >= job_.bucketStarts[b].toJulianDay())
            ++b;
        walk.dayBucket[static_cast<size_t>(day - walk.firstDay)] = static_cast<std::uint16_t>(b);
    }
}

// Where the walk reads a voucher table's fields: the account fields of the
// series computed, debit first, series by series.
SourceLayout BalanceCalculation::layoutOf(DbfFile& vouchers) const
{
    const engine::FieldList& vf = vouchers.fields();
    const auto field = [&](const char* name) { return &vf[static_cast<size_t>(fieldOf(vouchers, name))]; };
    SourceLayout layout;
    layout.currency = field("VOUCUR");
    layout.amount = field("VOUAMT");
    layout.value = field("VOUVAL");
    layout.when = field(window_.byValueDate ? "VOUVAL" : "VOUDAT");
    for (int series = fromSeries_; series <= toSeries_; ++series) {
        if (job_.seriesCount[static_cast<size_t>(series)] == 0)
            continue; // a series of its system account alone
        for (const char side : { 'D', 'C' }) {
            Side f;
            f.series = static_cast<char>('0' + series);
            f.credit = side == 'C';
            const QByteArray name = "VOUA" + QByteArray::number(series) + side;
            f.field = field(name.constData());
            f.packed = f.field->length <= 7;
            if (f.packed) {
                const int bytes = f.field->length;
                f.mask = bytes == 0 ? 0 : ~std::uint64_t { 0 } >> (64 - 8 * bytes);
                f.empty = kBlanks & f.mask;
                f.fill = (kBlanks & 0x00FFFFFFFFFFFFFFull & ~f.mask)
                    | static_cast<std::uint64_t>(static_cast<unsigned char>(f.series)) << 56;
            }
            layout.sides.push_back(f);
        }
    }
    return layout;
}

// Pieces of at most about 2 MB, read each with one call, a few for every thread.
void BalanceCalculation::cutChunks(Walk& walk, int threads, long long records) const
{
    for (size_t s = 0; s < walk.sources.size(); ++s) {
        const std::uint32_t count = static_cast<std::uint32_t>(walk.sources[s]->knownRecordCount());
        std::uint32_t piece = kBlock;
        if (threads > 1) {
            const auto length = static_cast<std::uint32_t>(std::max(1, walk.sources[s]->recordLength()));
            const auto share = static_cast<std::uint32_t>(records / (4 * threads) + 1);
            piece = std::max<std::uint32_t>(kDisplayEvery, std::min((2u << 20) / length, share));
        }
        for (std::uint32_t first = 0; first < count; first += piece)
            walk.chunks.push_back({ s, first, std::min(piece, count - first) });
    }
}

// The walk on the threads there are; the sums of each thread that ran.
std::vector<Partial> BalanceCalculation::walkAll(Walk& walk, int threads) const
{
    std::vector<Partial> partials(static_cast<size_t>(threads));
    std::vector<jobs::Helper> helpers;
    for (int t = 1; t < threads; ++t) {
        jobs::Helper helper;
        // no more threads to be had: the ones there take the pieces left
        if (!helper.start([&walk, &partials, t] { walkChunks(walk, partials[static_cast<size_t>(t)], false); }))
            break;
        helpers.push_back(std::move(helper));
    }
    walkChunks(walk, partials[0], true);
    for (jobs::Helper& h : helpers)
        h.wait();
    partials.resize(helpers.size() + 1);
    return partials;
}

bool BalanceCalculation::compute()
{
    CodeTable table;
    numberCurrencies(table);
    SharedRates shared(rates_);
    Walk walk(job_, accounts_, accountCurrency_, currencies_, table, index_, shared);
    walk.selectCurrency = selectCurrency_;
    walk.target = targetBytes_;
    walk.firstDay = window_.first.toJulianDay();
    walk.lastDay = window_.last.toJulianDay();
    bucketDays(walk);
    long long records = 0;
    for (const std::unique_ptr<DbfFile>& vouchers : sources_) {
        walk.layouts.push_back(layoutOf(*vouchers));
        walk.sources.push_back(vouchers.get());
        walk.count += static_cast<int>(vouchers->recordCount());
        records += static_cast<std::uint32_t>(vouchers->knownRecordCount());
    }
    if (job_.sourcesOpened)
        job_.sourcesOpened();
    const int threads = job_.threads > 0 ? job_.threads : walkThreads(records);
    cutChunks(walk, threads, records);
    const std::vector<Partial> partials = walkAll(walk, threads);
    sources_.clear();
    if (!finishWalk(partials))
        return false;
    show(job_, DisplayStep::Voucher, countText(walk.count, walk.count));
    sumFigures(walk, partials);
    return true;
}

// The gathering joined; an error of it or of a thread ends the calculation,
// and so does a stop (tested after the gathering statements too).
bool BalanceCalculation::finishWalk(const std::vector<Partial>& partials)
{
    gatherer_.wait();
    if (gatherError_)
        std::rethrow_exception(gatherError_);
    if (stopped(job_))
        return false;
    for (const Partial& p : partials)
        if (p.error)
            std::rethrow_exception(p.error);
    for (const Partial& p : partials)
        if (p.stopped)
            return false;
    int taken = 0;
    for (const Partial& p : partials)
        taken += p.taken;
    result_.vouchers = taken;
    return true;
}

// Each account's figure from the threads' sums, in ten-thousandths rounded
// to the field's four decimals, so the double keeps them; with buckets each
// bucket's too.
void BalanceCalculation::sumFigures(const Walk& walk, const std::vector<Partial>& partials)
{
    const auto figure = [](Wide exactSum, const ExactSum& converted) {
        const long double units = std::round(static_cast<long double>(exactSum) + converted.value());
        const double v = static_cast<double>(units / 10000.0L);
        return v == 0.0 ? 0.0 : v;
    };
    const size_t buckets = walk.buckets;
    for (size_t i = 0; i < accounts_.size(); ++i) {
        Wide exactSum = 0;
        ExactSum converted;
        if (!job_.bucketStarts.empty())
            result_.accounts[i].buckets.assign(job_.bucketStarts.size() + 1, 0.0);
        for (size_t b = 0; b < buckets; ++b) {
            Wide exactBucket = 0;
            ExactSum convertedBucket;
            for (const Partial& p : partials) {
                const size_t slot = i * buckets + b;
                exactBucket += p.exact[slot];
                convertedBucket.add(p.converted[slot].sum);
                convertedBucket.add(p.converted[slot].carry);
            }
            exactSum += exactBucket;
            converted.add(convertedBucket.sum);
            converted.add(convertedBucket.carry);
            if (buckets > 1)
                result_.accounts[i].buckets[b] = figure(exactBucket, convertedBucket);
        }
        result_.accounts[i].period = figure(exactSum, converted);
    }
}

bool BalanceCalculation::deliver()
{
    if (job_.writeAccounts)
        writeAccountFigures(job_.accountsPath, result_.accounts, false);
    result_.outcome = Completed;
    show(job_, DisplayStep::Finished, {});
    return true;
}

} // namespace

BalanceResult calculateBalances(const BalanceJob& job)
{
    BalanceCalculation calculation(job);
    BalanceResult& result = calculation.result();
    try {
        calculation.build();
    } catch (const EngineError& e) {
        result.outcome = Cancelled;
        result.error = platform::engineReason(e.message()) + (e.file().isEmpty() ? QString() : QLatin1Char('\n') + e.file());
    }
    return std::move(result);
}

namespace
{

// Rewrites every record of the table with change applied; the header and
// the bytes KYO does not touch are kept as they are.
void rewriteAccounts(const QString& path, const QString& target,
    const std::function<void(DbfFile& file, char* record, std::uint32_t n)>& change)
{
    auto file = DbfFile::open(path);
    const std::uint32_t count = file->recordCount();
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral(N_("cannot read the table: ")) + raw.errorString(), path);
    const QByteArray header = raw.read(file->headerLength());
    raw.close();
    if (header.size() != file->headerLength())
        throw EngineError(QStringLiteral(N_("the table's header cannot be read")), path);
    const size_t length = static_cast<size_t>(file->recordLength());
    std::vector<char> records(length * count);
    if (count > 0 && file->readRecords(0, count, records.data()) != count)
        throw EngineError(QStringLiteral(N_("the table changed while it was read")), path);
    for (std::uint32_t n = 0; n < count; ++n)
        change(*file, records.data() + n * length, n);
    QByteArray head = header;
    // the header states exactly the records written
    head[4] = static_cast<char>(count & 0xFF);
    head[5] = static_cast<char>(count >> 8 & 0xFF);
    head[6] = static_cast<char>(count >> 16 & 0xFF);
    head[7] = static_cast<char>(count >> 24 & 0xFF);
    const auto write = [&](int fd) {
        engine::AtomicFile::writeAll(fd, head.constData(), static_cast<size_t>(head.size()), 0, path);
        engine::AtomicFile::writeAll(fd, records.data(), records.size(), head.size(), path);
        const char eof = 0x1A;
        engine::AtomicFile::writeAll(fd, &eof, 1, head.size() + static_cast<long long>(records.size()), path);
    };
    file.reset();
    if (target == path) {
        engine::AtomicFile::write(path, write);
    } else {
        engine::AtomicFile::write(target, write);
    }
}

} // namespace

void writeAccountFigures(const QString& path, const std::vector<AccountFigures>& figures, bool shift,
    const QString& preparedPath)
{
    std::unordered_map<std::uint32_t, const AccountFigures*> byRecord;
    for (const AccountFigures& f : figures)
        byRecord.emplace(f.record, &f);
    int per = -1, bal = -1, cur = -1, bud = -1;
    rewriteAccounts(path, preparedPath.isEmpty() ? path : preparedPath, [&](DbfFile& file, char* record, std::uint32_t n) {
        if (per < 0) {
            per = fieldOf(file, "ACCPER");
            bal = fieldOf(file, "ACCBAL");
            cur = fieldOf(file, "ACCCUR");
            bud = fieldOf(file, "ACCBUD");
        }
        const auto it = byRecord.find(n);
        if (it == byRecord.end() || engine::isDeleted(record))
            return;
        const AccountFigures& f = *it->second;
        if (shift) {
            file.setValue(record, bal, engine::Value(f.period));
            file.setValue(record, per, engine::Value(0.0));
        } else {
            file.setValue(record, per, engine::Value(f.period));
        }
        if (f.currencyChanged) {
            file.setValue(record, cur, engine::Value(f.currency));
            file.setValue(record, bud, f.budget);
        }
    });
}

void ShiftBalances(const QString& accountsPath)
{
    int per = -1, bal = -1;
    rewriteAccounts(accountsPath, accountsPath, [&](DbfFile& file, char* record, std::uint32_t) {
        if (per < 0) {
            per = fieldOf(file, "ACCPER");
            bal = fieldOf(file, "ACCBAL");
        }
        if (engine::isDeleted(record))
            return;
        file.setValue(record, bal, file.value(record, per));
        file.setValue(record, per, engine::Value(0.0));
    });
}

} // namespace kyo::periods
