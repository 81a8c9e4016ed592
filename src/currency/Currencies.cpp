#include "currency/Currencies.h"

#include "engine/EngineError.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"
#include "store/TableLayouts.h"

#include <QFile>
#include <sys/stat.h>
#include <time.h>

namespace kyo::currency
{

namespace
{

QString trimmedRight(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// Milliseconds of the coarse monotonic clock: a few nanoseconds to read,
// against the tens a precise clock costs on every lookup.
std::int64_t coarseMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QChar decimalsDigit(const engine::Value& value)
{
    return value.isNull() || value.toInt() == 0 ? QLatin1Char('0') : QLatin1Char('2');
}

} // namespace

QString currencyFilter(const QString& code)
{
    QString quoted = code;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("CurNam='") + quoted + QLatin1Char('\'');
}

Currencies::Currencies(engine::Table& table, QString& selectedCurrency)
    : SelCur(selectedCurrency)
    , table_(table)
    , clock_(coarseMilliseconds)
{
}

void Currencies::LoadCurList()
{
    using namespace store::CurrencyField;
    CurList.clear();
    ratesChanged();
    table_.setFilter({});
    table_.open();
    try {
        table_.first();
        if (!table_.eof())
            StartDate = table_.value(CURDAT).toDate();
        for (; !table_.eof(); table_.next()) {
            const QString code = trimmedRight(table_.value(CURNAM).toString());
            if (indexOf(code) < 0)
                CurList.push_back({ code, decimalsDigit(table_.value(CURDEC)) });
        }
    } catch (...) {
        CurList.clear();
        table_.close();
        throw;
    }
    table_.close();
    if (indexOf(SelCur) < 0)
        SelCur = CurList.empty() ? QString() : CurList.front().code;
}

void Currencies::clear()
{
    CurList.clear();
    StartDate = QDate();
    SelDec = QLatin1Char('0');
    std::lock_guard guard(ratesMutex_);
    rates_.clear();
    ratesStale_ = true;
}

int Currencies::indexOf(QStringView code) const
{
    for (std::size_t i = 0; i < CurList.size(); ++i)
        if (CurList[i].code == code)
            return static_cast<int>(i);
    return -1;
}

const CurrencyEntry* Currencies::find(QStringView code) const
{
    const int i = indexOf(code);
    return i < 0 ? nullptr : &CurList[static_cast<std::size_t>(i)];
}

QString Currencies::referenceCode() const
{
    return CurList.empty() ? QString() : CurList.front().code;
}

QString Currencies::packed() const
{
    QString text;
    for (const CurrencyEntry& e : CurList)
        text += e.code.leftJustified(3, QLatin1Char(' '), true) + e.decimals;
    return text;
}

void Currencies::ratesChanged()
{
    std::lock_guard guard(ratesMutex_);
    ratesStale_ = true;
}

Currencies::FileStamp Currencies::stampOf(const QString& path) const
{
    FileStamp stamp;
    stamp.path = path;
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        stamp.size = info.st_size;
        stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        stamp.inode = info.st_ino;
    }
    return stamp;
}

void Currencies::rebuildRates(const QString& path)
{
    using namespace store::CurrencyField;
    std::vector<RateRow> rows;
    if (!table_.folder().isEmpty()) {
        engine::RecordScan scan = engine::RecordScan::open(path, engine::OpenMode::SqlShared);
        const int name = scan.file().fieldIndex(u"CURNAM");
        const int date = scan.file().fieldIndex(u"CURDAT");
        const int rate = scan.file().fieldIndex(u"CURRAT");
        if (name < 0 || date < 0 || rate < 0)
            throw engine::EngineError(QStringLiteral(N_("the currency table lacks CURNAM, CURDAT or CURRAT")), path);
        rows.reserve(scan.file().knownRecordCount());
        for (const engine::RecordView& r : scan)
            rows.push_back({ trimmedRight(r.text(name)), r.date(date), r.number(rate) });
    }
    rates_.build(rows);
}

double Currencies::CurRate(QStringView code, QDate date)
{
    if (date < StartDate)
        date = StartDate;
    std::lock_guard guard(ratesMutex_);
    const std::int64_t now = clock_();
    if (ratesStale_ || now - ratesCheckedMs_ >= kRecheckInterval.count()) {
        const QString path = table_.folder().isEmpty() ? QString() : table_.path();
        const FileStamp stamp = stampOf(path);
        if (ratesStale_ || !(stamp == ratesStamp_)) {
            // a failed read leaves the index stale, so the next lookup tries again
            ratesStale_ = true;
            rebuildRates(path);
            ratesStamp_ = stamp;
            ratesStale_ = false;
        }
        ratesCheckedMs_ = now;
    }
    return rates_.rate(code, date);
}

} // namespace kyo::currency
