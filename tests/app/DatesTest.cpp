#include "core/DateFormats.h"
#include "core/Periods.h"

#include <gtest/gtest.h>

using namespace kyo::app;

namespace {

struct FormatCase {
    const char* pattern;
    const char* separator;
    const char* shortFormat;
    const char* mediumFormat;
    const char* longFormat;
};

class DeriveDateFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DeriveDateFormats, FromPatternAndSeparator)
{
    const FormatCase& c = GetParam();
    const DateFormats f = deriveDateFormats(c.pattern, c.separator);
    EXPECT_EQ(f.shortFormat, c.shortFormat);
    EXPECT_EQ(f.mediumFormat, c.mediumFormat);
    EXPECT_EQ(f.longFormat, c.longFormat);
    EXPECT_EQ(f.separator, c.separator);
}

INSTANTIATE_TEST_SUITE_P(Patterns, DeriveDateFormats,
    ::testing::Values(FormatCase{"dd/mm/yy", "/", "dd/MM/yy", "dd/MMM/yyyy", "dd MMMM yyyy "},
        FormatCase{"M/d/yyyy", "/", "MM/dd/yy", "MMM/dd/yyyy", "MMMM dd yyyy "},
        FormatCase{"yy.MM.dd", ".", "yy.MM.dd", "yyyy.MMM.dd", "yyyy MMMM dd "},
        FormatCase{"yyyy-MM-dd", "-", "yy-MM-dd", "yyyy-MMM-dd", "yyyy MMMM dd "},
        // every letter counts once; repeats and other characters are passed over
        FormatCase{"d.M.yyyy d", ".", "dd.MM.yy", "dd.MMM.yyyy", "dd MMMM yyyy "},
        FormatCase{"ddMMyy", "", "ddMMyy", "ddMMMyyyy", "dd MMMM yyyy "}));

TEST(SetupDateFormats, ShortFormatInEffectComesFirst)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const DateFormats f = SetupDateFormats("dd-MM-yy", us);
    EXPECT_EQ(f.shortFormat, "dd-MM-yy");
    EXPECT_EQ(f.mediumFormat, "dd-MMM-yyyy");
    EXPECT_EQ(f.separator, "-");
    EXPECT_FALSE(f.yearFirst());
    EXPECT_TRUE(SetupDateFormats("yy/MM/dd", us).yearFirst());
}

TEST(SetupDateFormats, EmptySettingTakesTheSystemsShortFormatAndSeparator)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates); // M/d/yy
    const DateFormats f = SetupDateFormats("", us);
    EXPECT_EQ(f.shortFormat, "MM/dd/yy");
    EXPECT_EQ(f.mediumFormat, "MMM/dd/yyyy");
    EXPECT_EQ(f.longFormat, "MMMM dd yyyy ");
    EXPECT_EQ(f.separator, "/");

    const QLocale german(QLocale::German, QLocale::Germany); // dd.MM.yy
    EXPECT_EQ(SetupDateFormats("", german).shortFormat, "dd.MM.yy");
    EXPECT_EQ(shortDateSeparator(german), ".");
}

TEST(SetupDateFormats, AFormatThatNamesNoWholeDateFallsBackToTheSystemsFormat)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const char* broken : {"abc", "dd/MM", "dd'MM'yy", "ddXMMXyy", "y"})
        EXPECT_EQ(SetupDateFormats(broken, german).shortFormat, "dd.MM.yy") << broken;
}

TEST(DateFormats, DatesShowWithTheLocalesMonthNames)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const DateFormats f = deriveDateFormats("dd/MM/yy");
    EXPECT_EQ(formatDate(QDate(2005, 3, 7), f.shortFormat, english), "07/03/05");
    EXPECT_EQ(formatDate(QDate(2005, 3, 7), f.mediumFormat, english), "07/Mar/2005");
    EXPECT_EQ(formatDate(QDate(2005, 3, 7), f.longFormat, english), "07 March 2005 ");
}

struct ParseCase {
    const char* text;
    QDate expected;
};

struct ShortDateCase {
    const char* text;
    const char* format;
    QDate expected;
};

class ParseShortDateCases : public ::testing::TestWithParam<ShortDateCase> {};

