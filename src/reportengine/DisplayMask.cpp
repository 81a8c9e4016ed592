#include "reportengine/DisplayMask.h"

#include "core/NumberFormat.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kyo::reportengine {

namespace {

bool isPictureChar(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

// Splits at ';' outside quotes.
QStringList sections(const QString& mask)
{
    QStringList out;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

struct Section {
    QString prefix;
    QString picture;
    QString suffix;
    bool hasPicture = false;
};

Section parse(const QString& text)
{
    Section s;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (s.hasPicture ? s.suffix : s.prefix) += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (isPictureChar(c) && s.suffix.isEmpty()) {
            s.picture += c;
            s.hasPicture = true;
        } else {
            (s.hasPicture ? s.suffix : s.prefix) += c;
        }
    }
    return s;
}

QString render(double magnitude, const Section& s)
{
    if (!s.hasPicture)
        return s.prefix + s.suffix;
    return s.prefix + platform::formatNumber(magnitude, s.picture) + s.suffix;
}

} // namespace

QString applyMask(double value, const QString& mask)
{
    if (mask.isEmpty())
        return platform::formatNumber(value, QString());
    const QStringList parts = sections(mask);
    const Section positive = parse(parts.at(0));
    if (value == 0 && parts.size() >= 3) {
        const Section zero = parse(parts.at(2));
        // a zero picture of '#' alone has no digit to show: "#,##0;;#"
        // prints zero as nothing
        if (zero.hasPicture && !zero.picture.contains(QLatin1Char('0')))
            return zero.prefix + zero.suffix;
        return render(0, zero);
    }
    // an empty negative section stands for the positive one with a sign
    if (value < 0 && parts.size() >= 2 && !parts.at(1).isEmpty())
        return render(-value, parse(parts.at(1)));
    if (value < 0) {
        const QString shown = render(-value, positive);
        // a negative that rounds to zero prints without a sign
        return shown == render(0, positive) ? shown : QLatin1Char('-') + shown;
    }
    return render(value, positive);
}

int maskDecimals(const QString& mask)
{
    const Section s = parse(sections(mask).at(0));
    if (!s.hasPicture)
        return -1;
    const qsizetype point = s.picture.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(s.picture.size() - point - 1);
}

QString amountText(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 15);
    QString text = platform::formatNumber(std::fabs(value), decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0"), platform::NumberSeparators::machine());
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); });
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}

std::optional<double> readAmountText(const QString& text, int* decimals)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text.at(i) == QLatin1Char('-'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i == digitsFrom)
        return std::nullopt;
    int places = 0;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        const qsizetype fractionFrom = i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
        places = int(i - fractionFrom);
        if (places == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (decimals)
        *decimals = places;
    return value;
}

QString amountMask(int decimals)
{
    return decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#,##0");
}

} // namespace kyo::reportengine
