// The voucher entry's rules that are functions of their inputs.
#include "store/StoreHelpers.h"
#include "vouchers/VoucherNumbering.h"
#include "vouchers/VoucherRules.h"

#include <gtest/gtest.h>

using namespace kyo::vouchers;

TEST(VoucherNumbering, FollowsTheLaterOfThisCopysNumberAndTheTablesLast)
{
    struct Case {
        int lastVoucherNumber;
        int lastInTable; // -1: the table and the archive hold no voucher
        const char* expected;
    };
    const Case cases[] = {
        {41, -1, "00042"},
        {41, 41, "00042"},
        {99999, -1, "00000"},
        {99999, 99999, "00000"},
        {41, 57, "00058"},     // another copy saved 42 to 57 meanwhile
        {60, 57, "00061"},     // this copy is ahead of a table it has not re-read
        {99999, 0, "00001"},   // 00000 follows 99999 on the circle
        {3, 99998, "00004"},   // and 00003 is later than 99998
        {0, -1, "00001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voucherNumberText(numberAtSave(c.lastVoucherNumber, c.lastInTable)), QString::fromLatin1(c.expected))
            << c.lastVoucherNumber << " / " << c.lastInTable;
    EXPECT_EQ(kyo::store::NextVoucherNumber(41), QStringLiteral("00042"));
    EXPECT_EQ(kyo::store::NextVoucherNumber(99999), QStringLiteral("00000"));
}

TEST(VoucherAmounts, AreRoundedToTheCurrencysDecimalsAndMustBePositive)
{
    struct Case {
        double typed;
        int decimals;
        double stored;
        const char* message;
    };
    const Case cases[] = {
        {12.347, 2, 12.35, ""},
        {12.345, 2, 12.35, ""},
        {12.5, 0, 13, ""},
        {1234.4, 0, 1234, ""},
        {0, 2, 0, "Zero amount does not make sense"},
        {0.001, 2, 0, "Zero amount does not make sense"},
        {0.4, 0, 0, "Zero amount does not make sense"},
        {-5, 2, -5, "Negative amounts are NOT allowed"},
    };
    for (const Case& c : cases) {
        const double rounded = roundAmount(c.typed, c.decimals);
        EXPECT_DOUBLE_EQ(rounded, c.stored) << c.typed;
        EXPECT_EQ(amountProblem(rounded), QString::fromLatin1(c.message)) << c.typed;
    }
}

TEST(VoucherAmounts, FormatsFollowTheDecimals)
{
    EXPECT_EQ(amountEditFormat(0), QStringLiteral("#0"));
    EXPECT_EQ(amountEditFormat(2), QStringLiteral("#0.00"));
    EXPECT_EQ(amountDisplayFormat(2), QStringLiteral("#,###0.00"));
    EXPECT_EQ(decimalsOf(QLatin1Char('0')), 0);
    EXPECT_EQ(decimalsOf(std::nullopt), 2);
}

TEST(VoucherDates, MustLieInThePeriodAndNotAfterToday)
{
    const QDate first(2025, 1, 1), last(2025, 3, 31), start(2024, 1, 1);
    struct Case {
        QDate date;
        QDate today;
        bool voucherDate;
        bool valueDate;
    };
    const Case cases[] = {
        {QDate(2025, 2, 1), QDate(2026, 1, 1), true, true},
        {QDate(2024, 12, 31), QDate(2026, 1, 1), false, true},   // before the period
        {QDate(2025, 4, 1), QDate(2026, 1, 1), false, true},     // after the period
        {QDate(2025, 2, 10), QDate(2025, 2, 9), false, false},   // after today
        {QDate(2023, 12, 31), QDate(2026, 1, 1), false, false},  // before the start
        {QDate(), QDate(2026, 1, 1), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voucherDateValid(c.date, first, last, c.today), c.voucherDate) << c.date.toString().toStdString();
        EXPECT_EQ(valueDateValid(c.date, start, c.today), c.valueDate) << c.date.toString().toStdString();
    }
}

TEST(AccountFilter, FollowsTheMatchCodeOfTheMainAccountsType)
{
    struct Case {
        int series;
        const char* mainType;
        const char* matchCode;
        bool allowSub;
        const char* filter;
    };
    const Case cases[] = {
        {0, "E", "ITE", false, "AccSer='0' and not AccHsb"},
        {1, "E", "ITE", false, "AccSer='1' and AccTyp='E' and not AccHsb"},
        {1, "I", "ITE", true, "AccSer='1' and AccTyp='I'"},
        {1, "T", "I-E", true, "AccSer='1'"},             // "-": any type
        {2, "T", "-S-", true, "AccSer='2' and AccTyp='S'"}, // "S": only the system account
        {2, "", "ITE", true, "AccSer='2'"},              // no main account yet
        {3, "S", "---", true, "AccSer='3' and AccTyp='S'"}, // a system main account asks for one
        {4, "E", "IT", true, "AccSer='4'"},              // a short match code adds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(accountFilter(c.series, QString::fromLatin1(c.mainType), QString::fromLatin1(c.matchCode), c.allowSub),
            QString::fromLatin1(c.filter));
}

TEST(PayerAndDescriptionLists, TwoLettersPickTheItemAndAnItemGivesItsText)
{
    const QStringList items {listItem(QStringLiteral("Office rent"), QStringLiteral("OR")),
        listItem(QStringLiteral("Travel costs"), QStringLiteral("TC"))};
    EXPECT_EQ(items[0], QStringLiteral("Office rent          -OR"));
    EXPECT_EQ(textOnLeavingList(QStringLiteral("tc"), items), QStringLiteral("Travel costs"));
    EXPECT_EQ(textOnLeavingList(items[0], items), QStringLiteral("Office rent"));
    EXPECT_EQ(textOnLeavingList(QStringLiteral("xy"), items), std::nullopt);
    EXPECT_EQ(textOnLeavingList(QStringLiteral("Free text"), items), std::nullopt);
    EXPECT_EQ(typedDescription(QStringLiteral("123456789012345678901234^")), QStringLiteral("123456789012345678901234"));
    EXPECT_EQ(typedDescription(QStringLiteral("123456789012345678901234(x")), QStringLiteral("123456789012345678901234"));
    EXPECT_EQ(typedDescription(QStringLiteral("123456789012345678901234Z")), QStringLiteral("123456789012345678901234Z"));
    EXPECT_EQ(typedPayer(QString(30, QLatin1Char('a'))).size(), 20);
}