TEST_P(ParseShortDateCases, In2024)
{
    const QDate today(2024, 6, 15);
    const ShortDateCase& c = GetParam();
    EXPECT_EQ(parseShortDate(QString::fromUtf8(c.text), QString::fromLatin1(c.format), today), c.expected)
        << c.text << " as " << c.format;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseShortDateCases,
    ::testing::Values(ShortDateCase{" 15.07.2005 ", "dd.MM.yyyy", QDate(2005, 7, 15)},
        ShortDateCase{"15.07.05", "dd.MM.yy", QDate(2005, 7, 15)},
        ShortDateCase{"15.07.44", "dd.MM.yy", QDate(2044, 7, 15)}, // 20 years ahead at most
        ShortDateCase{"15.07.45", "dd.MM.yy", QDate(1945, 7, 15)},
        ShortDateCase{"05/07/15", "yy/MM/dd", QDate(2005, 7, 15)},
        ShortDateCase{"31.02.2005", "dd.MM.yyyy", QDate()}, ShortDateCase{"1x.07.2005", "dd.MM.yyyy", QDate()},
        ShortDateCase{"", "dd.MM.yyyy", QDate()}, ShortDateCase{"   ", "dd.MM.yy", QDate()},
        // as a grid shows it, and with the separators users type
        ShortDateCase{"01 06 26", "dd/MM/yy", QDate(2026, 6, 1)},
        ShortDateCase{"01/06/26", "dd MM yy", QDate(2026, 6, 1)},
        ShortDateCase{"01-06-26", "dd/MM/yy", QDate(2026, 6, 1)},
        ShortDateCase{"01.06.26", "dd/MM/yyyy", QDate(2026, 6, 1)},
        ShortDateCase{"1/6/2026", "dd/MM/yy", QDate(2026, 6, 1)},
        ShortDateCase{"2026-06-01", "dd/MM/yy", QDate(2026, 6, 1)},
        ShortDateCase{"06/01/26", "MM/dd/yy", QDate(2026, 6, 1)},
        ShortDateCase{"26.06.01", "yy.MM.dd", QDate(2026, 6, 1)},
        ShortDateCase{"010626", "dd/MM/yy", QDate(2026, 6, 1)},
        ShortDateCase{"01062026", "dd/MM/yy", QDate(2026, 6, 1)},
        ShortDateCase{"01/06/202", "dd/MM/yy", QDate()}, ShortDateCase{"01/06", "dd/MM/yy", QDate()},
        ShortDateCase{"001/06/26", "dd/MM/yy", QDate()}, ShortDateCase{"01/Jun/26", "dd/MM/yy", QDate()}));

TEST(SetupDateFormats, ThePlainCLocaleTakesTheProgramsFormatNotBlanks)
{
    const DateFormats f = SetupDateFormats("", QLocale::c());
    EXPECT_EQ(f.shortFormat, "dd/MM/yy");
    EXPECT_EQ(f.separator, "/");
}

class ParseDayMonthYearCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDayMonthYearCases, In2024)
{
    const QDate today(2024, 6, 15);
    EXPECT_EQ(ParseDayMonthYear(GetParam().text, today), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseDayMonthYearCases,
    ::testing::Values(ParseCase{"01-01-05", QDate(2005, 1, 1)}, ParseCase{"01-01-85", QDate(1985, 1, 1)},
        ParseCase{"31-02-05", QDate(2024, 6, 15)}, // no such day: today
        ParseCase{"15.07.2005", QDate(2005, 7, 15)}, ParseCase{"15/07/1999", QDate(1999, 7, 15)},
        // at most 20 years ahead
        ParseCase{"01-01-44", QDate(2044, 1, 1)}, ParseCase{"01-01-45", QDate(1945, 1, 1)},
        // parts that are no numbers take 1, 1 and 2004
        ParseCase{"xx-yy-zz", QDate(2004, 1, 1)}, ParseCase{"", QDate(2004, 1, 1)},
        ParseCase{"09-xx", QDate(2004, 1, 9)}, ParseCase{"00-01-05", QDate(2024, 6, 15)},
        ParseCase{"01-13-05", QDate(2024, 6, 15)}));

struct ReplaceCase {
    const char* text;
    int position;
    int count;
    const char* insert;
    const char* expected;
};

class ReplaceAtCases : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAtCases, Replaces)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(ReplaceAt(c.text, c.position, c.count, c.insert), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, ReplaceAtCases,
    ::testing::Values(ReplaceCase{"B00000000AAASC", 9, 1, "2", "B00000002AAASC"},
        ReplaceCase{"abcdef", 1, 2, "XYZ", "XYZcdef"}, ReplaceCase{"abcdef", 3, 0, "-", "ab-cdef"},
        ReplaceCase{"abcdef", 5, 10, "!", "abcd!"}, ReplaceCase{"abc", 9, 2, "end", "abcend"},
        ReplaceCase{"abc", 4, 1, "d", "abcd"}, ReplaceCase{"abc", 0, 2, ">", ">abc"},
        ReplaceCase{"abc", -3, 2, ">", ">abc"}, ReplaceCase{"", 1, 1, "x", "x"}));

