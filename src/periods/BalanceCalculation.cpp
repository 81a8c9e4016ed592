#include "periods/BalanceCalculation.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/Query.h"
#include "reports/ReportDefinition.h"
#include "store/ScratchTables.h"
#include "store/TableLayouts.h"

#include <QFile>
#include <memory>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace kyo::periods
{

namespace
{

using engine::DbfFile;
using engine::EngineError;

constexpr std::uint32_t kBlock = 4096; // records read at a time
constexpr int kDisplayEvery = 20; // vouchers between progress texts and stop tests

// A character field's bytes without the trailing blanks.
std::string_view trimmed(const char* record, const engine::FieldDef& f)
{
    const char* p = record + f.offset;
    int n = f.length;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return std::string_view(p, static_cast<size_t>(n));
}

// A numeric field read exactly: digits into an integer, then scaled once.
long double numeric(const char* record, const engine::FieldDef& f)
{
    const char* p = record + f.offset;
    const char* end = p + f.length;
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    long long mantissa = 0;
    int scale = 0; // digits after the point taken into the mantissa
    int exponent = 0; // digits before the point beyond the mantissa's reach
    bool point = false;
    int digits = 0;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (digits < 18) {
                mantissa = mantissa * 10 + (*p - '0');
                if (mantissa != 0)
                    ++digits;
                if (point)
                    ++scale;
            } else if (!point) {
                ++exponent;
            }
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    static constexpr long double kTen[] = { 1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L, 1e11L,
        1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L };
    long double v = static_cast<long double>(mantissa);
    if (scale > 0)
        v /= scale <= 18 ? kTen[scale] : std::pow(10.0L, scale);
    if (exponent > 0)
        v *= exponent <= 18 ? kTen[exponent] : std::pow(10.0L, exponent);
    return negative ? -v : v;
}

// A date field "YYYYMMDD" as a Julian day (the day QDate::toJulianDay
// gives); 0 when empty or no date.
std::int64_t julian(const char* record, const engine::FieldDef& f)
{
    const char* p = record + f.offset;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return 0;
        v[i] = p[i] - '0';
    }
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y == 0 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return 0;
    const int a = (14 - m) / 12;
    const std::int64_t yy = y + 4800 - a;
    const std::int64_t mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Two short codes compared without a library call: this runs for every
// account a voucher books.
inline bool sameCode(const std::string& a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Accounts are found by series and code. A code of up to seven bytes packs
// with its series into one number; longer codes (foreign files) use text.
struct AccountIndex {
    std::unordered_map<std::uint64_t, int> packed;
    std::unordered_map<std::string, int> longer;

    static bool pack(char series, std::string_view code, std::uint64_t& key)
    {
        if (code.size() > 7)
            return false;
        key = static_cast<unsigned char>(series);
        for (char c : code)
            key = key << 8 | static_cast<unsigned char>(c);
        key |= static_cast<std::uint64_t>(code.size()) << 60;
        return true;
    }
    void add(char series, std::string_view code, int index)
    {
        std::uint64_t key;
        if (pack(series, code, key))
            packed.emplace(key, index); // the first of two equal keys is the one a locate finds
        else
            longer.emplace(std::string(1, series) + std::string(code), index);
    }
    int find(char series, std::string_view code) const
    {
        std::uint64_t key;
        if (pack(series, code, key)) {
            const auto it = packed.find(key);
            return it == packed.end() ? -1 : it->second;
        }
        const auto it = longer.find(std::string(1, series) + std::string(code));
        return it == longer.end() ? -1 : it->second;
    }
};

int fieldOf(const DbfFile& file, const char* name)
{
    const int index = file.fieldIndex(QString::fromLatin1(name));
    if (index < 0)
        throw EngineError(QStringLiteral("the table has no field ") + QString::fromLatin1(name), file.path());
    return index;
}

// The rates asked for by the vouchers, remembered by currency and day: a
// period's vouchers share few value dates. A code of up to four bytes packs
// with the day into one number; the last answer is kept at hand, as a
// voucher asks for its own currency and its accounts' on one day.
class RateCache
{
public:
    explicit RateCache(const RateLookup& lookup) : lookup_(lookup) { recent_.fill({ ~std::uint64_t { 0 }, 1.0L }); }
    long double rate(std::string_view code, std::int64_t day)
    {
        if (code.size() <= 4) {
            std::uint64_t key = static_cast<std::uint64_t>(day) & 0xFFFFFFFFu;
            for (size_t i = 0; i < code.size(); ++i)
                key |= static_cast<std::uint64_t>(static_cast<unsigned char>(code[i])) << (32 + 8 * i);
            for (const auto& [k, r] : recent_)
                if (k == key)
                    return r;
            const auto it = packed_.find(key);
            const long double r = it != packed_.end() ? it->second : packed_.emplace(key, lookup(code, day)).first->second;
            recent_[next_] = { key, r };
            next_ = (next_ + 1) % recent_.size();
            return r;
        }
        std::string key(code);
        key.push_back('\0');
        key.append(reinterpret_cast<const char*>(&day), sizeof day);
        const auto it = longer_.find(key);
        if (it != longer_.end())
            return it->second;
        return longer_.emplace(std::move(key), lookup(code, day)).first->second;
    }

private:
    long double lookup(std::string_view code, std::int64_t day) const
    {
        const QDate date = day == 0 ? QDate() : QDate::fromJulianDay(day);
        return lookup_ ? lookup_(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())), date) : 1.0;
    }

    const RateLookup& lookup_;
    std::unordered_map<std::uint64_t, long double> packed_;
    std::unordered_map<std::string, long double> longer_;
    std::array<std::pair<std::uint64_t, long double>, 4> recent_ {};
    size_t next_ = 0;
};

// A sum of many terms that does not drift: Neumaier's compensated sum in
// extended precision.
struct ExactSum {
    long double sum = 0;
    long double carry = 0;
    void add(long double x)
    {
        const long double t = sum + x;
        if (std::fabs(sum) >= std::fabs(x))
            carry += (sum - t) + x;
        else
            carry += (x - t) + sum;
        sum = t;
    }
    long double value() const { return sum + carry; }
};

struct Account {
    char series = ' ';
    std::string currency;
    ExactSum period;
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

} // namespace

DateWindow balanceWindow(const QString& definition, const QDate& today)
{
    const reports::ReportDefinition d(definition);
    const QChar kind = d.dateKind();
    DateWindow w;
    w.byValueDate = d.byValueDate();
    const QDate from = d.from(today);
    if (kind.unicode() <= 'Z') {
        w.first = from.addDays(-10000);
        w.last = from.addDays(-1);
    } else {
        w.first = from;
        w.last = d.until(today);
    }
    return w;
}

BalanceResult calculateBalances(const BalanceJob& job)
{
    BalanceResult result;
    try {
        const reports::ReportDefinition d(job.definition);
        const QChar family = d.family();
        int fromSeries = 0;
        int toSeries = 4;
        if (family != QLatin1Char('Z')) {
            fromSeries = d.verticalSeries();
            toSeries = family == QLatin1Char('E') ? d.horizontalSeries() : fromSeries;
        }
        const bool special = family == QLatin1Char('E');
        const QString target = d.currency();
        const std::string targetBytes = target.trimmed().toLatin1().toStdString();
        const QChar mode = d.currencyMode();
        const bool ownCurrency = mode == QLatin1Char('A');
        const bool onlyTarget = mode == QLatin1Char('S');
        const DateWindow window = balanceWindow(job.definition, job.today);
        result.firstDay = window.first;
        result.lastDay = window.last;
        result.byValueDate = window.byValueDate;

        show(job, DisplayStep::Date, window.last.toString(job.dateFormat));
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
            const std::uint32_t count = accountsFile->recordCount();
            std::vector<char> buf(static_cast<size_t>(accountsFile->recordLength()) * kBlock);
            for (std::uint32_t first = 0; first < count; first += kBlock) {
                const std::uint32_t n = accountsFile->readRecords(first, std::min(kBlock, count - first), buf.data());
                for (std::uint32_t i = 0; i < n; ++i) {
                    const char* rec = buf.data() + static_cast<size_t>(i) * static_cast<size_t>(accountsFile->recordLength());
                    if (rec[0] == '*')
                        continue;
                    AccountFigures figures;
                    figures.record = first + i;
                    Account a;
                    a.series = trimmed(rec, fSer).empty() ? ' ' : trimmed(rec, fSer).front();
                    a.currency = std::string(trimmed(rec, fCur));
                    figures.budget = accountsFile->value(rec, budgetField);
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
                    accounts.push_back(std::move(a));
                    result.accounts.push_back(std::move(figures));
                }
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
        if (job.gatherVouchers) {
            const QString voucherTemplate = engine::FolderPath::resolve(job.programFolder, QStringLiteral("KyoVou.dbf"));
            if (special)
                store::copyToScratch(voucherTemplate, job.projectFolder, QString::fromLatin1(store::Scratch::kNixVc));
            store::copyToScratch(voucherTemplate, job.projectFolder, QString::fromLatin1(store::Scratch::kNixVb));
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
            if (stopped(job))
                return result;
            if (special && incomeList != QStringLiteral(")")) {
                engine::Query income;
                income.setFolder(job.projectFolder);
                income.setSql(QStringLiteral("INSERT INTO NixVc.dbf SELECT * FROM  NixVb.dbf WHERE VouA0D IN ") + incomeList
                    + QStringLiteral(" OR VouA0C IN ") + incomeList);
                income.exec();
            }
        }

        std::vector<std::unique_ptr<DbfFile>> sources;
        if (job.gatherVouchers) {
            sources.push_back(DbfFile::open(store::scratchPath(job.projectFolder, QString::fromLatin1(store::Scratch::kNixVb))));
        } else {
            for (const char* source : { "KyoVob.dbf", "KyoVou.dbf" })
                sources.push_back(DbfFile::open(engine::FolderPath::resolve(job.projectFolder, QString::fromLatin1(source)),
                    engine::OpenMode::SqlShared));
        }
        int count = 0;
        for (const auto& source : sources)
            count += static_cast<int>(source->recordCount());
        const long long firstDay = window.first.toJulianDay();
        const long long lastDay = window.last.toJulianDay();
        int recordNumber = 0;
        int taken = 0;
        for (const auto& vouchers : sources) {
            const engine::FieldList& vf = vouchers->fields();
            const engine::FieldDef& fVCur = vf[static_cast<size_t>(fieldOf(*vouchers, "VOUCUR"))];
            const engine::FieldDef& fAmt = vf[static_cast<size_t>(fieldOf(*vouchers, "VOUAMT"))];
            const engine::FieldDef& fVal = vf[static_cast<size_t>(fieldOf(*vouchers, "VOUVAL"))];
            const engine::FieldDef& fWhen = vf[static_cast<size_t>(fieldOf(*vouchers, window.byValueDate ? "VOUVAL" : "VOUDAT"))];
            std::vector<std::pair<int, const engine::FieldDef*>> sides; // (series, account field), debit first
            for (int s = fromSeries; s <= toSeries; ++s) {
                if (job.seriesCount[static_cast<size_t>(s)] == 0)
                    continue; // a series of its system account alone
                const QByteArray debit = "VOUA" + QByteArray::number(s) + 'D';
                const QByteArray credit = "VOUA" + QByteArray::number(s) + 'C';
                sides.push_back({ -1 - s, &vf[static_cast<size_t>(fieldOf(*vouchers, debit.constData()))] });
                sides.push_back({ 1 + s, &vf[static_cast<size_t>(fieldOf(*vouchers, credit.constData()))] });
            }
            const std::uint32_t records = static_cast<std::uint32_t>(vouchers->knownRecordCount());
            const size_t length = static_cast<size_t>(vouchers->recordLength());
            std::vector<char> buf(length * kBlock);
            for (std::uint32_t first = 0; first < records; first += kBlock) {
                const std::uint32_t n = vouchers->readRecords(first, std::min<std::uint32_t>(kBlock, records - first), buf.data());
                for (std::uint32_t i = 0; i < n; ++i) {
                    ++recordNumber;
                    if (recordNumber % kDisplayEvery == 0) {
                        show(job, DisplayStep::Voucher, countText(recordNumber, count));
                        if (stopped(job))
                            return result;
                    }
                    const char* rec = buf.data() + i * length;
                    if (rec[0] == '*')
                        continue;
                    const std::string_view currency = trimmed(rec, fVCur);
                    if (!job.gatherVouchers) {
                        // the conditions of the gathering statements
                        const std::int64_t when = julian(rec, fWhen);
                        if (when == 0 || when < firstDay || when > lastDay)
                            continue;
                        if (selectCurrency && currency != targetBytes)
                            continue;
                    }
                    ++taken;
                    const std::int64_t day = julian(rec, fVal);
                    const long double amount = numeric(rec, fAmt);
                    long double voucherRate = -1; // looked up at the first account that needs it
                    for (const auto& [side, field] : sides) {
                        const std::string_view code = trimmed(rec, *field);
                        if (code.empty())
                            continue;
                        const int a = index.find(static_cast<char>('0' + (side < 0 ? -side : side) - 1), code);
                        if (a < 0)
                            continue;
                        Account& account = accounts[static_cast<size_t>(a)];
                        long double converted = amount;
                        if (!sameCode(account.currency, currency)) {
                            if (voucherRate < 0)
                                voucherRate = rates.rate(currency, day);
                            converted = amount * voucherRate / rates.rate(account.currency, day);
                        }
                        account.period.add(side < 0 ? -converted : converted);
                    }
                }
            }
        }
        sources.clear();
        result.vouchers = taken;
        show(job, DisplayStep::Voucher, countText(count, count));

        for (size_t i = 0; i < accounts.size(); ++i) {
            // rounded to the field's four decimals here, so the double keeps them
            const long double v = std::round(accounts[i].period.value() * 10000.0L) / 10000.0L;
            result.accounts[i].period = static_cast<double>(v) == 0.0 ? 0.0 : static_cast<double>(v);
        }
        if (job.writeAccounts)
            writeAccountFigures(job.accountsPath, result.accounts, false);
        result.outcome = Completed;
        show(job, DisplayStep::Finished, {});
    } catch (const EngineError& e) {
        result.outcome = Cancelled;
        result.error = e.message() + (e.file().isEmpty() ? QString() : QLatin1Char('\n') + e.file());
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
        throw EngineError(QStringLiteral("cannot read the table: ") + raw.errorString(), path);
    const QByteArray header = raw.read(file->headerLength());
    raw.close();
    if (header.size() != file->headerLength())
        throw EngineError(QStringLiteral("the table's header cannot be read"), path);
    const size_t length = static_cast<size_t>(file->recordLength());
    std::vector<char> records(length * count);
    if (count > 0 && file->readRecords(0, count, records.data()) != count)
        throw EngineError(QStringLiteral("the table changed while it was read"), path);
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
        if (it == byRecord.end() || record[0] == '*')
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
        if (record[0] == '*')
            return;
        file.setValue(record, bal, file.value(record, per));
        file.setValue(record, per, engine::Value(0.0));
    });
}

} // namespace kyo::periods
