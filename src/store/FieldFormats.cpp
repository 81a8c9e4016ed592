#include "store/FieldFormats.h"

namespace kyo::store
{

namespace
{

std::vector<FieldFormat> voucherFormats()
{
    return {
        { QStringLiteral("VOUNUM"), {}, {}, {}, FieldAlign::Right },
        { QStringLiteral("VOUCUR"), {}, {}, QStringLiteral(">LLL;1;_"), FieldAlign::Centre },
        { QStringLiteral("VOUAMT"), {}, QStringLiteral("#.00"), {}, FieldAlign::Default },
    };
}

std::vector<FieldFormat> browsedVoucherFormats()
{
    std::vector<FieldFormat> formats = voucherFormats();
    formats[2].displayFormat = QStringLiteral("#,##0.00");
    formats.push_back({ QStringLiteral("VOUDAT"), QStringLiteral("dd-MMM"), {}, {}, FieldAlign::Default });
    formats.push_back({ QStringLiteral("VOUVAL"), QStringLiteral("dd-MMM"), {}, {}, FieldAlign::Default });
    return formats;
}

std::vector<FieldFormat> accountFormats()
{
    return {
        { QStringLiteral("ACCTYP"), {}, {}, QStringLiteral(">L"), FieldAlign::Default },
        { QStringLiteral("ACCQCK"), {}, {}, QStringLiteral(">C"), FieldAlign::Default },
        { QStringLiteral("ACCCUR"), {}, {}, QStringLiteral(">AAA"), FieldAlign::Default },
    };
}

std::vector<FieldFormat> currencyFormats()
{
    return { { QStringLiteral("CURRAT"), QStringLiteral("#0.00000000"), QStringLiteral("0.########"), {},
        FieldAlign::Default } };
}

std::vector<FieldFormat> payerFormats()
{
    return { { QStringLiteral("PYRCOD"), {}, {}, QStringLiteral(">AA;1;_"), FieldAlign::Default } };
}

} // namespace

const std::vector<FieldFormat>& fieldFormats(const QString& tableObject)
{
    static const std::vector<FieldFormat> vouchers = voucherFormats();
    static const std::vector<FieldFormat> browsed = browsedVoucherFormats();
    static const std::vector<FieldFormat> accounts = accountFormats();
    static const std::vector<FieldFormat> currencies = currencyFormats();
    static const std::vector<FieldFormat> payers = payerFormats();
    static const std::vector<FieldFormat> none;
    if (tableObject == QLatin1String("TblVou"))
        return vouchers;
    if (tableObject == QLatin1String("TblVo1"))
        return browsed;
    if (tableObject == QLatin1String("TblAcc") || tableObject == QLatin1String("TblAc1")
        || tableObject == QLatin1String("TblAc2"))
        return accounts;
    if (tableObject == QLatin1String("TblCur"))
        return currencies;
    if (tableObject == QLatin1String("TblPyr"))
        return payers;
    return none;
}

const FieldFormat* findFieldFormat(const QString& tableObject, const QString& field)
{
    for (const FieldFormat& f : fieldFormats(tableObject))
        if (f.field.compare(field, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

} // namespace kyo::store