TEST(DayNumbers, CountFromTheThirtiethOfDecember1899)
{
    EXPECT_EQ(dayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(dayNumber(QDate(2005, 1, 1)), 38353);
    EXPECT_EQ(fromDayNumber(38353), QDate(2005, 1, 1));
    EXPECT_EQ(dayNumber(QDate()), 0);
}

// Periods

const QLocale kEnglish(QLocale::English, QLocale::UnitedKingdom);

PeriodScheme scheme(int months, bool yearFirst = false, QDate start = QDate(2005, 1, 1))
{
    return PeriodScheme{months, start, yearFirst, kEnglish};
}

struct NameCase {
    int months;
    bool yearFirst;
    QDate start;
    QDate date;
    const char* name;
};

class PeriodNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PeriodNames, OfTheDate)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(PeriodName(c.date, scheme(c.months, c.yearFirst, c.start)), c.name);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PeriodNames,
    ::testing::Values(NameCase{1, true, QDate(2005, 1, 1), QDate(2005, 3, 15), "2005-March"},
        NameCase{1, false, QDate(2005, 1, 1), QDate(2005, 3, 15), "March-2005"},
        NameCase{0, false, QDate(2005, 1, 1), QDate(2005, 3, 15), "March-2005"}, // below 1 counts as 1
        NameCase{2, true, QDate(2005, 1, 1), QDate(2005, 4, 30), "2005-Mar-Apr"},
        NameCase{2, false, QDate(2005, 1, 1), QDate(2005, 3, 1), "Mar-Apr-2005"},
        NameCase{2, false, QDate(2005, 2, 1), QDate(2005, 12, 31), "Nov-Dec-2005"},
        NameCase{3, false, QDate(2005, 1, 1), QDate(2005, 3, 31), "Quarter I-2005"},
        NameCase{3, true, QDate(2005, 1, 1), QDate(2005, 10, 1), "Quarter IV-2005"},
        NameCase{3, false, QDate(2005, 5, 1), QDate(2005, 5, 20), "Quarter II-2005"},
        NameCase{6, true, QDate(2005, 1, 1), QDate(2005, 3, 15), "05Jan-05Jun"},
        NameCase{6, true, QDate(2005, 1, 1), QDate(2005, 7, 1), "05Jul-05Dec"},
        NameCase{6, false, QDate(2005, 1, 1), QDate(2005, 6, 30), "Jan05-Jun05"},
        // aligned on the starting month, reaching back into the year before
        NameCase{4, false, QDate(2005, 4, 10), QDate(2005, 2, 1), "Dec04-Mar05"},
        NameCase{4, false, QDate(2005, 4, 10), QDate(2005, 4, 1), "Apr05-Jul05"},
        NameCase{12, true, QDate(2004, 7, 1), QDate(2005, 6, 30), "04Jul-05Jun"},
        // dates long before the starting date still fall in their own block
        NameCase{4, false, QDate(2005, 4, 10), QDate(2003, 6, 1), "Apr03-Jul03"},
        NameCase{5, false, QDate(2005, 1, 1), QDate(1999, 12, 31), "Aug99-Dec99"}));

