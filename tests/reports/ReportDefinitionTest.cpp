#include "reports/ReportDefinition.h"

#include <gtest/gtest.h>

using kyo::reports::ReportDefinition;

namespace {

const QDate kToday(2026, 12, 25);

TEST(ReportDefinition, DefaultReadsByPosition)
{
    const ReportDefinition d;
    EXPECT_EQ(d.family(), QLatin1Char('B'));
    EXPECT_FALSE(d.option());
    EXPECT_EQ(d.verticalSeries(), 0);
    EXPECT_EQ(d.typeMask(), 0);
    EXPECT_EQ(d.currency(), QStringLiteral("AAA"));
    EXPECT_EQ(d.currencyMode(), QLatin1Char('S'));
    EXPECT_EQ(d.dateKind(), QLatin1Char('C'));
    EXPECT_EQ(d.from(kToday), QDate(2005, 1, 1));
    EXPECT_EQ(d.until(kToday), QDate(2005, 1, 1));
    EXPECT_TRUE(d.verticalText().isEmpty());
    EXPECT_FALSE(d.hasHorizontalText());
}

TEST(ReportDefinition, TypesSeriesLevelsAndDates)
{
    const ReportDefinition d(QStringLiteral("S137101xyEUROv31-12-9801-02-27A @TAG»0100   "));
    EXPECT_TRUE(d.option());
    EXPECT_EQ(d.verticalSeries(), 3);
    EXPECT_EQ(d.horizontalSeries(), 0); // '7' is no series
    EXPECT_EQ(d.typeMask(), 1 | 4);
    EXPECT_TRUE(d.includesType(QLatin1Char('I')));
    EXPECT_FALSE(d.includesType(QLatin1Char('T')));
    EXPECT_TRUE(d.includesType(QLatin1Char('e')));
    EXPECT_EQ(d.levelAt(8), 9);
    EXPECT_EQ(d.levelAt(9), 9);
    EXPECT_EQ(d.currency(), QStringLiteral("EUR"));
    EXPECT_EQ(d.currencyMode(), QLatin1Char('O'));
    EXPECT_EQ(d.dateKind(), QLatin1Char('v')); // lower case kept for the balance run
    EXPECT_TRUE(d.byValueDate());
    // two-digit years: at most 20 years after today's year
    EXPECT_EQ(d.from(kToday), QDate(1998, 12, 31));
    EXPECT_EQ(d.until(kToday), QDate(2027, 2, 1));
    EXPECT_EQ(d.verticalText(), QStringLiteral("@TAG»0100   "));
}

TEST(ReportDefinition, InvalidDateReadsAsToday)
{
    const ReportDefinition d(QStringLiteral("B00000000AAAST31-02-05xx-yy-zz"));
    EXPECT_EQ(d.from(kToday), kToday);
}

TEST(ReportDefinition, SidesSplitAtFirstSeparator)
{
    struct Case {
        const char* text;
        const char* vertical;
        const char* horizontal;
        bool separated;
    };
    const Case cases[] = {
        {"C00000000AAASC01-01-0501-01-05A ", "", "", false},
        {"C00000000AAASC01-01-0501-01-05A a\\vh/", "a", "", true},
        {"V00000000AAASC01-01-0501-01-05A adf\\vh/VOUAMT > 5\\vh/x", "adf", "VOUAMT > 5\\vh/x", true},
        {"C00000000AAASC01-01-05", "", "", false},
    };
    for (const Case& c : cases) {
        const ReportDefinition d(QString::fromUtf8(c.text));
        EXPECT_EQ(d.verticalText(), QString::fromUtf8(c.vertical)) << c.text;
        EXPECT_EQ(d.horizontalText(), QString::fromUtf8(c.horizontal)) << c.text;
        EXPECT_EQ(d.hasHorizontalText(), c.separated) << c.text;
    }
}

TEST(ReportDefinition, WritesPadAndPeriodRoundTrips)
{
    ReportDefinition d(QStringLiteral("P1"));
    EXPECT_EQ(d.at(20), QLatin1Char(' '));
    d.setPeriod(QLatin1Char('T'), QDate(2005, 1, 1), QDate(2005, 3, 31));
    EXPECT_EQ(d.text(), QStringLiteral("P1           T01-01-0531-03-05"));
    EXPECT_EQ(d.periodPart(), QStringLiteral("T01-01-0531-03-05"));
    EXPECT_EQ(d.until(kToday), QDate(2005, 3, 31));
    d.setAt(33, QLatin1Char('K'));
    EXPECT_EQ(d.text().size(), 33);
    EXPECT_EQ(d.verticalText(), QStringLiteral("K"));
}

} // namespace
