#pragma once

// Fields read straight from the bytes of a dBase record, for the walks over
// many vouchers: no Value, no QString, no allocation.

#include "engine/FieldDef.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kyo::periods::detail
{

// A character field's bytes without the trailing blanks.
inline std::string_view trimmed(const char* record, const engine::FieldDef& f)
{
    const char* p = record + f.offset;
    int n = f.length;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return std::string_view(p, static_cast<size_t>(n));
}

// Moves p past the blanks and the sign that begin a numeric field; true for
// a minus.
inline bool skipBlanksAndSign(const char*& p, const char* end)
{
    while (p < end && *p == ' ')
        ++p;
    if (p < end && (*p == '-' || *p == '+'))
        return *p++ == '-';
    return false;
}

// A numeric field read exactly: digits into an integer, then scaled once.
inline long double numeric(const char* record, const engine::FieldDef& f)
{
    const char* p = record + f.offset;
    const char* end = p + f.length;
    const bool negative = skipBlanksAndSign(p, end);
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
inline std::int64_t julian(const char* record, const engine::FieldDef& f)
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

// An amount field in ten-thousandths, read exactly from its digits. False
// for what does not fit (more than four decimals, more than 18 digits): such
// an amount is read as extended precision instead.
inline bool tenThousandths(const char* p, int length, std::int64_t& out)
{
    const char* end = p + length;
    const bool negative = skipBlanksAndSign(p, end);
    std::int64_t mantissa = 0;
    int digits = 0;
    int decimals = -1;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (d <= 9) {
            mantissa = mantissa * 10 + static_cast<std::int64_t>(d);
            if (mantissa != 0 && ++digits > 18)
                return false;
            if (decimals >= 0)
                ++decimals;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4 || digits + 4 - decimals > 18)
        return false;
    static constexpr std::int64_t kScale[] = { 10000, 1000, 100, 10, 1 };
    out = mantissa * kScale[decimals];
    if (negative)
        out = -out;
    return true;
}

inline std::uint64_t load8(const char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t kBlanks = 0x2020202020202020ull;

inline bool hasZeroByte(std::uint64_t x)
{
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The day of a date field, read again only when its bytes differ from the
// last ones: vouchers come in date order.
struct DayCache {
    std::uint64_t bytes = 0;
    std::int64_t last = 0;
    bool known = false;
    std::int64_t day(const char* record, const engine::FieldDef& f)
    {
        if (f.length != 8)
            return julian(record, f);
        const std::uint64_t b = load8(record + f.offset);
        if (!known || b != bytes) {
            bytes = b;
            last = julian(record, f);
            known = true;
        }
        return last;
    }
};

} // namespace kyo::periods::detail
