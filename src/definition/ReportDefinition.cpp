#include "definition/ReportDefinition.h"

#include "core/DateFormats.h"

#include <algorithm>

namespace kyo::definition {

namespace {

// The fixed part's positions, 1-based.
constexpr int kCurrency = 10;
constexpr int kFrom = 15;
constexpr int kUntil = 23;
constexpr int kSaved = 31;
constexpr int kSidesStart = 32;

QChar charAt(const QString& text, int position)
{
    return position >= 1 && position <= text.size() ? text.at(position - 1) : QLatin1Char(' ');
}

QString piece(const QString& text, int position, int count)
{
    return position >= 1 && position <= text.size() ? text.mid(position - 1, count) : QString();
}

} // namespace

StoredDate::StoredDate(const QDate& date) : text_(date.toString(QStringLiteral("dd-MM-yy"))) {}

StoredDate StoredDate::fromStored(const QString& text)
{
    StoredDate d;
    d.text_ = text.left(8);
    return d;
}

QDate StoredDate::read(const QDate& today) const
{
    return app::ParseDayMonthYear(text_, today);
}

Period Period::of(QChar kind, const QDate& from, const QDate& until)
{
    return { kind, StoredDate(from), StoredDate(until) };
}

ReportDefinition ReportDefinition::fromStored(const QString& text)
{
    ReportDefinition d;
    d.fixedLength_ = int(std::min<qsizetype>(text.size(), kSaved));
    d.family = charAt(text, 1);
    d.option = charAt(text, 2);
    d.vertical = charAt(text, 3);
    d.horizontal = charAt(text, 4);
    d.income = charAt(text, 5);
    d.transfer = charAt(text, 6);
    d.expense = charAt(text, 7);
    d.verticalLevel = charAt(text, 8);
    d.horizontalLevel = charAt(text, 9);
    d.currency = piece(text, kCurrency, 3);
    d.currencyMode = charAt(text, 13);
    d.period.kind = charAt(text, 14);
    d.period.from = StoredDate::fromStored(piece(text, kFrom, 8));
    d.period.until = StoredDate::fromStored(piece(text, kUntil, 8));
    d.savedUnder = charAt(text, kSaved);
    d.sides.reset();
    if (text.size() >= kSidesStart) {
        Sides s;
        s.lead = text.at(kSidesStart - 1);
        const QString rest = text.mid(kSidesStart);
        const qsizetype cut = rest.indexOf(QLatin1String(Sides::kSeparator));
        s.separated = cut >= 0;
        s.vertical = cut < 0 ? rest : rest.left(cut);
        s.horizontal = cut < 0 ? QString() : rest.mid(cut + 4);
        d.sides = s;
    }
    return d;
}

QString ReportDefinition::stored() const
{
    const QChar blank = QLatin1Char(' ');
    QString fixed;
    fixed.reserve(kSaved);
    fixed += family;
    fixed += option;
    fixed += vertical;
    fixed += horizontal;
    fixed += income;
    fixed += transfer;
    fixed += expense;
    fixed += verticalLevel;
    fixed += horizontalLevel;
    fixed += currency.leftJustified(3, blank, true);
    fixed += currencyMode;
    fixed += period.kind;
    fixed += period.from.stored().leftJustified(8, blank, true);
    fixed += period.until.stored().leftJustified(8, blank, true);
    fixed += savedUnder;
    if (sides) {
        QString text = fixed + sides->lead + sides->vertical;
        if (sides->separated || !sides->horizontal.isEmpty())
            text += QLatin1String(Sides::kSeparator) + sides->horizontal;
        return text;
    }
    int length = fixedLength_;
    for (int p = kSaved; p > length; --p)
        if (fixed.at(p - 1) != blank) {
            length = p;
            break;
        }
    return fixed.left(length);
}

void ReportDefinition::setSeries(int verticalSeries, int horizontalSeries)
{
    vertical = digit(std::clamp(verticalSeries, 0, 4));
    horizontal = digit(std::clamp(horizontalSeries, 0, 4));
}

int ReportDefinition::typeMask() const
{
    return (isOn(income) ? 1 : 0) | (isOn(transfer) ? 2 : 0) | (isOn(expense) ? 4 : 0);
}

bool ReportDefinition::includesType(QChar accountType) const
{
    switch (accountType.toUpper().unicode()) {
    case u'I':
        return isOn(income);
    case u'T':
        return isOn(transfer);
    case u'E':
        return isOn(expense);
    default:
        return false;
    }
}

void ReportDefinition::setTypes(bool withIncome, bool withTransfer, bool withExpense)
{
    income = flag(withIncome);
    transfer = flag(withTransfer);
    expense = flag(withExpense);
}

int ReportDefinition::sortField(int side) const
{
    const char16_t c = (side == 0 ? vertical : horizontal).unicode();
    return c >= u'A' && c <= u'Y' ? c - u'A' : -1;
}

int ReportDefinition::bookVariant() const
{
    return horizontalLevel == QLatin1Char('1') ? 1 : horizontalLevel == QLatin1Char('2') ? 2 : 0;
}

QString ReportDefinition::sidesText() const
{
    if (!sides)
        return {};
    const bool separated = sides->separated || !sides->horizontal.isEmpty();
    return separated ? sides->vertical + QLatin1String(Sides::kSeparator) + sides->horizontal : sides->vertical;
}

void ReportDefinition::setSides(const QString& verticalText, const QString& horizontalText, bool separated)
{
    Sides s;
    if (sides)
        s.lead = sides->lead;
    s.vertical = verticalText;
    s.horizontal = horizontalText;
    s.separated = separated || !horizontalText.isEmpty();
    sides = s;
}

ReportDefinition ReportDefinition::balanceRun(const QDate& from, const QDate& until) const
{
    ReportDefinition run = *this;
    run.family = QLatin1Char('Z');
    run.currencyMode = QLatin1Char('A');
    run.period.from = StoredDate(from);
    run.period.until = StoredDate(until);
    if (run.sides)
        run.sides = Sides { run.sides->lead, {}, false, {} };
    return run;
}

bool ReportDefinition::applyReportCommand(int tag)
{
    static const QString families = QStringLiteral("VBSALOECQP");
    if (tag <= 0)
        return false;
    QChar variant;
    if (tag >= 200) {
        if (tag - 200 > 9)
            return false;
        variant = digit(tag - 200);
        tag = 2;
    }
    if (tag > families.size())
        return false;
    if (!variant.isNull())
        horizontalLevel = variant;
    const QChar wanted = families.at(tag - 1);
    if (family != wanted) {
        family = wanted;
        sides.reset();
    }
    savedUnder = QLatin1Char(' ');
    fixedLength_ = kSaved;
    return true;
}

int ReportDefinition::seriesOf(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('4') ? c.unicode() - u'0' : 0;
}

int ReportDefinition::depthOf(QChar c)
{
    return c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0' : 9;
}

} // namespace kyo::definition
