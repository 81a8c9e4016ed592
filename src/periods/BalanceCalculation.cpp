#include "periods/BalanceCalculation.h"
#include "core/Job.h"
#include "core/EngineMessages.h"
#include "core/DateFormats.h"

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

void walkChunks(Walk& w, Partial& out, bool displays)
{
    const size_t accountCount = w.accounts.size();
    const size_t buckets = w.buckets;
    out.exact.assign(accountCount * buckets, 0);
    out.converted.assign(accountCount * buckets, ExactSum {});
    // currency numbers: the accounts' first, then what the vouchers bring
    std::vector<std::string> codes = w.currencies;
    const int known = static_cast<int>(codes.size());
    std::vector<std::unordered_map<std::int64_t, long double>> rateOf(codes.size());
    std::vector<std::pair<std::int64_t, long double>> lastRate(codes.size(), { -1, 0.0L });
    const auto rate = [&](int currency, std::int64_t day) -> long double {
        auto& last = lastRate[static_cast<size_t>(currency)];
        if (last.first == day)
            return last.second;
        auto& map = rateOf[static_cast<size_t>(currency)];
        auto it = map.find(day);
        if (it == map.end())
            it = map.emplace(day, w.rates.rate(codes[static_cast<size_t>(currency)], day)).first;
        last = { day, it->second };
        return it->second;
    };
    std::vector<long double> factor(static_cast<size_t>(known), 0.0L);
    std::vector<std::uint32_t> factorStamp(static_cast<size_t>(known), 0);
    std::uint32_t stamp = 0;
    std::string lastCode;
    int lastCurrency = -1; // the number of lastCode, -1 before the first voucher
    int passed = 0;
    DayCache whenDays;
    DayCache valueDays;
    try {
        for (;;) {
            const size_t c = w.nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (c >= w.chunks.size() || w.halt.load(std::memory_order_relaxed))
                break;
            const Chunk& chunk = w.chunks[c];
            const SourceLayout& layout = w.layouts[chunk.source];
            // the scan leaves room for the last field's eight-byte load
            engine::RecordScan scan(*w.sources[chunk.source], chunk.first, chunk.first + chunk.count);
            while (scan.next()) {
                if (++passed == kDisplayEvery) {
                    passed = 0;
                    const int now = w.seen.fetch_add(kDisplayEvery, std::memory_order_relaxed) + kDisplayEvery;
                    if (displays && w.job.display)
                        show(w.job, DisplayStep::Voucher, countText(now, w.count));
                    if (stopped(w.job) || w.halt.load(std::memory_order_relaxed)) {
                        out.stopped = true;
                        w.halt = true;
                        return;
                    }
                }
                const char* rec = scan.record().data();
                const std::string_view currency = trimmed(rec, *layout.currency);
                // the conditions of the gathering statements
                const std::int64_t when = whenDays.day(rec, *layout.when);
                if (when == 0 || when < w.firstDay || when > w.lastDay)
                    continue;
                if (w.selectCurrency && currency != w.target)
                    continue;
                ++out.taken;
                const size_t bucket = buckets == 1 ? 0 : w.dayBucket[static_cast<size_t>(when - w.firstDay)];
                if (lastCurrency < 0 || currency != lastCode) {
                    lastCode = std::string(currency);
                    lastCurrency = -1;
                    for (size_t k = 0; k < codes.size(); ++k)
                        if (codes[k] == currency)
                            lastCurrency = static_cast<int>(k);
                    if (lastCurrency < 0) {
                        lastCurrency = static_cast<int>(codes.size());
                        codes.push_back(lastCode);
                        rateOf.emplace_back();
                        lastRate.push_back({ -1, 0.0L });
                    }
                }
                const int voucherCurrency = lastCurrency;
                std::int64_t amount = 0;
                long double inexact = 0; // in ten-thousandths, when the digits do not fit
                const bool exact = tenThousandths(rec + layout.amount->offset, layout.amount->length, amount);
                if (!exact)
                    inexact = numeric(rec, *layout.amount) * 10000.0L;
                std::int64_t day = -1; // the value date, read at the first conversion
                long double voucherRate = 0;
                ++stamp;
                for (const Side& side : layout.sides) {
                    int a;
                    if (side.packed) {
                        const std::uint64_t raw = load8(rec + side.field->offset) & side.mask;
                        if (raw == side.empty)
                            continue;
                        if (hasZeroByte(raw | ~side.mask))
                            a = w.index.find(side.series, trimmed(rec, *side.field));
                        else
                            a = w.table.find(raw | side.fill);
                    } else {
                        const std::string_view code = trimmed(rec, *side.field);
                        if (code.empty())
                            continue;
                        a = w.index.find(side.series, code);
                    }
                    if (a < 0)
                        continue;
                    const int own = w.accountCurrency[static_cast<size_t>(a)];
                    const size_t slot = static_cast<size_t>(a) * buckets + bucket;
                    if (own == voucherCurrency) {
                        if (exact)
                            out.exact[slot] += side.credit ? amount : -amount;
                        else
                            out.converted[slot].add(side.credit ? inexact : -inexact);
                        continue;
                    }
                    if (factorStamp[static_cast<size_t>(own)] != stamp) {
                        if (day < 0) {
                            day = valueDays.day(rec, *layout.value);
                            voucherRate = rate(voucherCurrency, day);
                        }
                        factor[static_cast<size_t>(own)] = voucherRate / rate(own, day);
                        factorStamp[static_cast<size_t>(own)] = stamp;
                    }
                    const long double converted
                        = (exact ? static_cast<long double>(amount) : inexact) * factor[static_cast<size_t>(own)];
                    out.converted[slot].add(side.credit ? converted : -converted);
                }
            }
        }
    } catch (...) {
        out.error = std::current_exception();
        w.halt = true;
    }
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

BalanceResult calculateBalances(const BalanceJob& job)
{
    BalanceResult result;
    try {
        const int fromSeries = job.firstSeries;
        const int toSeries = job.lastSeries;
        const bool special = job.withIncomeVouchers;
        const QString target = job.currency;
        const std::string targetBytes = target.trimmed().toLatin1().toStdString();
        const QChar mode = job.currencyMode;
        const bool ownCurrency = mode == QLatin1Char('A');
        const bool onlyTarget = mode == QLatin1Char('S');
        const DateWindow window = balanceWindow(job.period, job.today, job.from, job.until);
        result.firstDay = window.first;
        result.lastDay = window.last;
        result.byValueDate = window.byValueDate;

        show(job, DisplayStep::Date, app::formatDate(window.last, job.dateFormat));
        if (mode == QLatin1Char('C'))
            show(job, DisplayStep::Currency, target);
        show(job, DisplayStep::CurrencyShown, QString(mode));

        RateCache rates(job.rate);
        const long double targetRate = rates.rate(targetBytes, job.budgetDate.isValid() ? job.budgetDate.toJulianDay() : 0);

        // The accounts, in table order, with the figures they start from.
        auto accountsFile = DbfFile::open(job.accountsPath);
        const engine::FieldList& af = accountsFile->fields();
        const engine::FieldDef& fSer = af[static_cast<size_t>(fieldOf(*accountsFile, "ACCSER"))];
        const engine::FieldDef& fTyp = af[static_cast<size_t>(fieldOf(*accountsFile, "ACCTYP"))];
        const engine::FieldDef& fCod = af[static_cast<size_t>(fieldOf(*accountsFile, "ACCCOD"))];
        const engine::FieldDef& fCur = af[static_cast<size_t>(fieldOf(*accountsFile, "ACCCUR"))];
        const int budgetField = fieldOf(*accountsFile, "ACCBUD");
        fieldOf(*accountsFile, "ACCPER");

        std::vector<Account> accounts;
        AccountIndex index;
        QStringList incomeCodes;
        {
            for (const engine::RecordView& account : engine::RecordScan(*accountsFile)) {
                const char* rec = account.data();
                AccountFigures figures;
                figures.record = account.recordNumber();
                Account a;
                a.series = trimmed(rec, fSer).empty() ? ' ' : trimmed(rec, fSer).front();
                a.currency = std::string(trimmed(rec, fCur));
                figures.budget = account.value(budgetField);
                if (!ownCurrency && a.currency != targetBytes) {
                    if (!figures.budget.isNull()) {
                        const long double r = rates.rate(a.currency, job.budgetDate.isValid() ? job.budgetDate.toJulianDay() : 0);
                        figures.budget = static_cast<double>(static_cast<long double>(figures.budget.toDouble()) * r / targetRate);
                    }
                    a.currency = targetBytes;
                    figures.currencyChanged = true;
                }
                figures.currency = QString::fromLatin1(a.currency.data(), static_cast<qsizetype>(a.currency.size()));
                const std::string_view code = trimmed(rec, fCod);
                if (special && a.series == '0' && trimmed(rec, fTyp) == "I")
                    incomeCodes << QLatin1Char('\'') + accountsFile->codePage().decode(code.data(), static_cast<int>(code.size())) + QLatin1Char('\'');
                index.add(a.series, code, static_cast<int>(accounts.size()));
                a.code = std::string(code);
                accounts.push_back(std::move(a));
                result.accounts.push_back(std::move(figures));
            }
        }
        accountsFile.reset();
        const QString incomeList = incomeCodes.isEmpty()
            ? QStringLiteral(")")
            : QLatin1Char('(') + incomeCodes.join(QLatin1Char(',')) + QLatin1Char(')');

        // The window's vouchers, the archive before the current ones, as the
        // reports read them in number order: gathered into NixVb.dbf by two
        // statements and walked there, or, for a caller that needs no
        // scratch table, walked in the two tables themselves.
        const QString dateField = window.byValueDate ? QStringLiteral("VouVal") : QStringLiteral("VouDat");
        const bool selectCurrency = onlyTarget && job.currencyCount > 1;
        // The scratch tables for the reports are filled by the two statements
        // on a thread of their own while the walk below reads the same
        // vouchers in the two tables with the statements' conditions.
        jobs::Helper gatherer;
        std::exception_ptr gatherError;
        const auto joinGatherer = qScopeGuard([&gatherer] { gatherer.wait(); });
        if (job.gatherVouchers) {
            const QString voucherTemplate = engine::FolderPath::resolve(job.programFolder, QStringLiteral("KyoVou.dbf"));
            if (special)
                store::copyToScratch(voucherTemplate, job.projectFolder, QString::fromLatin1(store::Scratch::kNixVc));
            store::copyToScratch(voucherTemplate, job.projectFolder, QString::fromLatin1(store::Scratch::kNixVb));
            const auto gatherAll = [&job, &gatherError, &dateField, &target, &window, &incomeList, selectCurrency, special] {
                try {
                    for (const char* source : { "KyoVob.dbf", "KyoVou.dbf" }) {
                        engine::Query gather;
                        gather.setFolder(job.projectFolder);
                        QString sql = QStringLiteral("INSERT INTO NixVb.dbf SELECT * FROM ") + QString::fromLatin1(source)
                            + QStringLiteral(" WHERE ") + dateField + QStringLiteral(">= :dDat1 AND ") + dateField
                            + QStringLiteral("<= :dDat2");
                        if (selectCurrency) {
                            // the code travels as a parameter, never as statement text
                            sql += QStringLiteral(" AND VouCur = :sCur");
                            gather.setParam(QStringLiteral("sCur"), engine::Value(target));
                        }
                        gather.setSql(sql);
                        gather.setParam(QStringLiteral("dDat1"), engine::Value(window.first));
                        gather.setParam(QStringLiteral("dDat2"), engine::Value(window.last));
                        gather.exec();
                    }
                    if (special && incomeList != QStringLiteral(")")) {
                        engine::Query income;
                        income.setFolder(job.projectFolder);
                        income.setSql(QStringLiteral("INSERT INTO NixVc.dbf SELECT * FROM  NixVb.dbf WHERE VouA0D IN ")
                            + incomeList + QStringLiteral(" OR VouA0C IN ") + incomeList);
                        income.exec();
                    }
                } catch (...) {
                    gatherError = std::current_exception();
                }
            };
            if (!gatherer.start(gatherAll))
                gatherAll(); // no thread to be had: first the statements, then the walk
        }

        std::vector<std::unique_ptr<DbfFile>> sources;
        for (const char* source : { "KyoVob.dbf", "KyoVou.dbf" }) {
            sources.push_back(DbfFile::open(engine::FolderPath::resolve(job.projectFolder, QString::fromLatin1(source)),
                engine::OpenMode::SqlShared));
            // the vouchers as they stand before or after another copy's
            // statement, never half of one, for the whole walk
            sources.back()->holdForReading(kVoucherReadWaitMs);
        }

        // the accounts' currencies by number, and the packed codes
        std::vector<std::string> currencies;
        std::vector<int> accountCurrency;
        std::vector<std::pair<std::uint64_t, int>> packedCodes;
        for (size_t i = 0; i < accounts.size(); ++i) {
            const auto known = std::find(currencies.begin(), currencies.end(), accounts[i].currency);
            accountCurrency.push_back(static_cast<int>(known - currencies.begin()));
            if (known == currencies.end())
                currencies.push_back(accounts[i].currency);
            std::uint64_t key;
            if (CodeTable::key(accounts[i].series, accounts[i].code, key))
                packedCodes.push_back({ key, static_cast<int>(i) });
        }
        CodeTable table;
        table.build(packedCodes);
        SharedRates shared(rates);
        Walk walk(job, accounts, accountCurrency, currencies, table, index, shared);
        walk.selectCurrency = selectCurrency;
        walk.target = targetBytes;
        walk.firstDay = window.first.toJulianDay();
        walk.lastDay = window.last.toJulianDay();
        if (!job.bucketStarts.empty() && walk.lastDay >= walk.firstDay) {
            walk.buckets = job.bucketStarts.size() + 1;
            walk.dayBucket.resize(static_cast<size_t>(walk.lastDay - walk.firstDay + 1));
            size_t b = 0;
            for (std::int64_t day = walk.firstDay; day <= walk.lastDay; ++day) {
                while (b < job.bucketStarts.size() && day >= job.bucketStarts[b].toJulianDay())
                    ++b;
                walk.dayBucket[static_cast<size_t>(day - walk.firstDay)] = static_cast<std::uint16_t>(b);
            }
        }
        long long records = 0;
        for (size_t s = 0; s < sources.size(); ++s) {
            DbfFile& vouchers = *sources[s];
            const engine::FieldList& vf = vouchers.fields();
            const auto field = [&](const char* name) { return &vf[static_cast<size_t>(fieldOf(vouchers, name))]; };
            SourceLayout layout;
            layout.currency = field("VOUCUR");
            layout.amount = field("VOUAMT");
            layout.value = field("VOUVAL");
            layout.when = field(window.byValueDate ? "VOUVAL" : "VOUDAT");
            for (int series = fromSeries; series <= toSeries; ++series) {
                if (job.seriesCount[static_cast<size_t>(series)] == 0)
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
            walk.layouts.push_back(std::move(layout));
            walk.sources.push_back(&vouchers);
            const std::uint32_t count = static_cast<std::uint32_t>(vouchers.knownRecordCount());
            walk.count += static_cast<int>(vouchers.recordCount());
            records += count;
        }
        if (job.sourcesOpened)
            job.sourcesOpened();
        // pieces of at most about 2 MB, read each with one call, a few for every thread
        const int threads = job.threads > 0 ? job.threads : walkThreads(records);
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
        std::vector<Partial> partials(static_cast<size_t>(threads));
        {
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
            partials.resize(helpers.size() + 1); // the sums of the threads that ran
        }
        sources.clear();
        gatherer.wait();
        if (gatherError)
            std::rethrow_exception(gatherError);
        if (stopped(job))
            return result; // tested after the gathering statements too
        for (const Partial& p : partials)
            if (p.error)
                std::rethrow_exception(p.error);
        for (const Partial& p : partials)
            if (p.stopped)
                return result;
        int taken = 0;
        for (const Partial& p : partials)
            taken += p.taken;
        result.vouchers = taken;
        show(job, DisplayStep::Voucher, countText(walk.count, walk.count));

        // in ten-thousandths, rounded to the field's four decimals, so the double keeps them
        const auto figure = [](Wide exactSum, const ExactSum& converted) {
            const long double units = std::round(static_cast<long double>(exactSum) + converted.value());
            const double v = static_cast<double>(units / 10000.0L);
            return v == 0.0 ? 0.0 : v;
        };
        const size_t buckets = walk.buckets;
        for (size_t i = 0; i < accounts.size(); ++i) {
            Wide exactSum = 0;
            ExactSum converted;
            if (!job.bucketStarts.empty())
                result.accounts[i].buckets.assign(job.bucketStarts.size() + 1, 0.0);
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
                    result.accounts[i].buckets[b] = figure(exactBucket, convertedBucket);
            }
            result.accounts[i].period = figure(exactSum, converted);
        }
        if (job.writeAccounts)
            writeAccountFigures(job.accountsPath, result.accounts, false);
        result.outcome = Completed;
        show(job, DisplayStep::Finished, {});
    } catch (const EngineError& e) {
        result.outcome = Cancelled;
        result.error = platform::engineReason(e.message()) + (e.file().isEmpty() ? QString() : QLatin1Char('\n') + e.file());
    }
    return result;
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
