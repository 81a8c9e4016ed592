#include "vouchers/VoucherRules.h"
#include "engine/TextCase.h"

#include "core/Translation.h"
#include "store/StoreHelpers.h"
#include "store/TableLayouts.h"

#include <cmath>

namespace kyo::vouchers
{

int accountFieldOfTag(int tag)
{
    return store::VoucherField::VOUA0D + (tag - Tag::FirstAccount);
}

double roundAmount(double amount, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // the scaled value is nudged by its own representation error so that
    // 12.345 (stored as 12.3449999...) rounds as it was typed
    const double scaled = amount * scale;
    const double nudged = scaled + std::copysign(std::abs(scaled) * 1e-12, scaled);
    return std::round(nudged) / scale;
}

QString amountProblem(double rounded)
{
    if (rounded == 0.0)
        return tr(N_("Zero amount does not make sense"));
    if (rounded < 0.0)
        return tr(N_("Negative amounts are NOT allowed"));
    return {};
}

QString amountEditFormat(int decimals)
{
    QString format = QStringLiteral("#0");
    if (decimals > 0)
        format += QStringLiteral(".0000").left(decimals + 1);
    return format;
}

QString amountDisplayFormat(int decimals)
{
    return QStringLiteral("#,##") + amountEditFormat(decimals);
}

int decimalsOf(std::optional<QChar> digit)
{
    if (!digit || !digit->isDigit())
        return 2;
    return digit->digitValue();
}

bool voucherDateValid(const QDate& date, const QDate& periodFirst, const QDate& periodLast, const QDate& today)
{
    return date.isValid() && date >= periodFirst && date <= periodLast && date <= today;
}

bool valueDateValid(const QDate& date, const QDate& startDate, const QDate& today)
{
    if (!date.isValid())
        return false;
    return (!startDate.isValid() || date >= startDate) && date <= today;
}

std::optional<QChar> requiredAccountType(int series, const QString& mainType, const QString& matchCode)
{
    if (series == 0 || mainType.isEmpty())
        return std::nullopt;
    QChar type = mainType.at(0).toUpper();
    const int position = QStringLiteral("ITE").indexOf(type);
    if (position >= 0)
        type = position < matchCode.size() ? matchCode.at(position).toUpper() : QLatin1Char('-');
    if (QStringLiteral("SITE").contains(type))
        return type;
    return std::nullopt;
}

QString accountTypeName(QChar type)
{
    switch (type.toUpper().unicode()) {
    case 'I':
        return tr(N_("income"));
    case 'T':
        return tr(N_("transfer"));
    case 'E':
        return tr(N_("expense"));
    case 'S':
        return tr(N_("system"));
    default:
        return QString(type);
    }
}

QString accountFilter(int series, const QString& mainType, const QString& matchCode, bool allowSubAccounts)
{
    QString filter = QStringLiteral("AccSer='%1'").arg(series);
    if (const auto type = requiredAccountType(series, mainType, matchCode))
        filter += QStringLiteral(" and AccTyp='%1'").arg(*type);
    if (!allowSubAccounts)
        filter += QStringLiteral(" and not AccHsb");
    return filter;
}

QString listItem(const QString& text, const QString& code)
{
    return store::PadRight(text, kPayerWidth) + QStringLiteral(" -") + code;
}

std::optional<QString> textOnLeavingList(const QString& typed, const QStringList& items)
{
    if (typed.size() == 2) {
        const QString code = engine::upperText(typed);
        for (const QString& item : items)
            if (item.mid(22, 2) == code)
                return item.left(kPayerWidth).trimmed();
    }
    if (typed.mid(20, 2) == QStringLiteral(" -")) {
        // the text saved is the list's own, whatever letter case the field shows
        for (const QString& item : items)
            if (item.compare(typed, Qt::CaseInsensitive) == 0)
                return item.left(kPayerWidth).trimmed();
        return typed.left(kPayerWidth).trimmed();
    }
    return std::nullopt;
}

QString typedDescription(const QString& text)
{
    QString cut = text.left(kDescriptionWidth);
    if (cut.size() == kMarkerPosition
        && (cut.at(kMarkerPosition - 1) == QLatin1Char('^') || cut.at(kMarkerPosition - 1) == QLatin1Char('(')))
        cut.chop(1);
    return cut;
}

QString typedPayer(const QString& text)
{
    return text.left(kPayerWidth);
}

} // namespace kyo::vouchers
