#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kyo::vouchers
{

// The entry order of the voucher window's inputs: each input's tag is its
// place in the order, which is also the order of the field checks.
namespace Tag
{
inline constexpr int VoucherDate = 2;
inline constexpr int ValueDate = 3;
inline constexpr int Currency = 4;
inline constexpr int Amount = 5;
inline constexpr int Payer = 6;
inline constexpr int Description = 7;
inline constexpr int ReferenceDebit = 8;
inline constexpr int ReferenceCredit = 9;
inline constexpr int FirstAccount = 10; // debit account of series 0
inline constexpr int LastAccount = 19; // credit account of series 4
inline constexpr int LastChecked = 20; // a save checks every field up to here
inline constexpr int FirstComment = 21;
inline constexpr int CommentCount = 3;
// The lookup list beside an account edit has the edit's tag plus this.
inline constexpr int LookupOffset = 100;
} // namespace Tag

inline constexpr bool isAccountTag(int tag)
{
    return tag >= Tag::FirstAccount && tag <= Tag::LastAccount;
}
inline constexpr int seriesOfTag(int tag)
{
    return (tag - Tag::FirstAccount) / 2;
}
inline constexpr bool isDebitTag(int tag)
{
    return tag % 2 == 0;
}
// The voucher field (store::VoucherField) of an account tag.
int accountFieldOfTag(int tag);

// The widths the entry keeps texts to while they are typed.
inline constexpr int kPayerWidth = 20;
inline constexpr int kDescriptionWidth = 25;
inline constexpr int kCommentWidth = 52;
// Position (1-based) of the description's cancellation markers.
inline constexpr int kMarkerPosition = 25;

// The amount brought to the currency's decimals, halves away from zero.
double roundAmount(double amount, int decimals);
// The message an amount (already rounded) is refused with; empty when it is
// above zero.
QString amountProblem(double rounded);

// The amount formats of a currency with d decimals: the edit format "#0"
// followed by "." and d zeros (none for 0 decimals), the display format
// "#,##" followed by the edit format.
QString amountEditFormat(int decimals);
QString amountDisplayFormat(int decimals);
// The decimals digit of a currency list entry ('0' or '2'); 2 when missing.
int decimalsOf(std::optional<QChar> digit);

// The voucher date must lie in the current period and not after today.
bool voucherDateValid(const QDate& date, const QDate& periodFirst, const QDate& periodLast, const QDate& today);
// The value date (already defaulted to the voucher date) must lie between
// the project's starting date and today.
bool valueDateValid(const QDate& date, const QDate& startDate, const QDate& today);

// The user's word for an account type letter ("expense" for E).
QString accountTypeName(QChar type);

// The account filter of an account field: the accounts of its series; for
// series 1 to 4 restricted by the series' match code at the position in
// "ITE" of the main-series account type on the same side ("-" and an empty
// main type add nothing, a system main account asks for a system account);
// without allowSubAccounts, accounts with sub-accounts are left out.
QString accountFilter(int series, const QString& mainType, const QString& matchCode, bool allowSubAccounts);
// The account type the filter asks for ('S', 'I', 'T', 'E'), or nothing.
std::optional<QChar> requiredAccountType(int series, const QString& mainType, const QString& matchCode);

// An item of the payer/payee and description lists: the text padded to 20
// characters, " -" and the two-letter code.
QString listItem(const QString& text, const QString& code);
// The text a payer or description field receives on leaving it: for exactly
// two typed characters, the text of the first item whose code (characters 23
// and 24) equals them upper-cased; for a list item, its first 20 characters
// trimmed; otherwise the typed text. nullopt: leave the text as it is.
std::optional<QString> textOnLeavingList(const QString& typed, const QStringList& items);
// A description as typing keeps it: at most 25 characters, without a
// cancellation marker ("^" or "(") at position 25.
QString typedDescription(const QString& text);
QString typedPayer(const QString& text);

} // namespace kyo::vouchers
