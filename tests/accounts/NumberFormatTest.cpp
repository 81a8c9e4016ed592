#include "core/NumberFormat.h"
#include "accounts/BudgetTotals.h"
#include "accounts/MatchCode.h"

#include <gtest/gtest.h>

using namespace kyo;

TEST(NumberFormat, Pictures)
{
    struct Case {
        double value;
        const char* picture;
        const char* text;
    };
    const Case cases[] = {
        { 1234.5, "#,##0.00", "1,234.50" },
        { 1234567.891, "#,##0.00", "1,234,567.89" },
        { -1234.5, "#,##0.00", "-1,234.50" },
        { 0.0, "#,##0.00", "0.00" },
        { 999.995, "#,##0.00", "1,000.00" },
        { 1.005, "#0.00", "1.01" }, // half away from zero, as the number reads
        { -1.005, "#0.00", "-1.01" },
        { -0.001, "#0.00", "0.00" }, // no negative zero
        { 0.5, "#.00", ".50" },
        { 12.0, "0.########", "12" },
        { 0.12345678, "0.########", "0.12345678" },
        { 1.5, "#0.00000000", "1.50000000" },
        { 0.004, "0", "0" },
        { 0.6, "0", "1" },
        { 0.0006, "0.000", "0.001" },
        { 100.0, "", "100" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::formatNumber(c.value, QString::fromLatin1(c.picture)), QString::fromLatin1(c.text))
            << c.value << " as " << c.picture;
}

TEST(NumberFormat, TypedNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        { "12.50", 12.5 },
        { "12,50", 12.5 },
        { " -3 ", -3.0 },
        { "1,234.50", 1234.5 },
        { "1.234,50", 1234.5 },
        { "1,234,567", 1234567.0 },
        { "+7", 7.0 },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "1e5", std::nullopt },
        { ".", std::nullopt },
        { "--1", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::parseNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(BudgetTotals, LinesPerCurrencyWithATotal)
{
    accounts::BudgetTotals totals;
    totals.reset(QStringLiteral("EUR2USD2JPY0"));
    totals.add(QStringLiteral("I"), QStringLiteral("EUR"), 100.0);
    totals.add(QStringLiteral("E"), QStringLiteral("EUR"), 40.0);
    totals.add(QStringLiteral("T"), QStringLiteral("USD"), 70.0); // no total for transfers
    totals.add(QStringLiteral("I"), QStringLiteral("CHF"), 70.0); // not a project currency
    totals.add(QStringLiteral("E"), QStringLiteral("JPY"), 0.1);
    totals.add(QStringLiteral("E"), QStringLiteral("JPY"), 0.2);
    totals.add(QStringLiteral("E"), QStringLiteral("JPY"), -0.3); // back to nothing
    EXPECT_EQ(totals.lines(), QStringList { QStringLiteral("100.00;EUR;40.00") });
    const accounts::BudgetLineParts parts = accounts::splitBudgetLine(totals.lines().value(0));
    EXPECT_EQ(parts.income, QStringLiteral("100.00"));
    EXPECT_EQ(parts.currency, QStringLiteral("EUR"));
    EXPECT_EQ(parts.expense, QStringLiteral("40.00"));
    EXPECT_EQ(accounts::BudgetLineLayout::listHeight(1), 20);
    EXPECT_EQ(accounts::BudgetLineLayout::listHeight(9), 100);
}

TEST(MatchCode, ChoicesAndLists)
{
    using namespace accounts::MatchCode;
    EXPECT_EQ(choiceOf(QStringLiteral("ITE")), FullAccounts);
    EXPECT_EQ(choiceOf(QStringLiteral("---")), OpenSystem);
    EXPECT_EQ(choiceOf(QStringLiteral("SSE")), PartialSystem);
    EXPECT_EQ(sanitized(QStringLiteral("-ES")), QStringLiteral("-ES"));
    EXPECT_EQ(sanitized(QStringLiteral("-EX")), QStringLiteral("SSE"));
    EXPECT_EQ(sanitized(QStringLiteral("ite")), QStringLiteral("SSE"));
    EXPECT_EQ(fromListIndexes({ 0, 3, 4 }), QStringLiteral("-ES"));
    EXPECT_EQ(listIndexOf(QLatin1Char('T')), 2);
}
