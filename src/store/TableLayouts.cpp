#include "store/TableLayouts.h"

namespace kyo::store
{

using engine::FieldDef;
using engine::FieldList;

namespace
{

FieldDef text(const char* name, int width)
{
    return FieldDef::character(QString::fromLatin1(name), width);
}
FieldDef number(const char* name, int width, int decimals)
{
    return FieldDef::numeric(QString::fromLatin1(name), width, decimals);
}
FieldDef amount(const char* name)
{
    return number(name, kAmountWidth, kAmountDecimals);
}
FieldDef balance(const char* name)
{
    return number(name, kBalanceWidth, kBalanceDecimals);
}
FieldDef smallInt(const char* name)
{
    return number(name, kSmallIntWidth, 0);
}
FieldDef date(const char* name)
{
    return FieldDef::date(QString::fromLatin1(name));
}
FieldDef logical(const char* name)
{
    return FieldDef::logical(QString::fromLatin1(name));
}

// Widths shared by several layouts.
constexpr int kVoucherNumber = 5;
constexpr int kAccountCode = 6;
constexpr int kCurrencyCode = 3;
constexpr int kPayer = 20;
constexpr int kVoucherText = 25;
constexpr int kReference = 10;
constexpr int kAccountText = 20;
// A credit account's description in the flat layout: the description after
// a leading blank, or a formatted 15-digit amount with its sign, or a line
// marker of ten characters.
constexpr int kFlatDescription = 24;
// The comment lines of the print queue: the voucher window's 52 characters,
// and room for the longer texts the import and the cancellation write in
// other languages.
constexpr int kComment = 80;

FieldList makeVoucher()
{
    return {
        text("VOUNUM", kVoucherNumber),
        date("VOUDAT"),
        text("VOUCUR", kCurrencyCode),
        amount("VOUAMT"),
        text("VOUWHO", kPayer),
        text("VOUDES", kVoucherText),
        text("VOURFD", kReference),
        text("VOURFC", kReference),
        text("VOUA0D", kAccountCode),
        text("VOUA0C", kAccountCode),
        text("VOUA1D", kAccountCode),
        text("VOUA1C", kAccountCode),
        text("VOUA2D", kAccountCode),
        text("VOUA2C", kAccountCode),
        text("VOUA3D", kAccountCode),
        text("VOUA3C", kAccountCode),
        text("VOUA4D", kAccountCode),
        text("VOUA4C", kAccountCode),
        date("VOUVAL"),
        smallInt("VOUUSR"),
    };
}

FieldList makeAccount()
{
    return {
        text("ACCSER", 1),
        text("ACCTYP", 1),
        text("ACCQCK", 1),
        text("ACCCOD", kAccountCode),
        text("ACCSUB", kAccountCode),
        smallInt("ACCLEV"),
        text("ACCDES", kAccountText),
        text("ACCCUR", kCurrencyCode),
        balance("ACCBUD"),
        balance("ACCPER"),
        balance("ACCBAL"),
        logical("ACCHSB"),
        text("TAGFLD", 1),
    };
}

FieldList makeCurrency()
{
    return { text("CURNAM", kCurrencyCode), smallInt("CURDEC"), date("CURDAT"),
        number("CURRAT", kRateWidth, kRateDecimals) };
}

FieldList makePrintQueue()
{
    return { text("VOUNUM", kVoucherNumber), text("VPRCM1", kComment), text("VPRCM2", kComment),
        text("VPRCM3", kComment) };
}

FieldList makePayer()
{
    return { text("PYRSER", 1), text("PYRCOD", 2), text("PYRDES", kAccountText) };
}

FieldList makePredefinedReport()
{
    // A definition longer than the report text continues in further rows.
    return { text("PRELET", 1), text("PREDES", 20), text("PRERPT", 200) };
}

FieldList makeImportHistory()
{
    return {
        text("IMPACT", 5),
        text("IMPLEV", 5),
        logical("IMPSUM"),
        text("IMPVS0", kVoucherNumber),
        text("IMPVS1", kVoucherNumber),
        text("IMPVT0", kVoucherNumber),
        text("IMPVT1", kVoucherNumber),
        text("IMPACC", kAccountCode),
        date("IMPDAT"),
        // a source folder: a full path
        text("IMPSRC", 200),
        // the source project's code
        text("IMPPRJ", 12),
        number("IMPSEQ", 8, 0),
        text("TAGFLD", 1),
    };
}

FieldList makeFlatVoucher()
{
    // The voucher fields keep their types and widths.
    const FieldList voucher = makeVoucher();
    auto from = [&](int index) { return voucher[static_cast<size_t>(index)]; };
    using namespace VoucherField;
    return {
        from(VOUNUM),
        from(VOUDAT),
        from(VOUCUR),
        from(VOUAMT),
        from(VOUWHO),
        from(VOUDES),
        from(VOURFC),
        from(VOUA0C),
        text("VOUB0C", kFlatDescription),
        from(VOUA1C),
        text("VOUB1C", kFlatDescription),
        from(VOUA2C),
        text("VOUB2C", kFlatDescription),
        from(VOUA3C),
        text("VOUB3C", kFlatDescription),
        from(VOUA4C),
        text("VOUB4C", kFlatDescription),
        from(VOUVAL),
        from(VOUUSR),
        from(VOUA0D),
        from(VOUA1D),
        from(VOUA2D),
        from(VOUA3D),
        from(VOUA4D),
        from(VOURFD),
    };
}

FieldList makeSummary()
{
    // ACCCOD also carries the line markers ("{*Des") and currency codes;
    // ACDES the longest section label and a description followed by a date
    // in the long date format.
    return { text("ACCCOD", kAccountCode), text("ACTYP", 1), text("ACTAG", 1), text("ACDES", 40),
        text("ACCUR", kCurrencyCode), balance("ACPER"), balance("ACBAL"), balance("ACBUD") };
}

FieldList makeCrosstab()
{
    // Each text column holds a 20-character description or a formatted
    // amount of 15 digits with separators and sign.
    constexpr int kColumn = 24;
    return { text("ACOD", kAccountCode), text("AMT0", kColumn), text("AMT1", kColumn), text("AMT2", kColumn),
        text("AMT3", kColumn), text("AMT4", kColumn), text("AMT5", kColumn), text("AMT6", kColumn),
        text("AMT7", kColumn), smallInt("SLICE") };
}

FieldList makeDictionary()
{
    return { text("FIELD_NAME", 10), text("FIELD_TYPE", 1), number("FIELD_LEN", 3, 0), number("FIELD_DEC", 3, 0),
        text("FLDSRC", 2), text("FLDLNG", 2), text("FLDTIT", 20), text("FLDCAP", 24), text("FLDDES", 40) };
}

} // namespace

const FieldList& voucherLayout()
{
    static const FieldList fields = makeVoucher();
    return fields;
}

const FieldList& accountLayout()
{
    static const FieldList fields = makeAccount();
    return fields;
}

const FieldList& currencyLayout()
{
    static const FieldList fields = makeCurrency();
    return fields;
}

const FieldList& printQueueLayout()
{
    static const FieldList fields = makePrintQueue();
    return fields;
}

const FieldList& payerLayout()
{
    static const FieldList fields = makePayer();
    return fields;
}

const FieldList& predefinedReportLayout()
{
    static const FieldList fields = makePredefinedReport();
    return fields;
}

const FieldList& importHistoryLayout()
{
    static const FieldList fields = makeImportHistory();
    return fields;
}

const FieldList& flatVoucherLayout()
{
    static const FieldList fields = makeFlatVoucher();
    return fields;
}

const FieldList& summaryLayout()
{
    static const FieldList fields = makeSummary();
    return fields;
}

const FieldList& crosstabLayout()
{
    static const FieldList fields = makeCrosstab();
    return fields;
}

const FieldList& dictionaryLayout()
{
    static const FieldList fields = makeDictionary();
    return fields;
}

const std::vector<TableTemplate>& tableTemplates()
{
    static const std::vector<TableTemplate> templates = {
        { QStringLiteral("KyoVou.dbf"), &voucherLayout(), QStringLiteral("VO") },
        { QStringLiteral("KyoAcc.dbf"), &accountLayout(), QStringLiteral("AC") },
        { QStringLiteral("KyoCur.dbf"), &currencyLayout(), {} },
        { QStringLiteral("KyoVpr.dbf"), &printQueueLayout(), {} },
        { QStringLiteral("KyoPyr.dbf"), &payerLayout(), {} },
        { QStringLiteral("KyoVob.dbf"), &voucherLayout(), QStringLiteral("VO") },
        { QStringLiteral("KyoPre.dbf"), &predefinedReportLayout(), {} },
        { QStringLiteral("KyoImp.dbf"), &importHistoryLayout(), {} },
        { QStringLiteral("KyoV1u.dbf"), &flatVoucherLayout(), QStringLiteral("V1") },
        { QStringLiteral("KyoSum.dbf"), &summaryLayout(), {} },
        { QStringLiteral("KyoTab.dbf"), &crosstabLayout(), {} },
    };
    return templates;
}

const TableTemplate* findTemplate(const QString& fileName)
{
    for (const TableTemplate& t : tableTemplates())
        if (t.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString dictionarySourceOf(const QString& fileName)
{
    const int slash = static_cast<int>(fileName.lastIndexOf(QLatin1Char('/')));
    const QString name = fileName.mid(slash + 1);
    if (name.size() < 5)
        return {};
    return name.mid(3, 2).toUpper();
}

} // namespace kyo::store
