#include "reportengine/DisplayMask.h"
#include "reportengine/Expression.h"

#include <gtest/gtest.h>

using namespace kyo::reportengine;
using kyo::engine::Value;

namespace {

TEST(DisplayMask, SectionsForPositiveNegativeAndZero)
{
    struct Case {
        double value;
        const char* mask;
        const char* shown;
    };
    const Case cases[] = {
        { 1234.5, "#,##0.00", "1,234.50" },
        { -1234.5, "#,##0.00", "-1,234.50" },
        { -1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)" },
        { 0, "#,##0.00;(#,##0.00);''", "" },
        { 0, "#,##0.00;-#,##0.00;'nil'", "nil" },
        { -0.001, "#,##0.00", "0.00" }, // rounds to zero: no sign
        { 7, "'EUR '#,##0", "EUR 7" },
        { 2.5, "", "2.5" },
        { 0, "#,##0.00;;#", "" },
        { -1234.5, "#,##0.00;;#", "-1,234.50" },
        { 12.4, "#0;;#", "12" },
        { 0, "#0;;#", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(applyMask(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.shown)) << c.mask << " " << c.value;
    EXPECT_EQ(maskDecimals(QStringLiteral("#,##0.00;(#,##0.000)")), 2);
    EXPECT_EQ(maskDecimals(QStringLiteral("''")), -1);
}

TEST(Expression, EvaluatesOverFieldsAndPage)
{
    ExpressionContext ctx;
    ctx.pageNumber = 2;
    ctx.pageCount = 5;
    ctx.field = [](const QString& name) -> std::optional<Value> {
        if (name.compare(QLatin1String("VOUAMT"), Qt::CaseInsensitive) == 0)
            return Value(-12.5);
        if (name.compare(QLatin1String("VOUCUR"), Qt::CaseInsensitive) == 0)
            return Value(QStringLiteral("EUR  "));
        return std::nullopt;
    };
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        { "'Page ' + PageNumber + ' / 5'", "Page 2 / 5" },
        { "'' + PageNumber + ' of ' + PageCount", "2 of 5" },
        { "1 + 2 * 3 - 4 / 2", "5" },
        { "-(1 + 2)", "-3" },
        { "if(VOUAMT < 0, 'debit', 'credit')", "debit" },
        { "if(VouCur = 'EUR', 1, 2)", "1" }, // trailing blanks do not count
        { "FormatNumeric('#,##0.00;(#,##0.00)', VOUAMT * 100)", "(1,250.00)" },
        { "Trim(VOUCUR) + '/' + Upper('x')", "EUR/X" },
        { "not (1 > 2) and (2 >= 2 or False)", "True" },
        { "'it''s'", "it's" },
        { "10 / 0", "0" },
        { "Unknown + 1", "1" }, // a name that is no field is null
    };
    for (const Case& c : cases) {
        const Expression e = Expression::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(e.isValid()) << c.text << ": " << e.error().toStdString();
        EXPECT_EQ(valueText(e.evaluate(ctx)), QString::fromUtf8(c.result)) << c.text;
    }
    EXPECT_TRUE(Expression::parse(QStringLiteral("'Page ' + PageNumber")).usesPage());
    EXPECT_FALSE(Expression::parse(QStringLiteral("VOUAMT * 2")).usesPage());
}

TEST(Expression, RefusesMalformedText)
{
    for (const char* text : { "1 +", "'open", "if(1, 2)", "Nope(1)", "(1 + 2", "1 2", "#" }) {
        const Expression e = Expression::parse(QString::fromUtf8(text));
        EXPECT_FALSE(e.isValid()) << text;
        EXPECT_TRUE(e.evaluate({}).isNull()) << text;
    }
    // nesting or chains no layout needs are refused, not followed until the
    // stack is exhausted; what a layout writes still parses
    const struct {
        QString text;
        bool valid;
    } sizes[] = {
        { QString(100000, QLatin1Char('(')) + QStringLiteral("1"), false },
        { QString(50000, QLatin1Char('-')) + QStringLiteral("1"), false },
        { QStringLiteral("not ").repeated(5000) + QStringLiteral("True"), false },
        { QStringLiteral("1").append(QStringLiteral("+1").repeated(5000)), false },
        { QString(40, QLatin1Char('(')) + QStringLiteral("1") + QString(40, QLatin1Char(')')), true },
        { QStringLiteral("1").append(QStringLiteral("+1").repeated(200)), true },
    };
    for (const auto& c : sizes) {
        const Expression e = Expression::parse(c.text);
        EXPECT_EQ(e.isValid(), c.valid) << c.text.left(20).toStdString() << " " << e.error().toStdString();
    }
}

} // namespace
