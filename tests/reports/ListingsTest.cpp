// The five listings on the sample project, printed to PDF and read back with
// pdftotext -bbox: which rows appear, where each column stands, the group
// headings and the listings' own formats.
#include "FlatFixture.h"
#include "support/GuiApplication.h"
#include "RunFixture.h"

#include "engine/Table.h"
#include "reportengine/PagePainter.h"
#include "reports/Listings.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

using namespace kyo;
using kyo::test::PdfWord;

namespace {

void gui()
{
    kyo::test::guiApplication();
}

struct PdfOutput : reports::ReportOutput {
    QString path;
    int count = 0;
    QString caption;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString& c, int) override
    {
        ++count;
        caption = c;
        QString error;
        EXPECT_TRUE(reportengine::writePdf(prepared, path, &error)) << error.toStdString();
        return true;
    }
};

struct ListingRun : test::RunFixture {
    PdfOutput pdf;
    reports::Listings listings { { app, *dm, dialogs, pdf } };
    ListingRun() : RunFixture(20)
    {
        pdf.path = root.path() + QStringLiteral("/listing.pdf");
        dialogs.acceptPlainBoxes(true);
    }
    std::vector<PdfWord> run(int tag)
    {
        pdf.count = 0;
        EXPECT_TRUE(listings.RunListing(tag)) << dialogs.messageTexts().join('|').toStdString();
        EXPECT_EQ(pdf.count, 1);
        return test::pdfWords(pdf.path);
    }
};

// x in points of a position in 1/96 inch from the printable area's left edge
double at96(double x)
{
    return 36.0 + x * 0.75;
}

std::vector<PdfWord> wordsAt(const std::vector<PdfWord>& words, double left96, double tolerance = 1.0)
{
    std::vector<PdfWord> out;
    for (const PdfWord& w : words)
        if (std::abs(w.xMin - at96(left96)) <= tolerance)
            out.push_back(w);
    return out;
}

bool hasWord(const std::vector<PdfWord>& words, const QString& text)
{
    return std::any_of(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == text; });
}

TEST(Listings, StatementsOfTheFiveTables)
{
    const std::array<int, 5> counts { 12, 3, 0, 5, 0 };
    EXPECT_EQ(reports::Listings::statement(1, counts),
        QStringLiteral("SELECT * FROM KyoAcc.dbf\n WHERE AccSer IN ('0','1','3')\n ORDER BY AccSer\n, AccCod"));
    EXPECT_EQ(reports::Listings::statement(2, counts), QStringLiteral("SELECT * FROM KyoPyr.dbf\n ORDER BY PyrSer"));
    EXPECT_EQ(reports::Listings::statement(3, counts), QStringLiteral("SELECT * FROM KyoCur.dbf"));
    EXPECT_EQ(reports::Listings::statement(4, counts),
        QStringLiteral("SELECT * FROM KyoPre.dbf\n WHERE PreLet < \"a\"\n ORDER BY PreLet"));
    EXPECT_EQ(reports::Listings::statement(5, counts), QStringLiteral("SELECT * FROM KyoImp.dbf\n ORDER BY ImpPrj"));
    // no series in use: nothing to select
    EXPECT_TRUE(reports::Listings::statement(1, { 0, 0, 0, 0, 0 }).isEmpty());
}

TEST(Listings, AccountsOfTheSeriesInUseUnderTheirSeriesNames)
{
    gui();
    ListingRun f;
    // series 2 and 4 hold nothing but their root
    f.dm->state.seriesCount[2] = 0;
    f.dm->state.seriesCount[4] = 0;
    // a name with a quote stays one text of the heading expression
    f.dm->state.seriesName[1] = QStringLiteral("Donor view's");
    const auto words = f.run(1);
    EXPECT_EQ(f.pdf.caption, QStringLiteral("Preview"));

    // the codes printed in the code column, against the table read here
    std::set<QString> expected, excluded;
    engine::Table acc;
    acc.setFolder(f.demo);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    for (acc.first(); !acc.eof(); acc.next()) {
        const QString s = acc.field(u"ACCSER").asString();
        (s == QLatin1String("2") || s == QLatin1String("4") ? excluded : expected)
            .insert(s + acc.field(u"ACCCOD").asString().trimmed());
    }
    std::multiset<QString> codes;
    for (const PdfWord& w : wordsAt(words, 8))
        if (w.text != QLatin1String("Account"))
            codes.insert(w.text);
    // each code once per series it is listed in
    std::multiset<QString> expectedCodes;
    for (const QString& k : expected)
        expectedCodes.insert(k.mid(1));
    EXPECT_EQ(codes, expectedCodes);

    // headings: the series names, centred in their frame from 48 to 148
    std::vector<QString> headings;
    for (int n : { 0, 1, 3 }) {
        const QString name = f.dm->state.seriesName[std::size_t(n)].trimmed().split(QLatin1Char(' ')).front();
        ASSERT_FALSE(name.isEmpty());
        const auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == name; });
        ASSERT_NE(it, words.end()) << name.toStdString();
        EXPECT_GT(it->xMin, at96(48));
        EXPECT_LT(it->xMax, at96(148));
        headings.push_back(name);
    }
    for (int n : { 2, 4 }) {
        const QString name = f.dm->state.seriesName[std::size_t(n)].trimmed();
        if (!name.isEmpty()) {
            EXPECT_FALSE(hasWord(words, name.split(QLatin1Char(' ')).front())) << name.toStdString();
        }
    }
    // the captions over their columns: code 8, description 56, ..., budget 352
    for (const auto& [name, left] : std::vector<std::pair<const char*, double>> {
             { "Account", 8 }, { "Description", 56 }, { "Type", 256 }, { "Lev", 288 }, { "Cur", 320 }, { "Budget", 352 } }) {
        const QString caption = QString::fromLatin1(name);
        const auto it = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == caption; });
        ASSERT_NE(it, words.end()) << name;
        EXPECT_NEAR(it->xMin, at96(left), 1.0) << name;
    }
    // page footer: the page of the total
    EXPECT_TRUE(hasWord(words, QStringLiteral("Page")));
}

