#include "tools/sample/SampleVouchers.h"

#include "engine/CodePage.h"
#include "engine/EngineError.h"
#include "engine/FieldCodec.h"
#include "store/ProjectFiles.h"
#include "store/ProjectState.h"
#include "store/StoreHelpers.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleData.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kyo::sample
{

using namespace kyo::store;

// ---- RecordWriter

void RecordWriter::text(char* record, int field, const QByteArray& bytes) const
{
    const engine::FieldDef& f = file_.fields()[static_cast<size_t>(field)];
    const int n = std::min(static_cast<int>(bytes.size()), f.length);
    std::memcpy(record + f.offset, bytes.constData(), static_cast<size_t>(n));
    std::memset(record + f.offset + n, ' ', static_cast<size_t>(f.length - n));
}

void RecordWriter::text(char* record, int field, const QString& value) const
{
    text(record, field, encode1252(value));
}

void RecordWriter::number(char* record, int field, double value) const
{
    const engine::FieldDef& f = file_.fields()[static_cast<size_t>(field)];
    if (!engine::FieldCodec::formatNumber(value, f.length, f.decimals, record + f.offset))
        throw engine::EngineError(
            QStringLiteral("field %1: the value %2 does not fit").arg(f.name).arg(value), file_.path());
}

void RecordWriter::date(char* record, int field, QDate d) const
{
    const engine::FieldDef& f = file_.fields()[static_cast<size_t>(field)];
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
    std::memcpy(record + f.offset, buf, 8);
}

void RecordWriter::logical(char* record, int field, bool value) const
{
    record[file_.fields()[static_cast<size_t>(field)].offset] = value ? 'T' : 'F';
}

QByteArray RecordWriter::bytes(const char* record, int field) const
{
    const engine::FieldDef& f = file_.fields()[static_cast<size_t>(field)];
    return QByteArray(record + f.offset, f.length);
}

QByteArray encode1252(const QString& text)
{
    QByteArray out;
    if (engine::CodePage::windows1252().encode(text, out) >= 0)
        throw engine::EngineError(QStringLiteral("the sample text \"%1\" does not fit Windows-1252").arg(text));
    return out;
}

double rateOn(const RateTable& rates, int currency, QDate date)
{
    const std::vector<RateRow>& rows = rates[static_cast<size_t>(currency)];
    if (rows.empty())
        return 1.0;
    auto after
        = std::upper_bound(rows.begin(), rows.end(), date, [](QDate d, const RateRow& row) { return d < row.date; });
    if (after == rows.begin())
        return rows.front().rate;
    return std::prev(after)->rate;
}

std::vector<SampleAccount> makeSampleAccounts()
{
    std::vector<SampleAccount> accounts;
    const auto& currencies = sampleCurrencies();
    auto currencyIndex = [&](const char* code) {
        for (size_t i = 0; i < currencies.size(); ++i)
            if (std::strcmp(currencies[i].code, code) == 0)
                return static_cast<int>(i);
        throw engine::EngineError(QStringLiteral("the sample uses an unknown currency %1").arg(QLatin1String(code)));
    };
    for (int s = 0; s < kSeriesCount; ++s) {
        SampleAccount a;
        a.series = s;
        a.type = 'S';
        a.code = QString::fromLatin1(kNoAccount);
        a.name = QStringLiteral("Non Applicable");
        a.currency = QString::fromLatin1(currencies.front().code);
        accounts.push_back(a);
    }
    for (const ChartEntry& entry : sampleAccounts()) {
        SampleAccount a;
        a.series = entry.series - '0';
        a.type = entry.type;
        a.code = QString::fromLatin1(entry.code);
        a.parent = QString::fromLatin1(entry.parent);
        a.name = QString::fromUtf8(entry.name);
        a.currency = QString::fromLatin1(entry.currency);
        a.currencyIndex = currencyIndex(entry.currency);
        a.budget = entry.budget;
        a.quickKey = entry.quickKey;
        accounts.push_back(a);
    }
    std::stable_sort(accounts.begin(), accounts.end(), [](const SampleAccount& x, const SampleAccount& y) {
        return x.series != y.series ? x.series < y.series : x.code < y.code;
    });
    for (SampleAccount& a : accounts) {
        a.codeBytes = a.code.toLatin1();
        for (const SampleAccount& b : accounts)
            if (b.series == a.series && b.parent == a.code)
                a.hasChildren = true;
    }
    return accounts;
}

namespace
{

namespace Field = VoucherField;

constexpr int kSlots = 2 * kSeriesCount; // the ten account fields
constexpr double kCancelChance = 0.002;

// What a kind of expense looks like: its account, the standard description,
// who is paid, and the range of its amounts in the reference currency.
struct ExpenseProfile {
    const char* account;
    const char* description;
    std::vector<const char*> payees;
    double low, high;
    int weight;
};

struct IncomeProfile {
    const char* account;
    const char* description;
    std::vector<const char*> payers;
    const char* donor;
    double low, high;
    int weight;
    int foreignCurrency; // index into the sample currencies
    double foreignShare; // share booked in that currency
};

const std::vector<ExpenseProfile>& expenseProfiles()
{
    static const std::vector<ExpenseProfile> profiles = {
        { "6110", "SA", { "SA", "HM", "MS" }, 1500, 4800, 14 },
        { "6120", "SS", { "SI" }, 400, 1500, 6 },
        { "6130", "TC", { "TR" }, 150, 1800, 3 },
        { "6210", "RE", { "LM" }, 1800, 2200, 5 },
        { "6221", "EL", { "EN", "CU" }, 80, 600, 4 },
        { "6222", "HE", { "EN" }, 100, 900, 3 },
        { "6310", "OF", { "OS", "BA" }, 8, 400, 10 },
        { "6320", "PH", { "TE" }, 40, 250, 4 },
        { "6330", "PT", { "PO" }, 2, 90, 6 },
        { "6410", "TR", { "TA", "JM", "MS" }, 20, 900, 7 },
        { "6420", "TR", { "TA", "ZF" }, 300, 4000, 3 },
        { "6510", "MA", { "OS", "BA", "WP" }, 30, 6000, 9 },
        { "6520", "SC", { "WP", "JM", "TR" }, 500, 9000, 5 },
        { "6530", "WS", { "BA", "TR" }, 100, 3000, 4 },
        { "6540", "SC", { "WP" }, 300, 5000, 2 },
    };
    return profiles;
}

const std::vector<IncomeProfile>& incomeProfiles()
{
    static const std::vector<IncomeProfile> profiles = {
        { "4110", "DO", { "HM", "MS", "JM", "ZF" }, "D110", 10, 500, 20, 0, 0.0 },
        { "4110", "DO", { "HM", "MS", "JM", "ZF" }, "D120", 20, 2000, 10, 1, 0.05 },
        { "4120", "DO", { "BA", "EN" }, "D120", 200, 10000, 5, 0, 0.0 },
        { "4130", "DO", { "FH" }, "D210", 1000, 30000, 4, 1, 0.3 },
        { "4130", "DO", { "FH" }, "D210", 1000, 30000, 1, 2, 1.0 },
        { "4211", "GR", { "FM" }, "D221", 5000, 40000, 2, 0, 0.0 },
        { "4212", "GR", { "RA" }, "D223", 2000, 15000, 2, 0, 0.0 },
        { "4220", "GR", { "EU" }, "D222", 5000, 50000, 1, 0, 0.0 },
        { "4310", "IN", { "BK" }, "D120", 1, 120, 2, 0, 0.0 },
        { "4320", "SB", { "JM", "MS", "HM" }, "D120", 5, 300, 3, 0, 0.0 },
    };
    return profiles;
}

template <typename Profile> const Profile& pickWeighted(const std::vector<Profile>& list, Rng& rng)
{
    int total = 0;
    for (const Profile& p : list)
        total += p.weight;
    int pick = rng.below(total);
    for (const Profile& p : list) {
        if (pick < p.weight)
            return p;
        pick -= p.weight;
    }
    return list.back();
}

// One voucher while it is being built: its accounts by index into the chart
// (-1 for none), so the balances and a later cancellation need no look-up.
struct Voucher {
    QDate date;
    QDate valueDate;
    int currency = 0;
    double amount = 0;
    QByteArray payer;
    QByteArray description;
    QByteArray referenceDebit;
    QByteArray referenceCredit;
    std::array<int, kSlots> accounts {}; // debit of series 0, credit of series 0, debit of series 1, ...
};

class Generator
{
public:
    Generator(const RateTable& rates, std::vector<SampleAccount>& accounts, Rng& rng, QDate start)
        : rates_(rates)
        , accounts_(accounts)
        , rng_(rng)
        , start_(start)
    {
        for (size_t i = 0; i < accounts_.size(); ++i)
            index_.insert(qMakePair(accounts_[i].series, accounts_[i].code), static_cast<int>(i));
        for (int s = 0; s < kSeriesCount; ++s)
            system_[static_cast<size_t>(s)] = find(s, kNoAccount);
        auto leaves = [&](int series, char type) {
            std::vector<int> list;
            for (size_t i = 0; i < accounts_.size(); ++i)
                if (accounts_[i].series == series && accounts_[i].type == type && !accounts_[i].hasChildren)
                    list.push_back(static_cast<int>(i));
            return list;
        };
        projects_ = leaves(1, 'E');
        centres_ = leaves(3, 'E');
        regions_ = leaves(4, 'E');
        for (const ListEntry& p : samplePayers())
            payers_.insert(QByteArray(p.code), encode1252(QString::fromUtf8(p.text)));
        for (const ListEntry& p : sampleDescriptions())
            descriptions_.insert(QByteArray(p.code), encode1252(QString::fromUtf8(p.text)));
        for (const CurrencyEntry& c : sampleCurrencies()) {
            currencyCodes_.push_back(QByteArray(c.code));
            decimals_.push_back(c.decimals);
        }
    }

    Voucher make(QDate date)
    {
        Voucher v;
        v.date = date;
        v.valueDate = std::max(start_, date.addDays(-rng_.below(3)));
        for (int s = 0; s < kSeriesCount; ++s)
            v.accounts[static_cast<size_t>(2 * s)] = v.accounts[static_cast<size_t>(2 * s + 1)] = system(s);
        const int kind = rng_.below(100);
        // a little more comes in than goes out, over the years
        if (kind < 58)
            expense(v);
        else if (kind < 88)
            income(v);
        else
            transfer(v);
        return v;
    }

    const QByteArray& currencyCode(int c) const { return currencyCodes_[static_cast<size_t>(c)]; }
    const SampleAccount& account(int i) const { return accounts_[static_cast<size_t>(i)]; }

    // Moves the accounts of the voucher by its amount: credit positive,
    // each account in its own currency at the rates of the value date.
    void book(const Voucher& v)
    {
        const double voucherRate = rateOn(rates_, v.currency, v.valueDate);
        for (int slot = 0; slot < kSlots; ++slot) {
            SampleAccount& a = accounts_[static_cast<size_t>(v.accounts[static_cast<size_t>(slot)])];
            const double factor
                = a.currencyIndex == v.currency ? 1.0 : voucherRate / rateOn(rates_, a.currencyIndex, v.valueDate);
            a.balance += (slot % 2 == 0 ? -1.0 : 1.0) * v.amount * factor;
        }
    }

private:
    int find(int series, const char* code) const
    {
        const auto it = index_.constFind(qMakePair(series, QString::fromLatin1(code)));
        if (it == index_.constEnd())
            throw engine::EngineError(
                QStringLiteral("the sample chart lacks account %1 of series %2").arg(QLatin1String(code)).arg(series));
        return *it;
    }
    int system(int series) const { return system_[static_cast<size_t>(series)]; }
    int any(const std::vector<int>& list)
    {
        return list[static_cast<size_t>(rng_.below(static_cast<int>(list.size())))];
    }

    // An amount drawn evenly on a logarithmic scale, in the reference
    // currency, expressed in the voucher's currency and rounded to its decimals.
    double amount(double low, double high, int currency, QDate date)
    {
        const double reference = std::exp(std::log(low) + rng_.unit() * (std::log(high) - std::log(low)));
        const double scale = decimals_[static_cast<size_t>(currency)] == 2 ? 100.0 : 1.0;
        const double value = std::round(reference / rateOn(rates_, currency, date) * scale) / scale;
        return std::max(value, 1.0 / scale);
    }

    QByteArray statement(QDate date)
    {
        return QStringLiteral("BS%1-%2")
            .arg(date.toString(QStringLiteral("yyMM")))
            .arg(rng_.below(1000), 3, 10, QLatin1Char('0'))
            .toLatin1();
    }
    QByteArray document(const char* prefix)
    {
        return QByteArray(prefix) + QByteArray::number(100000 + rng_.below(900000));
    }
    QByteArray payer(const std::vector<const char*>& codes)
    {
        return payers_.value(QByteArray(codes[static_cast<size_t>(rng_.below(static_cast<int>(codes.size())))]));
    }

    // From a bank or cash account to an expense account; the expense is
    // broken down by project, cost centre and (mostly) region.
    void expense(Voucher& v)
    {
        const ExpenseProfile& p = pickWeighted(expenseProfiles(), rng_);
        const int account = find(0, p.account);
        const int own = accounts_[static_cast<size_t>(account)].currencyIndex;
        if (own != 0 && rng_.chance(0.85))
            v.currency = own;
        else {
            const int roll = rng_.below(100);
            v.currency = roll < 90 ? 0 : roll < 97 ? 1 : 2;
        }
        v.amount = amount(p.low, p.high, v.currency, v.date);
        int bank;
        switch (v.currency) {
        case 1:
            bank = find(0, rng_.chance(0.3) ? "1520" : "1510");
            break;
        case 2:
            bank = find(0, "1610");
            break;
        default:
            bank = find(0, p.high < 500 && rng_.chance(0.6) ? "1210" : "1110");
        }
        v.accounts[0] = bank;
        v.accounts[1] = account;
        v.accounts[3] = any(projects_);
        v.accounts[7] = any(centres_);
        if (rng_.chance(0.7))
            v.accounts[9] = any(regions_);
        v.payer = payer(p.payees);
        v.description = descriptions_.value(QByteArray(p.description));
        v.referenceDebit = statement(v.date);
        v.referenceCredit = document("IN");
    }

    // From an income account to a bank account; the income is broken down
    // by donor and sometimes by region.
    void income(Voucher& v)
    {
        const IncomeProfile& p = pickWeighted(incomeProfiles(), rng_);
        v.currency = rng_.chance(p.foreignShare) ? p.foreignCurrency : 0;
        v.amount = amount(p.low, p.high, v.currency, v.date);
        const char* bank = v.currency == 1        ? "1510"
            : v.currency == 2                     ? "1610"
            : std::strcmp(p.account, "4310") == 0 ? "1120"
                                                  : "1110";
        v.accounts[0] = find(0, p.account);
        v.accounts[1] = find(0, bank);
        v.accounts[4] = find(2, p.donor);
        if (rng_.chance(0.3))
            v.accounts[8] = any(regions_);
        v.payer = payer(p.payers);
        v.description = descriptions_.value(QByteArray(p.description));
        v.referenceDebit = document("RC");
        v.referenceCredit = statement(v.date);
    }

    // Between two bank or cash accounts of one currency.
    void transfer(Voucher& v)
    {
        struct Move {
            const char* from;
            const char* to;
            const char* description;
            double low, high;
        };
        static const Move kMoves[] = { { "1110", "1120", "BT", 200, 5000 }, { "1120", "1110", "BT", 200, 5000 },
            { "1110", "1210", "CW", 50, 800 }, { "1510", "1520", "CW", 100, 2000 } };
        const Move& move = kMoves[rng_.below(4)];
        v.currency = move.from[1] == '5' ? 1 : 0;
        v.amount = amount(move.low, move.high, v.currency, v.date);
        v.accounts[0] = find(0, move.from);
        v.accounts[1] = find(0, move.to);
        v.payer = payers_.value(move.description[0] == 'C' ? QByteArray("SA") : QByteArray("BK"));
        v.description = descriptions_.value(QByteArray(move.description));
        v.referenceDebit = statement(v.date);
        v.referenceCredit = v.referenceDebit;
    }

    const RateTable& rates_;
    std::vector<SampleAccount>& accounts_;
    Rng& rng_;
    QDate start_;
    QHash<QPair<int, QString>, int> index_;
    std::array<int, kSeriesCount> system_ {};
    std::vector<int> projects_, centres_, regions_;
    QHash<QByteArray, QByteArray> payers_, descriptions_;
    std::vector<QByteArray> currencyCodes_;
    std::vector<int> decimals_;
};

// A voucher table being written, with the recent vouchers kept in memory so
// that one of them can be cancelled.
class VoucherFile
{
public:
    VoucherFile(const QString& path, Generator& generator, bool archive, VoucherResult& result)
        : file_(open(path))
        , out_(*file_)
        , generator_(generator)
        , archive_(archive)
        , result_(result)
    {
    }

    void write(const Voucher& v, int number)
    {
        if (out_.pending() + 1 > kChunk)
            flush();
        char* r = out_.add();
        fill(r, v, number);
        recent_.push_back({ v, out_.pending() - 1, true });
        if (archive_)
            generator_.book(v);
        archive_ ? ++result_.archived : ++result_.current;
    }

    // Cancels one of the recent vouchers with a reversing voucher of the
    // given number and date; false when none can be cancelled.
    bool cancelOne(Rng& rng, int number, QDate date)
    {
        std::vector<size_t> candidates;
        for (size_t i = recent_.size() > 64 ? recent_.size() - 64 : 0; i < recent_.size(); ++i)
            if (recent_[i].cancellable)
                candidates.push_back(i);
        if (candidates.empty())
            return false;
        Recent& target = recent_[candidates[static_cast<size_t>(rng.below(static_cast<int>(candidates.size())))]];
        target.cancellable = false;
        char* original = out_.at(target.slot);
        const QByteArray text = out_.bytes(original, Field::VOUDES);
        const QByteArray targetNumber = out_.bytes(original, Field::VOUNUM);
        out_.text(original, Field::VOUDES, text.left(24) + '^');

        Voucher reversal = target.voucher;
        reversal.date = date;
        std::swap(reversal.referenceDebit, reversal.referenceCredit);
        for (int s = 0; s < kSeriesCount; ++s)
            std::swap(reversal.accounts[static_cast<size_t>(2 * s)], reversal.accounts[static_cast<size_t>(2 * s + 1)]);
        if (out_.pending() + 1 > kChunk)
            flush();
        char* r = out_.add();
        fill(r, reversal, number);
        out_.text(r, Field::VOUDES, text.left(19) + targetNumber + '(');
        recent_.push_back({ reversal, out_.pending() - 1, false });
        if (archive_)
            generator_.book(reversal);
        archive_ ? ++result_.archived : ++result_.current;
        ++result_.cancelled;
        return true;
    }

    void flush()
    {
        out_.flush();
        recent_.clear();
    }

private:
    static constexpr std::uint32_t kChunk = 4096;

    struct Recent {
        Voucher voucher;
        std::uint32_t slot;
        bool cancellable;
    };

    static std::unique_ptr<engine::DbfFile> open(const QString& path)
    {
        engine::DbfFile::create(path, voucherLayout());
        return engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    }

    void fill(char* r, const Voucher& v, int number)
    {
        out_.text(r, Field::VOUNUM, NextVoucherNumber(number - 1).toLatin1());
        out_.date(r, Field::VOUDAT, v.date);
        out_.text(r, Field::VOUCUR, generator_.currencyCode(v.currency));
        out_.number(r, Field::VOUAMT, v.amount);
        out_.text(r, Field::VOUWHO, v.payer);
        out_.text(r, Field::VOUDES, v.description);
        out_.text(r, Field::VOURFD, v.referenceDebit);
        out_.text(r, Field::VOURFC, v.referenceCredit);
        for (int slot = 0; slot < kSlots; ++slot)
            out_.text(r, Field::VOUA0D + slot, generator_.account(v.accounts[static_cast<size_t>(slot)]).codeBytes);
        out_.date(r, Field::VOUVAL, v.valueDate);
        out_.number(r, Field::VOUUSR, 1);
    }

    std::unique_ptr<engine::DbfFile> file_;
    RecordWriter out_;
    Generator& generator_;
    bool archive_;
    VoucherResult& result_;
    std::vector<Recent> recent_;
};

} // namespace

PeriodShares sharePeriods(int total, int closedPeriods)
{
    PeriodShares shares;
    // every closed period has twice the share of the open one, which is
    // half over on its working date
    const int perClosed = static_cast<int>(static_cast<long long>(total) * 2 / (2 * closedPeriods + 1));
    shares.open = total - closedPeriods * perClosed;
    if (perClosed <= kClosedPeriodVouchers && shares.open <= kOpenPeriodVouchers) {
        shares.closed.assign(static_cast<size_t>(closedPeriods), perClosed);
        return shares;
    }
    // too many for that split: the periods take what their numbers allow,
    // the closed ones first, as evenly as they can
    shares.open = std::min(shares.open, kOpenPeriodVouchers);
    long long rest = static_cast<long long>(total) - shares.open;
    const long long closedRoom = static_cast<long long>(closedPeriods) * kClosedPeriodVouchers;
    if (rest > closedRoom) {
        shares.open = static_cast<int>(total - closedRoom);
        rest = closedRoom;
    }
    if (shares.open > kOpenPeriodVouchers) {
        const long long needed = (static_cast<long long>(total) - kOpenPeriodVouchers + kClosedPeriodVouchers - 1)
            / kClosedPeriodVouchers;
        throw std::invalid_argument(QStringLiteral("%1 vouchers do not fit into %2 closed periods of at most %3 "
                                                   "vouchers and an open one of at most %4: give at least %5 closed periods")
                                        .arg(total)
                                        .arg(closedPeriods)
                                        .arg(kClosedPeriodVouchers)
                                        .arg(kOpenPeriodVouchers)
                                        .arg(needed)
                                        .toStdString());
    }
    for (int p = 0; p < closedPeriods; ++p)
        shares.closed.push_back(static_cast<int>(rest / closedPeriods + (p < rest % closedPeriods ? 1 : 0)));
    return shares;
}

VoucherResult writeSampleVouchers(const QString& folder, const VoucherPlan& plan, const RateTable& rates,
    std::vector<SampleAccount>& accounts, Rng& rng)
{
    VoucherResult result;
    Generator generator(rates, accounts, rng, plan.startDate);
    int number = 0;

    auto fillPeriod = [&](VoucherFile& out, QDate first, QDate last, int count) {
        const long long days = first.daysTo(last) + 1;
        for (int i = 0; i < count; ++i) {
            // dates rise with the numbers, spread evenly over the period
            const QDate date
                = first.addDays(static_cast<long long>((i + rng.unit()) * static_cast<double>(days) / count));
            ++number;
            if (plan.progress && number % 8192 == 0)
                plan.progress(number, plan.total);
            if (!(i > 0 && rng.chance(kCancelChance) && out.cancelOne(rng, number, date)))
                out.write(generator.make(date), number);
        }
    };

    const PeriodShares shares = sharePeriods(plan.total, plan.closedPeriods);
    const QString archivePath = folder + projectFileName(ProjectFile::Archive);
    if (plan.closedPeriods > 0) {
        VoucherFile archive(archivePath, generator, true, result);
        for (int period = 0; period < plan.closedPeriods; ++period) {
            const QDate first = plan.startDate.addMonths(plan.monthsPerPeriod * period);
            fillPeriod(archive, first, first.addMonths(plan.monthsPerPeriod).addDays(-1),
                shares.closed[static_cast<size_t>(period)]);
        }
        archive.flush();
    } else {
        engine::DbfFile::create(archivePath, voucherLayout());
    }

    VoucherFile current(folder + projectFileName(ProjectFile::Vouchers), generator, false, result);
    fillPeriod(current, plan.startDate.addMonths(plan.monthsPerPeriod * plan.closedPeriods), plan.workingDate,
        shares.open);
    current.flush();

    // the last vouchers of the open period wait to be printed
    for (int n = number - std::min(result.current, 2) + 1; n <= number; ++n)
        result.queued.push_back(NextVoucherNumber(n - 1));
    return result;
}

} // namespace kyo::sample
