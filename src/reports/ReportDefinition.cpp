#include "reports/ReportDefinition.h"

#include "core/DateFormats.h"

namespace kyo::reports {

QChar ReportDefinition::at(int position) const
{
    if (position < 1 || position > text_.size())
        return QLatin1Char(' ');
    return text_.at(position - 1);
}

void ReportDefinition::setAt(int position, QChar c)
{
    if (position < 1)
        return;
    if (text_.size() < position)
        text_ = text_.leftJustified(position, QLatin1Char(' '));
    text_[position - 1] = c;
}

void ReportDefinition::setText(int position, const QString& part)
{
    if (position < 1)
        return;
    const int end = position - 1 + int(part.size());
    if (text_.size() < end)
        text_ = text_.leftJustified(end, QLatin1Char(' '));
    text_.replace(position - 1, part.size(), part);
}

QString ReportDefinition::mid(int position, int count) const
{
    if (position < 1 || position > text_.size())
        return {};
    return text_.mid(position - 1, count);
}

int ReportDefinition::seriesAt(int position) const
{
    const QChar c = at(position);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('4')) ? c.unicode() - u'0' : 0;
}

int ReportDefinition::typeMask() const
{
    int mask = 0;
    if (at(5) == QLatin1Char('1'))
        mask |= 1;
    if (at(6) == QLatin1Char('1'))
        mask |= 2;
    if (at(7) == QLatin1Char('1'))
        mask |= 4;
    return mask;
}

bool ReportDefinition::includesType(QChar accountType) const
{
    switch (accountType.toUpper().unicode()) {
    case u'I':
        return typeMask() & 1;
    case u'T':
        return typeMask() & 2;
    case u'E':
        return typeMask() & 4;
    default:
        return false;
    }
}

int ReportDefinition::levelAt(int position) const
{
    const QChar c = at(position);
    return c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0' : 9;
}

QDate ReportDefinition::readDate(const QString& text, const QDate& today)
{
    return app::ParseDayMonthYear(text, today);
}

QDate ReportDefinition::from(const QDate& today) const
{
    return readDate(mid(15, 8), today);
}

QDate ReportDefinition::until(const QDate& today) const
{
    return readDate(mid(23, 8), today);
}

QString ReportDefinition::formatDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd-MM-yy"));
}

void ReportDefinition::setPeriod(QChar dateKind, const QDate& from, const QDate& until)
{
    setAt(14, dateKind);
    setText(15, formatDate(from));
    setText(23, formatDate(until));
}

QString ReportDefinition::verticalText() const
{
    const QString sides = sidesText();
    const qsizetype cut = sides.indexOf(QLatin1String(kSideSeparator));
    return cut < 0 ? sides : sides.left(cut);
}

QString ReportDefinition::horizontalText() const
{
    const QString sides = sidesText();
    const qsizetype cut = sides.indexOf(QLatin1String(kSideSeparator));
    return cut < 0 ? QString() : sides.mid(cut + 4);
}

bool ReportDefinition::hasHorizontalText() const
{
    return sidesText().contains(QLatin1String(kSideSeparator));
}

} // namespace kyo::reports
