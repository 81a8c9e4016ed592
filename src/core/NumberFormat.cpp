#include "core/NumberFormat.h"

#include <QStringList>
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

NumberSeparators& current()
{
    static NumberSeparators separators;
    return separators;
}

} // namespace

NumberSeparators NumberSeparators::forLanguage(const QString& code)
{
    const QString language = code.left(2).toLower();
    if (language == QLatin1String("de"))
        return { QLatin1Char('.'), QLatin1Char(',') };
    return machine();
}

NumberSeparators numberSeparators()
{
    return current();
}

void setNumberSeparators(NumberSeparators separators)
{
    current() = separators;
}

QString formatNumber(double value, const QString& picture)
{
    return formatNumber(value, picture, current());
}

QString formatNumber(double value, const QString& picture, NumberSeparators separators)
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
            integerDigits.insert(k, separators.group);
    }
    QString text = integerDigits;
    if (!fractionDigits.isEmpty())
        text += separators.decimal + fractionDigits;
    if (text.isEmpty())
        text = QStringLiteral("0");
    const bool zero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

std::optional<double> parseNumber(const QString& input)
{
    return parseNumber(input, current());
}

namespace
{

// Whether every mark in text stands before a group of three digits and the
// first group has one to three.
bool groupsOfThree(const QString& text, QChar mark)
{
    const QStringList groups = text.split(mark);
    if (groups.size() < 2 || groups.first().isEmpty() || groups.first().size() > 3)
        return false;
    for (qsizetype k = 1; k < groups.size(); ++k)
        if (groups.at(k).size() != 3)
            return false;
    return true;
}

} // namespace

std::optional<double> parseNumber(const QString& input, NumberSeparators separators)
{
    QString text = input.trimmed();
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00a0));
    if (text.isEmpty())
        return std::nullopt;
    QString sign;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        sign = text.left(1);
        text.remove(0, 1);
    }
    const QChar group = separators.group;
    const QChar decimal = separators.decimal;
    const auto isMark = [&](QChar c) { return c == group || c == decimal || c == QLatin1Char('.') || c == QLatin1Char(','); };
    // the marks in use: the program's two, or '.' and ',' typed the other way
    qsizetype lastMark = -1;
    int kinds = 0;
    QChar seen;
    for (qsizetype k = 0; k < text.size(); ++k)
        if (isMark(text.at(k))) {
            if (seen.isNull() || text.at(k) != seen)
                ++kinds;
            seen = text.at(k);
            lastMark = k;
        }
    QChar point;
    if (lastMark >= 0) {
        const QChar last = text.at(lastMark);
        const qsizetype count = text.count(last);
        if (kinds > 1)
            point = last; // "1.234,50": the last mark is the point
        else if (last == group && groupsOfThree(text, group))
            point = QChar(); // "124,712": grouped thousands
        else if (count == 1)
            point = last; // "1,5", "0.5"
    }
    // the other marks group thousands
    QString plain;
    for (QChar c : text) {
        if (!point.isNull() && c == point)
            plain += QLatin1Char('.');
        else if (isMark(c))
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
