#pragma once

#include "engine/FieldDef.h"

#include <QString>
#include <vector>

namespace kyo::store
{

// The record layouts of every table KYO keeps, each defined once here: the
// templates of the program folder, the field dictionary, the sample projects
// and every check are made from these lists.
//
// Physical widths of the numeric columns, and why:
// - amounts of vouchers, N(19,2): a sign, fifteen integer digits and the
//   cents, so every cent of a 15-digit amount survives (the double behind
//   an amount holds 15 significant digits; nothing wider is meaningful);
// - period amounts, balances and budgets of accounts and of the summary
//   rows, N(19,4): they are sums of amounts converted between currencies,
//   and four decimals keep every cent the reports show after rounding sums
//   of many conversions; thirteen integer digits remain;
// - rates, N(19,10): ten decimals, two more than the rate display shows,
//   with eight integer digits for rates of weak currencies against a strong
//   reference currency;
// - small integers (levels, decimals, user numbers, slice numbers), N(6,0):
//   any 16-bit value with its sign.
inline constexpr int kAmountWidth = 19;
inline constexpr int kAmountDecimals = 2;
inline constexpr int kBalanceWidth = 19;
inline constexpr int kBalanceDecimals = 4;
inline constexpr int kRateWidth = 19;
inline constexpr int kRateDecimals = 10;
inline constexpr int kSmallIntWidth = 6;

// Field positions of the voucher layout (KyoVou.dbf and KyoVob.dbf).
namespace VoucherField
{
enum : int {
    VOUNUM,
    VOUDAT,
    VOUCUR,
    VOUAMT,
    VOUWHO,
    VOUDES,
    VOURFD,
    VOURFC,
    VOUA0D,
    VOUA0C,
    VOUA1D,
    VOUA1C,
    VOUA2D,
    VOUA2C,
    VOUA3D,
    VOUA3C,
    VOUA4D,
    VOUA4C,
    VOUVAL,
    VOUUSR,
    Count
};
// The debit (credit) account field of a series 0 to 4.
inline constexpr int debitAccount(int series)
{
    return VOUA0D + 2 * series;
}
inline constexpr int creditAccount(int series)
{
    return VOUA0C + 2 * series;
}
} // namespace VoucherField

// Field positions of the account layout (KyoAcc.dbf).
namespace AccountField
{
enum : int {
    ACCSER,
    ACCTYP,
    ACCQCK,
    ACCCOD,
    ACCSUB,
    ACCLEV,
    ACCDES,
    ACCCUR,
    ACCBUD,
    ACCPER,
    ACCBAL,
    ACCHSB,
    TAGFLD,
    Count
};
}

namespace CurrencyField
{
enum : int { CURNAM, CURDEC, CURDAT, CURRAT, Count };
}

namespace PayerField
{
enum : int { PYRSER, PYRCOD, PYRDES, Count };
}

namespace PredefinedReportField
{
enum : int { PRELET, PREDES, PRERPT, Count };
}

namespace PrintQueueField
{
enum : int { VOUNUM, VPRCM1, VPRCM2, VPRCM3, Count };
}

// The import history: fields 0 to 10 are the settings of one run, copied
// as a block; 11 numbers the rows; 12 marks rows in scratch copies only.
namespace ImportField
{
enum : int {
    IMPACT,
    IMPLEV,
    IMPSUM,
    IMPVS0,
    IMPVS1,
    IMPVT0,
    IMPVT1,
    IMPACC,
    IMPDAT,
    IMPSRC,
    IMPPRJ,
    IMPSEQ,
    TAGFLD,
    Count
};
}

// The flat voucher layout of the voucher, book and cheque reports: the
// voucher fields rearranged, plus the descriptions of the credit accounts.
namespace FlatVoucherField
{
enum : int {
    VOUNUM,
    VOUDAT,
    VOUCUR,
    VOUAMT,
    VOUWHO,
    VOUDES,
    VOURFC,
    VOUA0C,
    VOUB0C,
    VOUA1C,
    VOUB1C,
    VOUA2C,
    VOUB2C,
    VOUA3C,
    VOUB3C,
    VOUA4C,
    VOUB4C,
    VOUVAL,
    VOUUSR,
    VOUA0D,
    VOUA1D,
    VOUA2D,
    VOUA3D,
    VOUA4D,
    VOURFD,
    Count
};
}

namespace SummaryField
{
enum : int { ACCCOD, ACTYP, ACTAG, ACDES, ACCUR, ACPER, ACBAL, ACBUD, Count };
}

namespace CrosstabField
{
enum : int { ACOD, AMT0, AMT1, AMT2, AMT3, AMT4, AMT5, AMT6, AMT7, SLICE, Count };
}

// The field dictionary: the first four columns and the seventh and eighth
// are read by position, the others by name.
namespace DictionaryField
{
enum : int { FIELD_NAME, FIELD_TYPE, FIELD_LEN, FIELD_DEC, FLDSRC, FLDLNG, FLDTIT, FLDCAP, FLDDES, Count };
}

const engine::FieldList& voucherLayout();
const engine::FieldList& accountLayout();
const engine::FieldList& currencyLayout();
const engine::FieldList& printQueueLayout();
const engine::FieldList& payerLayout();
const engine::FieldList& predefinedReportLayout();
const engine::FieldList& importHistoryLayout();
const engine::FieldList& flatVoucherLayout();
const engine::FieldList& summaryLayout();
const engine::FieldList& crosstabLayout();
const engine::FieldList& dictionaryLayout();

// One table of the program folder: its file name and layout, and the
// dictionary source that describes it (empty when none does).
struct TableTemplate {
    QString fileName;
    const engine::FieldList* fields;
    QString dictionarySource;
};

// Every template of the program folder, in the order the program folder
// lists them (the project tables first, then the report layouts).
const std::vector<TableTemplate>& tableTemplates();

// The template of that file name (letter case ignored), or nullptr.
const TableTemplate* findTemplate(const QString& fileName);

// The dictionary source of a table file name: characters 4 and 5 of the
// name, upper case ("VO" for KyoVou.dbf and KyoVob.dbf, "AC" for KyoAcc.dbf,
// "V1" for KyoV1u.dbf); empty for a name of fewer than five characters.
QString dictionarySourceOf(const QString& fileName);

} // namespace kyo::store
