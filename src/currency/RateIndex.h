#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

namespace kyo::currency
{

// One row of the currency table as the rate lookup sees it.
struct RateRow {
    QString code; // CURNAM without trailing blanks
    QDate date; // CURDAT; invalid when the field is empty
    double rate = 0; // CURRAT; 0 when the field is empty
};

// The rates of every currency, arranged so that a lookup costs a step or two
// instead of a walk over the table.
//
// A lookup must give what stepping back through the currency's rows from
// the last one gives: the rate of the last row, in table order, whose date
// is on or before the date asked for. With dates rising in table order that
// is the latest row on or before the date, and of two rows of one date the
// later one; the index keeps that answer for any table, also one whose rows
// are out of order, so it never disagrees with the walk. An empty date
// counts as earlier than every date, as it never is "later than" one.
class RateIndex
{
public:
    // rows in table order.
    void build(const std::vector<RateRow>& rows);
    void clear();
    bool empty() const { return currencies_.empty(); }

    // The rate of code on date (no adjustment to the starting date here);
    // 1 when the currency has no row on or before the date, or no row at all.
    double rate(QStringView code, QDate date) const;

private:
    // Currencies whose rate dates span at most this many days keep a rate
    // for every day of the span, so a lookup is one subscript; others are
    // searched.
    static constexpr std::int64_t kDenseSpan = 1 << 16;

    struct Currency {
        QString code;
        std::uint64_t key = 0; // the code packed, for codes of up to three characters
        // Distinct days, ascending, and the rate that holds from each.
        std::vector<std::int64_t> days;
        std::vector<double> rates;
        // The rate of every day from days.front() to days.back(), when dense.
        std::vector<double> daily;
    };
    static std::uint64_t packedKey(QStringView code);
    const Currency* find(QStringView code) const;

    std::vector<Currency> currencies_;
    mutable std::size_t lastHit_ = 0;
};

// A date as the index compares it: invalid dates come first.
inline std::int64_t dayKey(QDate date)
{
    return date.isValid() ? date.toJulianDay() : std::numeric_limits<std::int64_t>::min();
}

} // namespace kyo::currency
