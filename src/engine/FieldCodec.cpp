#include "FieldCodec.h"

#include "EngineError.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kyo::engine::FieldCodec {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isBlank(char c) { return c == ' ' || c == '\0'; }

// Digits of |value| rounded half away from zero to `decimals` places, as text
// without sign ("0.50", "12"). Works from the 15 significant digits a double
// holds reliably, so 1.005 rounds to 1.01 as a user reading it expects.
std::string roundedDigits(double magnitude, int decimals)
{
    char buf[64];
    if (magnitude == std::floor(magnitude) && magnitude < 1e17) {
        // a whole number below 1e17 is exact as an integer
        const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(magnitude)).ptr;
        std::string s(buf, end);
        if (decimals > 0) {
            s.push_back('.');
            s.append(static_cast<size_t>(decimals), '0');
        }
        return s;
    }
    std::snprintf(buf, sizeof buf, "%.14e", magnitude);
    // buf = "d.dddddddddddddde+XX": value = d.ddd... * 10^exponent
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // digit[k] is the digit of weight 10^(exponent - k)
    int digit[15];
    digit[0] = buf[0] - '0';
    for (int k = 1; k < 15; ++k)
        digit[k] = buf[k + 1] - '0';
    auto digitAt = [&](int weight) { // digit of 10^weight
        const int k = exponent - weight;
        return k >= 0 && k < 15 ? digit[k] : 0;
    };
    // Collect the kept digits from the highest weight down to 10^-decimals,
    // with one extra leading position for a carry.
    const int top = std::max(exponent, 0) + 1;
    std::vector<int> kept;
    for (int w = top; w >= -decimals; --w)
        kept.push_back(digitAt(w));
    if (digitAt(-decimals - 1) >= 5) {
        size_t i = kept.size();
        while (i > 0) {
            --i;
            if (++kept[i] < 10)
                break;
            kept[i] = 0;
        }
    }
    std::string out;
    const size_t intDigits = static_cast<size_t>(top + 1);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i == intDigits)
            out.push_back('.');
        if (i < intDigits && out.empty() && kept[i] == 0 && i + 1 < intDigits)
            continue; // leading zero
        out.push_back(static_cast<char>('0' + kept[i]));
    }
    return out;
}

} // namespace

int trimmedLength(const char* bytes, int length)
{
    while (length > 0 && isBlank(bytes[length - 1]))
        --length;
    return length;
}

QString decodeText(const char* bytes, int length, const CodePage& page)
{
    return page.decode(bytes, trimmedLength(bytes, length));
}

bool parseNumber(const char* bytes, int length, double& out)
{
    int i = 0;
    while (i < length && isBlank(bytes[i]))
        ++i;
    int end = length;
    while (end > i && isBlank(bytes[end - 1]))
        --end;
    if (i == end)
        return false;
    // The fast path: at most 15 significant digits and a point, which is
    // every number a dBase N field normally holds; one division of two exact
    // doubles is correctly rounded, so it equals strtod.
    bool negative = false;
    int j = i;
    if (bytes[j] == '-' || bytes[j] == '+') {
        negative = bytes[j] == '-';
        ++j;
    }
    std::int64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false, sawDigit = false, ok = j < end;
    for (; j < end; ++j) {
        const char c = bytes[j];
        if (c >= '0' && c <= '9') {
            sawDigit = true;
            if (digits >= 18) {
                ok = false;
                break;
            }
            mantissa = mantissa * 10 + (c - '0');
            if (mantissa != 0)
                ++digits;
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            ok = false;
            break;
        }
    }
    if (ok && !sawDigit)
        return false;
    if (ok && digits <= 15 && fraction <= 22) {
        double v = static_cast<double>(mantissa) / kPow10[fraction];
        out = negative ? -v : v;
        return true;
    }
    // Longer numbers and exponents (F fields may hold them).
    const char* first = bytes + i;
    if (*first == '+')
        ++first;
    double v = 0;
    auto [ptr, ec] = std::from_chars(first, bytes + end, v);
    if (ec != std::errc() || ptr != bytes + end)
        return false;
    out = v;
    return true;
}

int dateKey(const char* bytes)
{
    int key = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = bytes[i];
        if (c < '0' || c > '9')
            return 0;
        key = key * 10 + (c - '0');
    }
    return key;
}