TEST(PeriodNames, TwoMonthBlocksStartInJanuaryWhateverTheStartingDate)
{
    for (const QDate start : {QDate(2005, 1, 1), QDate(2005, 2, 1), QDate(2004, 11, 5)}) {
        const PeriodScheme s = scheme(2, false, start);
        EXPECT_EQ(PeriodName(QDate(2005, 1, 10), s), PeriodName(QDate(2005, 2, 28), s));
        EXPECT_NE(PeriodName(QDate(2005, 2, 28), s), PeriodName(QDate(2005, 3, 1), s));
    }
}

TEST(PeriodNames, QuarterIsTranslated)
{
    // without a catalog the word stays as it is; it is a catalog entry of its own
    EXPECT_TRUE(PeriodName(QDate(2005, 8, 1), scheme(3)).endsWith(" III-2005"));
}

struct BoundsCase {
    int months;
    QDate start;
    QDate working;
    QDate today;
    QDate first;
    QDate last;
    QDate movedTo;
};

class PeriodBoundsCases : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PeriodBoundsCases, OfTheWorkingDate)
{
    const BoundsCase& c = GetParam();
    const PeriodBounds b = ComputePeriodBounds(c.working, c.today, scheme(c.months, false, c.start));
    EXPECT_EQ(b.firstDay, c.first);
    EXPECT_EQ(b.lastDay, c.last);
    EXPECT_EQ(b.workingDate, c.movedTo);
    EXPECT_EQ(b.name, PeriodName(c.working, scheme(c.months, false, c.start)));
}

INSTANTIATE_TEST_SUITE_P(Periods, PeriodBoundsCases,
    ::testing::Values(
        // one month: the working date follows today up to the period's last day
        BoundsCase{1, QDate(2005, 1, 1), QDate(2005, 1, 10), QDate(2005, 1, 20), QDate(2005, 1, 1),
            QDate(2005, 1, 31), QDate(2005, 1, 20)},
        BoundsCase{1, QDate(2005, 1, 1), QDate(2005, 1, 10), QDate(2005, 2, 5), QDate(2005, 1, 1),
            QDate(2005, 1, 31), QDate(2005, 1, 31)},
        BoundsCase{1, QDate(2005, 1, 1), QDate(2005, 1, 10), QDate(2005, 1, 5), QDate(2005, 1, 1),
            QDate(2005, 1, 31), QDate(2005, 1, 10)},
        BoundsCase{1, QDate(2004, 1, 1), QDate(2004, 2, 10), QDate(2004, 2, 10), QDate(2004, 2, 1),
            QDate(2004, 2, 29), QDate(2004, 2, 10)},
        BoundsCase{2, QDate(2005, 1, 1), QDate(2005, 2, 27), QDate(2006, 1, 1), QDate(2005, 1, 1),
            QDate(2005, 2, 28), QDate(2005, 2, 28)},
        BoundsCase{3, QDate(2005, 1, 1), QDate(2005, 5, 10), QDate(2005, 5, 1), QDate(2005, 4, 1),
            QDate(2005, 6, 30), QDate(2005, 5, 10)},
        BoundsCase{6, QDate(2005, 1, 1), QDate(2005, 3, 15), QDate(2005, 4, 2), QDate(2005, 1, 1),
            QDate(2005, 6, 30), QDate(2005, 4, 2)},
        BoundsCase{12, QDate(2004, 7, 1), QDate(2004, 7, 1), QDate(2004, 7, 1), QDate(2004, 7, 1),
            QDate(2005, 6, 30), QDate(2004, 7, 1)},
        // a header without a working date holds day 0
        BoundsCase{1, QDate(2005, 1, 1), QDate(1899, 12, 30), QDate(2005, 1, 1), QDate(1899, 12, 1),
            QDate(1899, 12, 31), QDate(1899, 12, 31)}));

TEST(PeriodBounds, LastDayOfTheNextPeriod)
{
    EXPECT_EQ(lastDayOfPeriod(QDate(2005, 7, 1), scheme(6)), QDate(2005, 12, 31));
    EXPECT_EQ(lastDayOfPeriod(QDate(2005, 2, 1), scheme(1)), QDate(2005, 2, 28));
}

} // namespace