TEST(Listings, CurrencyRatesWithEightDecimalsRightAligned)
{
    gui();
    ListingRun f;
    const auto words = f.run(3);
    std::multiset<QString> expected;
    engine::Table cur;
    cur.setFolder(f.demo);
    cur.setFileName(QStringLiteral("KyoCur.dbf"));
    cur.open();
    QLocale c(QLocale::C);
    for (cur.first(); !cur.eof(); cur.next())
        expected.insert(c.toString(cur.field(u"CURRAT").asFloat(), 'f', 8));
    ASSERT_FALSE(expected.empty());
    static const QRegularExpression rate(QStringLiteral(R"(^[\d,]+\.\d{8}$)"));
    std::multiset<QString> printed;
    for (const PdfWord& w : words)
        if (rate.match(w.text).hasMatch()) {
            printed.insert(w.text);
            // the rate column ends at 8 + 32 + 32 + 80 + 120 = 272
            EXPECT_NEAR(w.xMax, at96(272), 1.0) << w.text.toStdString();
        }
    EXPECT_EQ(printed, expected);
    const auto caption = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == QLatin1String("Rate"); });
    ASSERT_NE(caption, words.end());
    EXPECT_NEAR(caption->xMax, at96(272), 1.0);
}

TEST(Listings, PredefinedReportsOnlyRunnableKeysInOrder)
{
    gui();
    ListingRun f;
    const auto words = f.run(4);
    std::vector<QString> expected;
    engine::Table pre;
    pre.setFolder(f.demo);
    pre.setFileName(QStringLiteral("KyoPre.dbf"));
    pre.open();
    for (pre.first(); !pre.eof(); pre.next()) {
        const QString key = pre.field(u"PRELET").asString();
        if (!key.isEmpty() && key < QLatin1String("a"))
            expected.push_back(key);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_GT(expected.size(), 2u);
    std::vector<QString> keys;
    for (const PdfWord& w : wordsAt(words, 8))
        keys.push_back(w.text);
    EXPECT_EQ(keys, expected);
}

TEST(Listings, ImportHistoryGroupedWithSummaryMarks)
{
    gui();
    ListingRun f;
    // an empty history says so and shows nothing
    f.pdf.count = 0;
    EXPECT_FALSE(f.listings.RunListing(5));
    EXPECT_EQ(f.pdf.count, 0);
    EXPECT_TRUE(f.dialogs.messageTexts().contains(QStringLiteral("No records")));

    {
        engine::Table imp;
        imp.setFolder(f.demo);
        imp.setFileName(QStringLiteral("KyoImp.dbf"));
        imp.open();
        auto add = [&](const char* project, bool summary, const char* from) {
            imp.append();
            imp.field(u"IMPPRJ").setString(QString::fromLatin1(project));
            imp.field(u"IMPSRC").setString(QStringLiteral("/data/") + QString::fromLatin1(project));
            imp.field(u"IMPSUM").setBoolean(summary);
            imp.field(u"IMPVS0").setString(QString::fromLatin1(from));
            imp.field(u"IMPVS1").setString(QStringLiteral("00099"));
            imp.field(u"IMPDAT").setDate(QDate(2025, 2, 3));
            imp.post();
        };
        add("PROJB", false, "00002");
        add("PROJA", true, "00001");
    }
    const auto words = f.run(5);
    // summary column at 8 + 80 + 90 + 100 + 60 + 60 = 398
    std::vector<QString> marks;
    for (const PdfWord& w : wordsAt(words, 398))
        if (w.text != QLatin1String("Summary"))
            marks.push_back(w.text);
    // ordered by project: PROJA (summarised) first
    EXPECT_EQ(marks, (std::vector<QString> { QStringLiteral("**"), QStringLiteral("--") }));
    // the source range joins both numbers
    EXPECT_TRUE(hasWord(words, QStringLiteral("00001")));
    EXPECT_TRUE(hasWord(words, QStringLiteral("-")));
    // headings: the project (framed) and its source folder beside it
    std::vector<PdfWord> projects;
    for (const PdfWord& w : words)
        if (w.text.startsWith(QLatin1String("PROJ")))
            projects.push_back(w);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].text, QStringLiteral("PROJA"));
    EXPECT_TRUE(hasWord(words, QStringLiteral("/data/PROJA")));
    for (const PdfWord& w : projects) {
        EXPECT_GT(w.xMin, at96(48));
        EXPECT_LT(w.xMax, at96(148));
    }
}

TEST(Listings, PayersAndDescriptionsUnderTheirKind)
{
    gui();
    ListingRun f;
    const auto words = f.run(2);
    EXPECT_TRUE(hasWord(words, QStringLiteral("Payer/Payee")));
    const auto d = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == QLatin1String("Description"); });
    ASSERT_NE(d, words.end());
    EXPECT_GT(d->xMin, at96(48));
    EXPECT_LT(d->xMax, at96(148));
}

} // namespace
