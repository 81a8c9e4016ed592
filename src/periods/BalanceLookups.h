#pragma once

// What the balance calculation looks things up in and sums with: accounts by
// series and code, rates by currency and day, and sums that do not drift.

#include "periods/BalanceCalculation.h"
#include "periods/RawRecords.h"

#include <QDate>
#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kyo::periods::detail
{

__extension__ typedef __int128 Wide; // exact sums of ten-thousandths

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
    static std::string longKey(char series, std::string_view code)
    {
        std::string key;
        key.reserve(code.size() + 1);
        key += series;
        key.append(code);
        return key;
    }
    void add(char series, std::string_view code, int index)
    {
        std::uint64_t key;
        if (pack(series, code, key))
            packed.emplace(key, index); // the first of two equal keys is the one a locate finds
        else
            longer.emplace(longKey(series, code), index);
    }
    int find(char series, std::string_view code) const
    {
        std::uint64_t key;
        if (pack(series, code, key)) {
            const auto it = packed.find(key);
            return it == packed.end() ? -1 : it->second;
        }
        const auto it = longer.find(longKey(series, code));
        return it == longer.end() ? -1 : it->second;
    }
};

// Accounts by series and code as one number: the code's bytes, blank-padded
// to seven, under the series byte. It is built from the packed voucher field
// without a copy or a string; codes of more than seven bytes are left to
// AccountIndex. Open addressing in a table that stays in the cache.
class CodeTable
{
public:
    static bool key(char series, std::string_view code, std::uint64_t& out)
    {
        if (code.size() > 7)
            return false;
        std::uint64_t v = kBlanks & 0x00FFFFFFFFFFFFFFull;
        for (size_t i = 0; i < code.size(); ++i) {
            v &= ~(0xFFull << (8 * i));
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(code[i])) << (8 * i);
        }
        out = v | static_cast<std::uint64_t>(static_cast<unsigned char>(series)) << 56;
        return true;
    }
    void build(const std::vector<std::pair<std::uint64_t, int>>& entries)
    {
        size_t size = 64;
        while (size < entries.size() * 4)
            size *= 2;
        slots_.assign(size, Slot {});
        mask_ = size - 1;
        for (const auto& [k, v] : entries) {
            size_t i = slot(k);
            while (slots_[i].key != 0 && slots_[i].key != k)
                i = (i + 1) & mask_;
            if (slots_[i].key == 0) // the first of two equal keys is the one a locate finds
                slots_[i] = { k, static_cast<std::int64_t>(v) };
        }
    }
    int find(std::uint64_t k) const
    {
        for (size_t i = slot(k);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.key == k)
                return static_cast<int>(s.value);
            if (s.key == 0)
                return -1;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::int64_t value = -1;
    };
    size_t slot(std::uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 40) & mask_; }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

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

// A sum of many terms that does not drift: each addition's rounding error,
// found exactly (Knuth's two-sum, without a branch on the magnitudes), is
// carried along, in extended precision.
struct ExactSum {
    long double sum = 0;
    long double carry = 0;
    void add(long double x)
    {
        const long double t = sum + x;
        const long double z = t - sum;
        carry += (sum - (t - z)) + (x - z);
        sum = t;
    }
    long double value() const { return sum + carry; }
};

} // namespace kyo::periods::detail
