#include "definition/ReportDefinition.h"

#include <gtest/gtest.h>

using kyo::definition::Period;
using kyo::definition::ReportDefinition;
using kyo::definition::StoredDate;

namespace {

const QDate kToday(2026, 12, 25);
// What a date position without numbers reads as.
const QDate kNoDate(2004, 1, 1);

// One stored form: the text, and what its fields read.
struct Form {
    const char* text;
    char family;
    int vertical;
    int horizontal;
    int types; // 1 income, 2 transfer, 4 expense
    int verticalDepth;
    int horizontalDepth;
    const char* currency;
    char mode;
    char kind;
    QDate from;
    QDate until;
    char saved;
    const char* verticalText;
    const char* horizontalText;
    bool separated;
};

// Every form a definition is stored in: as the window, the charts, the
// balance runs and the report commands write it, and as hand-typed texts
// and old rows hold it.
const Form kForms[] = {
    // the opening's definition
    { "B00000000AAASC01-01-0501-01-05.", 'B', 0, 0, 0, 0, 0, "AAA", 'S', 'C', { 2005, 1, 1 }, { 2005, 1, 1 }, '.', "",
        "", false },
    // the window's: position 32 blank, no side text
    { "S10010129EURCC01-01-2631-12-26A ", 'S', 0, 0, 5, 2, 9, "EUR", 'C', 'C', { 2026, 1, 1 }, { 2026, 12, 31 }, 'A',
        "", "", false },
    // a tag list, lower-case date kind, no level digits, a mode no run knows
    { "S137101xyEUROv31-12-9801-02-27A @TAG\u00bb0100   ", 'S', 3, 0, 5, 9, 9, "EUR", 'O', 'v', { 1998, 12, 31 },
        { 2027, 2, 1 }, 'A', "@TAG\u00bb0100   ", "", false },
    // C always writes its separator, here with nothing after it
    { "C11300122EURCT01-01-2631-12-26C @TAG 0100  \\vh/", 'C', 1, 3, 4, 2, 2, "EUR", 'C', 'T', { 2026, 1, 1 },
        { 2026, 12, 31 }, 'C', "@TAG 0100  ", "", true },
    // V: sort letters, its field letters, and a filter holding the separator again
    { "V0@@00000EURST01-01-2431-12-24A ad\\vh/VOUAMT > 5\\vh/x", 'V', 0, 0, 0, 0, 0, "EUR", 'S', 'T', { 2024, 1, 1 },
        { 2024, 12, 31 }, 'A', "ad", "VOUAMT > 5\\vh/x", true },
    { "V1BC11011EURSV01-01-2431-12-24A ab", 'V', 0, 0, 3, 1, 1, "EUR", 'S', 'V', { 2024, 1, 1 }, { 2024, 12, 31 }, 'A',
        "ab", "", false },
    // a batch: the letters of its reports
    { "P10000000EURST01-01-2631-03-26P ABE", 'P', 0, 0, 0, 0, 0, "EUR", 'S', 'T', { 2026, 1, 1 }, { 2026, 3, 31 },
        'P', "ABE", "", false },
    // the report commands: the saved letter blank at the end
    { "B0@@00002EURST01-01-2431-12-24 ", 'B', 0, 0, 0, 0, 2, "EUR", 'S', 'T', { 2024, 1, 1 }, { 2024, 12, 31 }, ' ', "",
        "", false },
    // a balance run's: family Z, all flags 0, lower-case kind
    { "Z00000000AAAAt01-01-2501-02-25.", 'Z', 0, 0, 0, 0, 0, "AAA", 'A', 't', { 2025, 1, 1 }, { 2025, 2, 1 }, '.', "",
        "", false },
    // the charts' selection: two blanks, then the tags
    { "S10010190EURCc01-01-2631-12-26  @T0100  0200  ", 'S', 0, 0, 5, 9, 0, "EUR", 'C', 'c', { 2026, 1, 1 },
        { 2026, 12, 31 }, ' ', "@T0100  0200  ", "", false },
    // a side text that does not start with a blank
    { "B00000000AAASC01-01-0501-01-05.x@TAG", 'B', 0, 0, 0, 0, 0, "AAA", 'S', 'C', { 2005, 1, 1 }, { 2005, 1, 1 }, '.',
        "@TAG", "", false },
    // exactly the fixed part and the blank before the sides
    { "L00011129EURCT01-01-2631-12-26E ", 'L', 0, 0, 7, 2, 9, "EUR", 'C', 'T', { 2026, 1, 1 }, { 2026, 12, 31 }, 'E', "",
        "", false },
    // short texts: a hand-typed --definition, an old row, a date cut off
    { "S1001019", 'S', 0, 0, 5, 9, 9, "", ' ', ' ', kNoDate, kNoDate, ' ', "", "", false },
    { "P1", 'P', 0, 0, 0, 9, 9, "", ' ', ' ', kNoDate, kNoDate, ' ', "", "", false },
    { "", ' ', 0, 0, 0, 9, 9, "", ' ', ' ', kNoDate, kNoDate, ' ', "", "", false },
    { "C00000000AAASC01-01-05", 'C', 0, 0, 0, 0, 0, "AAA", 'S', 'C', { 2005, 1, 1 }, kNoDate, ' ', "", "", false },
    { "B00000000AAASC01-0", 'B', 0, 0, 0, 0, 0, "AAA", 'S', 'C', kToday, kNoDate, ' ', "", "", false },
    { "B00  ", 'B', 0, 0, 0, 9, 9, "", ' ', ' ', kNoDate, kNoDate, ' ', "", "", false },
    { "B00000000EU", 'B', 0, 0, 0, 0, 0, "EU", ' ', ' ', kNoDate, kNoDate, ' ', "", "", false },
    // a date that does not exist reads as today, missing numbers as 1, 1
    // and 2004; series digits past 4 as 0
    { "B57000000AAAST31-02-05xx-yy-zz", 'B', 0, 0, 0, 0, 0, "AAA", 'S', 'T', kToday, kNoDate, ' ', "", "", false },
};

TEST(ReportDefinition, EveryStoredFormReadsAndWritesBackAsItWas)
{
    for (const Form& f : kForms) {
        const QString text = QString::fromUtf8(f.text);
        SCOPED_TRACE(f.text);
        const ReportDefinition d = ReportDefinition::fromStored(text);
        EXPECT_EQ(d.stored(), text);
        EXPECT_EQ(d.family, QLatin1Char(f.family));
        EXPECT_EQ(d.verticalSeries(), f.vertical);
        EXPECT_EQ(d.horizontalSeries(), f.horizontal);
        EXPECT_EQ(d.typeMask(), f.types);
        EXPECT_EQ(d.verticalDepth(), f.verticalDepth);
        EXPECT_EQ(d.horizontalDepth(), f.horizontalDepth);
        EXPECT_EQ(d.currency, QString::fromLatin1(f.currency));
        EXPECT_EQ(d.currencyMode, QLatin1Char(f.mode));
        EXPECT_EQ(d.period.kind, QLatin1Char(f.kind));
        EXPECT_EQ(d.period.from.read(kToday), f.from);
        EXPECT_EQ(d.period.until.read(kToday), f.until);
        EXPECT_EQ(d.savedUnder, QLatin1Char(f.saved));
        EXPECT_EQ(d.verticalText(), QString::fromUtf8(f.verticalText));
        EXPECT_EQ(d.horizontalText(), QString::fromUtf8(f.horizontalText));
        EXPECT_EQ(d.hasHorizontalText(), f.separated);
        // a copy written and read again is the same value
        EXPECT_EQ(ReportDefinition::fromStored(d.stored()), d);
    }
}

TEST(ReportDefinition, TheOpeningsDefinitionIsTheValueFromScratch)
{
    const ReportDefinition d;
    EXPECT_EQ(d.stored(), QStringLiteral("B00000000AAASC01-01-0501-01-05."));
    EXPECT_EQ(ReportDefinition::fromStored(d.stored()), d);
    EXPECT_FALSE(d.optionSet());
    EXPECT_FALSE(d.period.byValueDate());
    EXPECT_TRUE(d.period.beforeFrom());
}

TEST(ReportDefinition, ReadingsOfFlagsTypesAndVariants)
{
    auto read = [](const char* text) { return ReportDefinition::fromStored(QString::fromLatin1(text)); };
    // the option: anything but "0" is set; only "1" is on
    EXPECT_TRUE(read("B1").optionSet());
    EXPECT_TRUE(read("B ").optionSet());
    EXPECT_FALSE(read("B0").optionSet());
    EXPECT_FALSE(ReportDefinition::isOn(read("B ").option));
    // type letters in either case; others are none
    const ReportDefinition s = read("S00010");
    EXPECT_TRUE(s.includesType(QLatin1Char('i')));
    EXPECT_FALSE(s.includesType(QLatin1Char('T')));
    EXPECT_FALSE(s.includesType(QLatin1Char('E'))); // past the end
    EXPECT_FALSE(s.includesType(QLatin1Char('X')));
    // B: sub accounts and the variant
    EXPECT_TRUE(read("B00000012").withSubAccounts());
    EXPECT_EQ(read("B00000012").bookVariant(), 2);
    EXPECT_EQ(read("B00000007").bookVariant(), 0);
    EXPECT_FALSE(read("B00000000").withSubAccounts());
    // the date kind's case
    EXPECT_TRUE(read("Z00000000AAAAv").period.byValueDate());
    EXPECT_FALSE(read("Z00000000AAAAv").period.beforeFrom());
    EXPECT_TRUE(read("Z00000000AAAAV").period.beforeFrom());
    EXPECT_FALSE(read("Z00000000AAAAt").period.byValueDate());
}

TEST(ReportDefinition, FieldsWrittenPastTheEndOfAShortTextPadWithBlanks)
{
    ReportDefinition d = ReportDefinition::fromStored(QStringLiteral("P1"));
    d.period = Period::of(QLatin1Char('T'), QDate(2005, 1, 1), QDate(2005, 3, 31));
    EXPECT_EQ(d.stored(), QStringLiteral("P1           T01-01-0531-03-05"));
    d.setSides(QStringLiteral("K"));
    EXPECT_EQ(d.stored(), QStringLiteral("P1           T01-01-0531-03-05  K"));
    d.setSides(QStringLiteral("a"), QString(), true);
    EXPECT_EQ(d.stored(), QStringLiteral("P1           T01-01-0531-03-05  a\\vh/"));
    d.setSides(QString(), QStringLiteral("VOUAMT > 5"));
    EXPECT_EQ(d.horizontalText(), QStringLiteral("VOUAMT > 5"));
    EXPECT_EQ(d.stored(), QStringLiteral("P1           T01-01-0531-03-05  \\vh/VOUAMT > 5"));
    // a blank past the end adds nothing
    ReportDefinition s = ReportDefinition::fromStored(QStringLiteral("S1"));
    s.currencyMode = QLatin1Char(' ');
    EXPECT_EQ(s.stored(), QStringLiteral("S1"));
    s.currency = QStringLiteral("EURO");
    EXPECT_EQ(s.stored(), QStringLiteral("S1       EUR"));
}

TEST(ReportDefinition, DatesAreWrittenAsTheyAreStored)
{
    EXPECT_EQ(StoredDate(QDate(1998, 12, 31)).stored(), QStringLiteral("31-12-98"));
    EXPECT_EQ(StoredDate(QDate(2030, 2, 1)).read(kToday), QDate(2030, 2, 1));
    // a two-digit year at most 20 years after today's year
    EXPECT_EQ(StoredDate(QDate(2047, 2, 1)).read(kToday), QDate(1947, 2, 1));
    EXPECT_EQ(StoredDate(QDate(2046, 2, 1)).read(kToday), QDate(2046, 2, 1));
    // a longer year is read as it stands, but only 8 characters are kept
    EXPECT_EQ(StoredDate::fromStored(QStringLiteral("01-02-2030xyz")).stored(), QStringLiteral("01-02-20"));
}

TEST(ReportDefinition, ABalanceRunKeepsTheDateKindAndDropsTheSideTexts)
{
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        { "B00000000AAASC01-01-0501-01-05.", "Z00000000AAAAC01-02-2528-02-25." },
        { "S10010129EURCt01-01-2631-12-26A @TAG\u00bb0100  \\vh/x", "Z10010129EURAt01-02-2528-02-25A " },
        { "V0@@00000EURST01-01-2431-12-24", "Z0@@00000EURAT01-02-2528-02-25" },
        { "P1", "Z1          A 01-02-2528-02-25" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const ReportDefinition d = ReportDefinition::fromStored(QString::fromUtf8(c.before));
        EXPECT_EQ(d.balanceRun(QDate(2025, 2, 1), QDate(2025, 2, 28)).stored(), QString::fromUtf8(c.after));
    }
}

TEST(ReportDefinition, ReportCommandsSetTheFamilyAndBookVariant)
{
    struct Case {
        const char* before;
        int tag;
        bool applies;
        const char* after;
    };
    const Case cases[] = {
        { "B00000000AAASC01-01-0501-01-05.", 1, true, "V00000000AAASC01-01-0501-01-05 " },
        { "V00000000AAASC01-01-0501-01-05 ", 202, true, "B00000002AAASC01-01-0501-01-05 " },
        // a change of family drops the sides
        { "V0@@00000EURST01-01-2431-12-24A ad\\vh/VOUAMT > 5", 202, true, "B0@@00002EURST01-01-2431-12-24 " },
        // the same family keeps them
        { "V0@@00000EURST01-01-2431-12-24A ad\\vh/VOUAMT > 5", 1, true,
            "V0@@00000EURST01-01-2431-12-24  ad\\vh/VOUAMT > 5" },
        // a short text is padded to the saved letter
        { "S1", 5, true, "L1                             " },
        { "X23456789012345678901234567890Z", 10, true, "P23456789012345678901234567890 " },
        { "X23456789012345678901234567890Z", 3, true, "S23456789012345678901234567890 " },
        // tags that name no report change nothing
        { "B00000000AAASC01-01-0501-01-05.", 0, false, "B00000000AAASC01-01-0501-01-05." },
        { "B00000000AAASC01-01-0501-01-05.", -1, false, "B00000000AAASC01-01-0501-01-05." },
        { "B00000000AAASC01-01-0501-01-05.", 11, false, "B00000000AAASC01-01-0501-01-05." },
        { "B00000000AAASC01-01-0501-01-05.", 299, false, "B00000000AAASC01-01-0501-01-05." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " tag " + std::to_string(c.tag));
        ReportDefinition d = ReportDefinition::fromStored(QString::fromLatin1(c.before));
        EXPECT_EQ(d.applyReportCommand(c.tag), c.applies);
        EXPECT_EQ(d.stored(), QString::fromLatin1(c.after));
    }
}

} // namespace
