#include "tools/CsvFormat.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kyo::tools::CsvFormat
{

QString number(double v)
{
    if (v == 0.0)
        return QStringLiteral("0"); // also for -0, which a reader would take for 0 anyway
    std::array<char, 64> buf {};
    char* const first = buf.data();
    char* const last = buf.data() + buf.size();
    // Amounts read better as 100000 than as 1e+05; only very large or very
    // small numbers take the exponent form.
    const double magnitude = std::fabs(v);
    const auto result = magnitude >= 1e-6 && magnitude < 1e16 ? std::to_chars(first, last, v, std::chars_format::fixed)
                                                              : std::to_chars(first, last, v);
    return QString::fromLatin1(first, static_cast<qsizetype>(result.ptr - first));
}

QString value(const engine::Value& v, char type)
{
    if (v.isNull())
        return {};
    if (v.isBool())
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    if (type == 'L' && v.isNumber())
        return v.toDouble() != 0.0 ? QStringLiteral("T") : QStringLiteral("F");
    if (v.isInt())
        return QString::number(v.toInt());
    if (v.isFloat())
        return number(v.toDouble());
    if (v.isDate())
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QString quoted(const QString& field)
{
    const bool needsQuotes = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))
        || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needsQuotes)
        return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString line(const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out.append(quoted(f));
    return out.join(QLatin1Char(','));
}

QString row(const std::vector<engine::Value>& values, const engine::FieldList& columns)
{
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        fields.append(value(values[i], i < columns.size() ? columns[i].type : 'C'));
    return line(fields);
}

QString header(const engine::FieldList& columns)
{
    QStringList names;
    for (const engine::FieldDef& c : columns)
        names.append(c.name);
    return line(names);
}

} // namespace kyo::tools::CsvFormat
