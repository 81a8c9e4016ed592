#include "core/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace kyo::platform
{

namespace
{

struct Picture {
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

Picture parsePicture(const QString& picture)
{
    Picture p;
    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? picture : picture.left(point);
    const QString fractionPart = point < 0 ? QString() : picture.mid(point + 1);
    for (QChar c : integerPart) {
        if (c == QLatin1Char('0'))
            ++p.minIntegerDigits;
        else if (c == QLatin1Char(','))
            p.grouping = true;
    }
    for (QChar c : fractionPart) {
        if (c == QLatin1Char('0')) {
            ++p.maxDecimals;
            p.minDecimals = p.maxDecimals;
        } else if (c == QLatin1Char('#'))
            ++p.maxDecimals;
    }
    return p;
}

// The digits of |value| rounded half away from zero to the given decimals,
// taken from the 15 significant digits a double holds, so 1.005 rounds to
// 1.01 as it reads rather than to 1.00 as it is stored.
void roundedDigits(double value, int decimals, QString& integerDigits, QString& fractionDigits)
{
    const QString scientific = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±x
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    QString mantissa = scientific.left(e);
    mantissa.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(e + 1).toInt();
    // digits[k] has the weight 10^(exponent - k)
    const int lastKept = exponent + decimals; // index of the last digit kept
    QByteArray digits = mantissa.toLatin1();
    if (lastKept < 0) {
        // every digit lies beyond the decimals kept; rounding leaves one unit
        // of the last decimal or nothing
        const QChar unit = lastKept == -1 && digits[0] >= '5' ? QLatin1Char('1') : QLatin1Char('0');
        if (decimals == 0) {
            integerDigits = QString(unit);
            fractionDigits.clear();
        } else {
            integerDigits = QStringLiteral("0");
            fractionDigits = QString(decimals - 1, QLatin1Char('0')) + unit;
        }
        return;
    }
    bool carry = false;
    if (lastKept + 1 < digits.size()) {
        carry = digits[lastKept + 1] >= '5';
        digits.truncate(lastKept + 1);
    }
    while (digits.size() < lastKept + 1)
        digits.append('0');
    for (qsizetype k = digits.size() - 1; carry && k >= 0; --k) {
        if (digits[k] == '9') {
            digits[k] = '0';
        } else {
            ++digits[k];
            carry = false;
        }
    }
    int integerCount = exponent + 1; // digits before the point
    if (carry) {
        digits.prepend('1');
        ++integerCount;
    }
    if (integerCount <= 0) {
        integerDigits = QStringLiteral("0");
        fractionDigits = QString(-integerCount, QLatin1Char('0')) + QString::fromLatin1(digits);
    } else {
        integerDigits = QString::fromLatin1(digits.left(integerCount));
        fractionDigits = QString::fromLatin1(digits.mid(integerCount));
    }
    fractionDigits = fractionDigits.left(decimals);
    while (fractionDigits.size() < decimals)
        fractionDigits.append(QLatin1Char('0'));
}

} // namespace

QString formatNumber(double value, const QString& picture)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (picture.isEmpty())
        return QString::number(value, 'g', 15);
    const Picture p = parsePicture(picture);
    QString integerDigits;
    QString fractionDigits;
    roundedDigits(value, p.maxDecimals, integerDigits, fractionDigits);
    while (fractionDigits.size() > p.minDecimals && fractionDigits.endsWith(QLatin1Char('0')))
        fractionDigits.chop(1);
    while (integerDigits.size() > 1 && integerDigits.startsWith(QLatin1Char('0')))
        integerDigits.remove(0, 1);
    if (integerDigits == QLatin1String("0") && p.minIntegerDigits == 0)
        integerDigits.clear();
    while (integerDigits.size() < p.minIntegerDigits)
        integerDigits.prepend(QLatin1Char('0'));
    if (p.grouping) {
        for (qsizetype k = integerDigits.size() - 3; k > 0; k -= 3)
            integerDigits.insert(k, QLatin1Char(','));
    }
    QString text = integerDigits;
    if (!fractionDigits.isEmpty())
        text += QLatin1Char('.') + fractionDigits;
    if (text.isEmpty())
        text = QStringLiteral("0");
    const bool zero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

std::optional<double> parseNumber(const QString& input)
{
    QString text = input.trimmed();
    text.remove(QLatin1Char(' '));
    if (text.isEmpty())
        return std::nullopt;
    QString sign;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        sign = text.left(1);
        text.remove(0, 1);
    }
    const qsizetype dots = text.count(QLatin1Char('.'));
    const qsizetype commas = text.count(QLatin1Char(','));
    QChar point;
    if (dots && commas)
        point = text.lastIndexOf(QLatin1Char('.')) > text.lastIndexOf(QLatin1Char(',')) ? QLatin1Char('.')
                                                                                        : QLatin1Char(',');
    else if (dots == 1)
        point = QLatin1Char('.');
    else if (commas == 1)
        point = QLatin1Char(',');
    // the other mark, or a mark written more than once, groups thousands
    QString plain;
    for (QChar c : text) {
        if (c == point)
            plain += QLatin1Char('.');
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            continue;
        else if (c.isDigit() && c.unicode() < 128)
            plain += c;
        else
            return std::nullopt;
    }
    if (plain.isEmpty() || plain == QLatin1String("."))
        return std::nullopt;
    bool ok = false;
    const double value = QString(sign + plain).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kyo::platform
