#include "DateText.h"

#include <cstdint>
#include <cstring>

namespace kyo::engine::sql::DateText
{

namespace
{

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// ISO shape: four digits, '-', two digits, '-', two digits.
bool isIsoShape(const char* t, int length)
{
    return length == 10 && digit(t[0]) && digit(t[1]) && digit(t[2]) && digit(t[3]) && t[4] == '-' && digit(t[5])
        && digit(t[6]) && t[7] == '-' && digit(t[8]) && digit(t[9]);
}

// d.m.yyyy or dd.mm.yyyy: fills the ISO text and returns true.
bool localToIso(const char* t, int length, char* iso)
{
    int i = 0;
    auto part = [&](int minDigits, int maxDigits, int& value) {
        const int start = i;
        value = 0;
        while (i < length && digit(t[i]) && i - start < maxDigits)
            value = value * 10 + (t[i++] - '0');
        return i - start >= minDigits;
    };
    int day = 0, month = 0, year = 0;
    if (!part(1, 2, day) || i >= length || t[i++] != '.')
        return false;
    if (!part(1, 2, month) || i >= length || t[i++] != '.')
        return false;
    if (!part(4, 4, year) || i != length)
        return false;
    formatIso(year * 10000 + month * 100 + day, iso);
    return true;
}

} // namespace

bool isValid(int year, int month, int day)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    if (day <= days[month - 1])
        return true;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && day == 29 && leap;
}

void formatIso(int key, char* out)
{
    const int year = key / 10000 % 10000, month = key / 100 % 100, day = key % 100;
    out[0] = static_cast<char>('0' + year / 1000);
    out[1] = static_cast<char>('0' + year / 100 % 10);
    out[2] = static_cast<char>('0' + year / 10 % 10);
    out[3] = static_cast<char>('0' + year % 10);
    out[4] = '-';
    out[5] = static_cast<char>('0' + month / 10);
    out[6] = static_cast<char>('0' + month % 10);
    out[7] = '-';
    out[8] = static_cast<char>('0' + day / 10);
    out[9] = static_cast<char>('0' + day % 10);
}

std::string normalized(const char* text, int length)
{
    char iso[10];
    if (length >= 8 && length <= 10 && localToIso(text, length, iso))
        return std::string(iso, 10);
    return std::string(text, static_cast<size_t>(length));
}

int keyOfText(const char* text, int length)
{
    char iso[10];
    const char* t = text;
    if (!isIsoShape(text, length)) {
        if (length < 8 || length > 10 || !localToIso(text, length, iso))
            return 0;
        t = iso;
    }
    const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
    const int month = (t[5] - '0') * 10 + (t[6] - '0');
    const int day = (t[8] - '0') * 10 + (t[9] - '0');
    return isValid(year, month, day) ? year * 10000 + month * 100 + day : 0;
}

QDate parse(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const int key = keyOfText(bytes.constData(), static_cast<int>(bytes.size()));
    return key ? QDate(key / 10000, key / 100 % 100, key % 100) : QDate();
}

int compare(void*, int length1, const void* text1, int length2, const void* text2)
{
    const char* a = static_cast<const char*>(text1);
    const char* b = static_cast<const char*>(text2);
    // Two field values (both ISO) need no rewriting.
    char isoA[10], isoB[10];
    if (length1 != 10 && length1 >= 8 && length1 <= 10 && localToIso(a, length1, isoA)) {
        a = isoA;
        length1 = 10;
    } else if (length1 == 10 && a[2] == '.' && localToIso(a, length1, isoA)) {
        a = isoA;
    }
    if (length2 != 10 && length2 >= 8 && length2 <= 10 && localToIso(b, length2, isoB)) {
        b = isoB;
        length2 = 10;
    } else if (length2 == 10 && b[2] == '.' && localToIso(b, length2, isoB)) {
        b = isoB;
    }
    const int common = length1 < length2 ? length1 : length2;
    const int c = std::memcmp(a, b, static_cast<size_t>(common));
    return c != 0 ? c : length1 - length2;
}

} // namespace kyo::engine::sql::DateText
