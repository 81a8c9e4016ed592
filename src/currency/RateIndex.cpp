#include "currency/RateIndex.h"

#include <algorithm>
#include <map>

namespace kyo::currency
{

namespace
{
constexpr std::uint64_t kUnpacked = 0;
}

std::uint64_t RateIndex::packedKey(QStringView code)
{
    // The length and up to three UTF-16 units; 0 for longer codes, which
    // are compared as text.
    if (code.size() > 3)
        return kUnpacked;
    std::uint64_t key = static_cast<std::uint64_t>(code.size() + 1) << 48;
    for (qsizetype i = 0; i < code.size(); ++i)
        key |= static_cast<std::uint64_t>(code[i].unicode()) << (16 * (2 - i));
    return key;
}

void RateIndex::clear()
{
    currencies_.clear();
    lastHit_ = 0;
}

void RateIndex::build(const std::vector<RateRow>& rows)
{
    clear();
    struct Dated {
        std::int64_t day;
        std::size_t order;
        double rate;
    };
    std::map<QString, std::vector<Dated>> byCode;
    for (std::size_t i = 0; i < rows.size(); ++i)
        byCode[rows[i].code].push_back({ dayKey(rows[i].date), i, rows[i].rate });

    for (auto& [code, dated] : byCode) {
        std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.day < b.day; });
        Currency c;
        c.code = code;
        c.key = packedKey(code);
        // Among the rows dated up to a day, the one latest in table order
        // answers; carried forward over the ascending days.
        std::size_t bestOrder = dated.front().order;
        double bestRate = dated.front().rate;
        for (std::size_t i = 0; i < dated.size(); ++i) {
            if (dated[i].order >= bestOrder) {
                bestOrder = dated[i].order;
                bestRate = dated[i].rate;
            }
            const bool lastOfDay = i + 1 == dated.size() || dated[i + 1].day != dated[i].day;
            if (lastOfDay) {
                c.days.push_back(dated[i].day);
                c.rates.push_back(bestRate);
            }
        }
        const std::int64_t first = c.days.front();
        const std::int64_t last = c.days.back();
        if (first != std::numeric_limits<std::int64_t>::min() && last - first < kDenseSpan) {
            c.daily.resize(static_cast<std::size_t>(last - first + 1));
            std::size_t at = 0;
            for (std::int64_t d = first; d <= last; ++d) {
                while (at + 1 < c.days.size() && c.days[at + 1] <= d)
                    ++at;
                c.daily[static_cast<std::size_t>(d - first)] = c.rates[at];
            }
        }
        currencies_.push_back(std::move(c));
    }
}

const RateIndex::Currency* RateIndex::find(QStringView code) const
{
    const std::uint64_t key = packedKey(code);
    auto matches = [&](const Currency& c) { return key != kUnpacked ? c.key == key : c.code == code; };
    // Lookups come in runs of one currency: try the last one found first.
    if (lastHit_ < currencies_.size() && matches(currencies_[lastHit_]))
        return &currencies_[lastHit_];
    for (std::size_t i = 0; i < currencies_.size(); ++i) {
        if (matches(currencies_[i])) {
            lastHit_ = i;
            return &currencies_[i];
        }
    }
    return nullptr;
}

double RateIndex::rate(QStringView code, QDate date) const
{
    while (code.endsWith(QLatin1Char(' ')))
        code.chop(1);
    const Currency* c = find(code);
    if (!c)
        return 1.0;
    const std::int64_t day = dayKey(date);
    if (!c->daily.empty()) {
        const std::int64_t first = c->days.front();
        if (day < first)
            return 1.0;
        const std::int64_t offset = day - first;
        return offset < static_cast<std::int64_t>(c->daily.size()) ? c->daily[static_cast<std::size_t>(offset)]
                                                                   : c->rates.back();
    }
    const auto after = std::upper_bound(c->days.begin(), c->days.end(), day);
    if (after == c->days.begin())
        return 1.0;
    return c->rates[static_cast<std::size_t>(after - c->days.begin() - 1)];
}

} // namespace kyo::currency
