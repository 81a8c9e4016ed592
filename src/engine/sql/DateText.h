#pragma once

#include <QDate>
#include <cstdint>
#include <cstring>
#include <string>

namespace kyo::engine::sql
{

// Date fields reach SQLite as 'YYYY-MM-DD' text under the collation
// kDateCollation, which reads a literal written the local way, 31.12.2005 or
// 1.2.2005, as the same day, so both forms compare with a date field.
namespace DateText
{

inline constexpr const char* kDateCollation = "KYODATE";

bool isValid(int year, int month, int day);

// The day of a dBase date field's 8 bytes as YYYYMMDD; 0 for a blank or an
// impossible date, which SQLite sees as NULL. Scans call it for every record.
inline int fieldKey(const char* b)
{
    // all eight bytes digits, tested at once
    std::uint64_t x;
    std::memcpy(&x, b, 8);
    const std::uint64_t v = x - 0x3030303030303030ull;
    if (((v | (v + 0x0606060606060606ull)) & 0xF0F0F0F0F0F0F0F0ull) != 0)
        return 0;
    const int year = (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
    const int month = (b[4] - '0') * 10 + (b[5] - '0');
    const int day = (b[6] - '0') * 10 + (b[7] - '0');
    const bool plain = year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 28;
    return plain || isValid(year, month, day) ? year * 10000 + month * 100 + day : 0;
}
// Writes the 10 characters of 'YYYY-MM-DD' for a key.
void formatIso(int key, char* out);

// The text a date collation compares: d.m.yyyy and dd.mm.yyyy become
// 'YYYY-MM-DD'; anything else stays as it is.
std::string normalized(const char* text, int length);
// The key of a text that normalizes to a valid 'YYYY-MM-DD' day, else 0.
int keyOfText(const char* text, int length);
// A text written to a date field: ISO or dd.mm.yyyy; an invalid QDate otherwise.
QDate parse(const QString& text);

// The collation's comparison (sqlite3_create_collation signature).
int compare(void*, int length1, const void* text1, int length2, const void* text2);

} // namespace DateText

} // namespace kyo::engine::sql
