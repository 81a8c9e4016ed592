#include "Value.h"

#include <cmath>

namespace kyo::engine {

QString Value::toString() const
{
    if (auto* s = std::get_if<QString>(&v_))
        return *s;
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return QString::number(*i);
    if (auto* d = std::get_if<double>(&v_))
        return QString::number(*d, 'g', 15);
    if (auto* date = std::get_if<QDate>(&v_))
        return date->toString(Qt::ISODate);
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? QStringLiteral("T") : QStringLiteral("F");
    return {};
}

std::int64_t Value::toInt() const
{
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return *i;
    if (auto* d = std::get_if<double>(&v_))
        return std::isfinite(*d) ? static_cast<std::int64_t>(std::llround(*d)) : 0;
    if (auto* s = std::get_if<QString>(&v_))
        return s->trimmed().toLongLong();
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    return 0;
}

double Value::toDouble() const
{
    if (auto* d = std::get_if<double>(&v_))
        return *d;
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return static_cast<double>(*i);
    if (auto* s = std::get_if<QString>(&v_))
        return s->trimmed().toDouble();
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? 1.0 : 0.0;
    return 0.0;
}

QDate Value::toDate() const
{
    if (auto* date = std::get_if<QDate>(&v_))
        return *date;
    if (auto* s = std::get_if<QString>(&v_))
        return QDate::fromString(s->trimmed(), Qt::ISODate);
    return {};
}

bool Value::toBool() const
{
    if (auto* b = std::get_if<bool>(&v_))
        return *b;
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return *i != 0;
    if (auto* d = std::get_if<double>(&v_))
        return *d != 0.0;
    if (auto* s = std::get_if<QString>(&v_)) {
        const QString t = s->trimmed().toUpper();
        return t == QLatin1String("T") || t == QLatin1String("Y") || t == QLatin1String("TRUE");
    }
    return false;
}

} // namespace kyo::engine