bool parseDate(const char* bytes, QDate& out)
{
    const int key = dateKey(bytes);
    if (key == 0)
        return false;
    QDate d(key / 10000, key / 100 % 100, key % 100);
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

int parseLogical(char byte)
{
    switch (byte) {
    case 'T': case 't': case 'Y': case 'y': return 1;
    case 'F': case 'f': case 'N': case 'n': return 0;
    default: return -1;
    }
}

bool formatNumber(double value, int width, int decimals, char* out)
{
    if (!std::isfinite(value))
        return false;
    std::string text = roundedDigits(std::fabs(value), decimals);
    if (value < 0 && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    if (static_cast<int>(text.size()) > width)
        return false;
    std::memset(out, ' ', static_cast<size_t>(width));
    std::memcpy(out + width - static_cast<int>(text.size()), text.data(), text.size());
    return true;
}

Value decode(const FieldDef& field, const char* record, const CodePage& page)
{
    const char* p = record + field.offset;
    switch (field.type) {
    case 'C':
    case 'M':
        return Value(decodeText(p, field.length, page));
    case 'N':
    case 'F': {
        double v;
        if (!parseNumber(p, field.length, v))
            return {};
        if (field.decimals == 0 && std::fabs(v) < 9.2e18 && v == std::floor(v))
            return Value(static_cast<std::int64_t>(v));
        return Value(v);
    }
    case 'D': {
        QDate d;
        return parseDate(p, d) ? Value(d) : Value();
    }
    case 'L': {
        const int b = parseLogical(*p);
        return b < 0 ? Value() : Value(b == 1);
    }
    }
    return {};
}

void encode(const FieldDef& field, const Value& value, char* record, const CodePage& page, const QString& file)
{
    char* p = record + field.offset;
    switch (field.type) {
    case 'C': {
        QString text = value.isNull() ? QString() : value.toString();
        QByteArray bytes;
        const qsizetype bad = page.encode(text, bytes);
        if (bad >= 0)
            throw EngineError(QStringLiteral("field %1: the character \"%2\" cannot be stored in code page %3")
                                  .arg(field.name, text.mid(bad, 1)).arg(page.number()),
                              file);
        // A desktop database cuts text at the field width, as its edit controls do.
        const int n = std::min<int>(static_cast<int>(bytes.size()), field.length);
        std::memcpy(p, bytes.constData(), static_cast<size_t>(n));
        std::memset(p + n, ' ', static_cast<size_t>(field.length - n));
        return;
    }
    case 'N':
    case 'F': {
        if (value.isNull() || (value.isText() && value.toString().trimmed().isEmpty())) {
            std::memset(p, ' ', static_cast<size_t>(field.length));
            return;
        }
        double v = value.toDouble();
        if (value.isText()) {
            const QByteArray t = value.toString().trimmed().toLatin1();
            if (!parseNumber(t.constData(), static_cast<int>(t.size()), v))
                throw EngineError(QStringLiteral("field %1: \"%2\" is not a number").arg(field.name, value.toString()),
                                  file);
        }
        if (!formatNumber(v, field.length, field.decimals, p))
            throw EngineError(QStringLiteral("field %1: the value %2 does not fit N(%3,%4)")
                                  .arg(field.name, QString::number(v, 'g', 17))
                                  .arg(field.length)
                                  .arg(field.decimals),
                              file);
        return;
    }
    case 'D': {
        QDate d = value.toDate();
        if (value.isNull() || !d.isValid()) {
            if (!value.isNull() && !(value.isText() && value.toString().trimmed().isEmpty()))
                throw EngineError(QStringLiteral("field %1: \"%2\" is not a date").arg(field.name, value.toString()),
                                  file);
            std::memset(p, ' ', 8);
            return;
        }
        if (d.year() < 1 || d.year() > 9999)
            throw EngineError(QStringLiteral("field %1: the year of %2 cannot be stored").arg(field.name, d.toString(Qt::ISODate)), file);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year(), d.month(), d.day());
        std::memcpy(p, buf, 8);
        return;
    }
    case 'L':
        *p = value.isNull() ? '?' : (value.toBool() ? 'T' : 'F');
        return;
    case 'M':
        throw EngineError(QStringLiteral("field %1: memo fields are read-only").arg(field.name), file);
    }
}

} // namespace kyo::engine::FieldCodec
