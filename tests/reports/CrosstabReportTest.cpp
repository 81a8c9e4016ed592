#include "ReportFiles.h"
#include "SampleBooks.h"

#include "../reportengine/FlatFixture.h"
#include "currency/Currencies.h"
#include "engine/Table.h"
#include "reports/ReportBuilders.h"
#include "reports/TFrmQ1C.h"

#include <cmath>
#include <map>
#include <set>

using namespace kyo;
using kyo::test::pdfWords;
using kyo::test::Books;
using kyo::test::RunFixture;
using kyo::test::unitsToPoints;

namespace {

TEST(CrosstabGeometry, SlicesColumnsFontAndPitch)
{
    struct Case {
        int columns, decimals;
        int slices, perSlice, font, pitch, code;
    };
    const Case cases[] = {
        { 11, 2, 2, 6, 8, 130, 54 }, // 5 columns fail (10 <= 11), 6 pass
        { 5, 0, 1, 6, 9, 126, 60 },
        { 7, 2, 2, 5, 9, 146, 60 },
        { 23, 2, 4, 6, 8, 130, 54 },
        { 16, 0, 3, 6, 9, 126, 60 },
        { 14, 2, 3, 5, 9, 146, 60 },
        { 13, 2, 2, 7, 7, 113, 47 }, // only the smallest font fits 13 in 2 slices
    };
    for (const Case& c : cases) {
        const reports::CrosstabGeometry g = reports::crosstabGeometry(c.columns, c.decimals);
        EXPECT_EQ(g.slices, c.slices) << c.columns;
        EXPECT_EQ(g.perSlice, c.perSlice) << c.columns;
        EXPECT_EQ(g.fontSize, c.font) << c.columns;
        EXPECT_EQ(g.pitch, c.pitch) << c.columns;
        EXPECT_EQ(g.codeWidth, c.code) << c.columns;
        // the code column and the slice's columns (the last one unit narrower
    // than the pitch) fit across portrait A4
        EXPECT_LE(g.codeWidth + g.perSlice * g.pitch - 1, 837) << c.columns;
    }
}

struct Crosstab : RunFixture {
    currency::Currencies currencies { dm->TblCur, session->header.currency };
    test::PdfOutput pdf;

    Crosstab() : RunFixture(600)
    {
        test::guiApplication();
        currencies.LoadCurList();
        makeRun(reports::reportBuilders(), &pdf, &currencies);
        pdf.folder = root.path();
    }

    // The printed grid read back from the output table: (row, column
    // heading) to text, and the slices' headings in order.
    struct Grid {
        std::map<std::pair<QString, QString>, QString> cells;
        std::vector<QStringList> headings;
        QStringList rows;
    };
    Grid grid()
    {
        Grid g;
        engine::Table t;
        t.setFolder(demo);
        t.setFileName(QStringLiteral("Nix3.dbf"));
        t.open();
        QStringList heading;
        for (t.first(); !t.eof(); t.next()) {
            QStringList texts;
            for (int k = 0; k < 8; ++k)
                texts << t.field(QStringLiteral("AMT%1").arg(k)).asString().trimmed();
            const QString code = t.field(u"ACOD").asString().trimmed();
            if (code == QLatin1String("{{")) {
                heading = texts;
                g.headings.push_back(texts);
                continue;
            }
            if (g.headings.size() == 1)
                g.rows << code;
            for (int k = 0; k < 8; ++k)
                if (!heading[k].isEmpty() && heading[k] != QLatin1String("Description") && !texts[k].isEmpty())
                    g.cells[{ code, heading[k] }] = texts[k];
        }
        return g;
    }
};

std::int64_t parseCents(QString text)
{
    text.remove(QLatin1Char(','));
    return std::llround(text.toDouble() * 100);
}

TEST(Crosstab, CellsAndTotalsAgreeWithTheVouchersRolledUpOnBothSides)
{
    Crosstab f;
    const Books books(f.demo);
    const QDate from(2024, 1, 1), until(2025, 12, 31);
    const QChar q = QLatin1Char('1'), h = QLatin1Char('0');
    // expense; projects (series 1) down, expense accounts (series 0) across,
    // both rolled up to level 1 (Electricity, level 3, counts under Premises)
    for (const char* dropEmpty : { "0", "1" }) {
        f.definition = QLatin1Char('C') + QLatin1String(dropEmpty) + QStringLiteral("1000011EURST01-01-2431-12-25  ");
        f.run->RunReport();
        ASSERT_TRUE(f.run->failure().isEmpty()) << f.run->failure().toStdString();
        const auto expected = books.crosstab(q, h, QStringLiteral("E"), 1, 1, QStringLiteral("EUR"), from, until);
        ASSERT_GT(expected.size(), 10u);
        const Crosstab::Grid g = f.grid();
        std::map<std::pair<QString, QString>, std::int64_t> printed;
        for (const auto& [key, text] : g.cells) {
            const QString column = key.second == QLatin1String("Total")
                ? QStringLiteral("{Row}")
                : books.codeOf(h, key.second, QStringLiteral("E"));
            ASSERT_FALSE(column.isEmpty()) << key.second.toStdString();
            printed[{ key.first, column }] = parseCents(text);
        }
        EXPECT_EQ(printed, expected) << "drop empty " << dropEmpty;

        // the rows: every selected account of series 1 (or those with an
        // entry), in stored order, the total row last
        QStringList rows;
        for (const auto& [key, a] : books.accounts)
            if (key.first == q && books.selected(q, key.second, QStringLiteral("E"), 1))
                if (*dropEmpty == '0' || expected.count({ key.second, QStringLiteral("{Row}") }))
                    rows << key.second;
        rows << QStringLiteral("{Col}");
        QStringList printedRows = g.rows;
        std::sort(rows.begin(), rows.end() - 1);
        std::sort(printedRows.begin(), printedRows.end() - 1);
        EXPECT_EQ(printedRows, rows) << "drop empty " << dropEmpty;
    }
    ASSERT_EQ(f.pdf.deliveries.size(), 2u);
    EXPECT_EQ(f.pdf.deliveries[0].caption, QStringLiteral("Preview : Crosstab"));
    EXPECT_EQ(f.dm->TblAc1.fileName(), QStringLiteral("KyoAcc.dbf"));
    EXPECT_FALSE(f.dm->TblAc1.exclusive());
}

// Vouchers of a period of their own, with the accounts of every series.
void book(const QString& folder, const char* number, double amount, std::array<const char*, 5> debit,
    std::array<const char*, 5> credit, const char* currency = "EUR")
{
    engine::Table vou;
    vou.setFolder(folder);
    vou.setFileName(QStringLiteral("KyoVou.dbf"));
    vou.open();
    std::vector<engine::Value> v(20);
    v[0] = engine::Value(number);
    v[1] = engine::Value(QDate(2030, 5, 5));
    v[2] = engine::Value(currency);
    v[3] = engine::Value(amount);
    for (int s = 0; s < 5; ++s) {
        v[std::size_t(8 + 2 * s)] = engine::Value(debit[std::size_t(s)]);
        v[std::size_t(9 + 2 * s)] = engine::Value(credit[std::size_t(s)]);
    }
    v[18] = engine::Value(QDate(2030, 5, 5));
    vou.appendRecord(v);
}

TEST(Crosstab, SignsBySideAndTypeAndEmptyAccountsGoWhenAsked)
{
    Crosstab f;
    const char* none = "000000";
    // income debited (from income to the bank) counts positive, credited negative
    book(f.demo, "90001", 250, { "4110", none, "D110", none, none }, { "1110", none, none, none, none });
    book(f.demo, "90002", 40, { "1110", none, none, none, none }, { "4120", none, "D120", none, none });
    // an expense debited counts negative, on the rolled-up accounts
    book(f.demo, "90003", 100, { "6110", "P110", none, none, none }, { "1110", none, none, none, none });
    const QString period = QStringLiteral("EURST01-01-3031-12-30  ");

    // income, series 0 down and series 2 across, both to level 2; only
    // accounts with an entry
    f.definition = QStringLiteral("C10210022") + period;
    f.run->RunReport();
    Crosstab::Grid g = f.grid();
    using Cells = std::map<std::pair<QString, QString>, QString>;
    EXPECT_EQ(g.cells,
        (Cells { { { "4110", "Regular donors" }, "250.00" }, { { "4110", "Total" }, "250.00" },
            { { "4120", "Occasional donors" }, "-40.00" }, { { "4120", "Total" }, "-40.00" },
            { { "{Col}", "Regular donors" }, "250.00" }, { { "{Col}", "Occasional donors" }, "-40.00" },
            { { "{Col}", "Total" }, "210.00" } }));
    EXPECT_EQ(g.rows, (QStringList { "4110", "4120", "{Col}" }));
    ASSERT_EQ(g.headings.size(), 1u);
    EXPECT_EQ(g.headings[0].mid(0, 4), (QStringList { "Description", "Regular donors", "Occasional donors", "Total" }));

    // the selections: a filter that leaves out 4110 down, a tag list that
    // takes only D110 across; neither cell is left
    f.definition = QStringLiteral("C10210022") + period + QStringLiteral("AccCod <> '4110'\\vh/@TAG") + QChar(0xBB)
        + QStringLiteral("2D110  ");
    f.run->RunReport();
    g = f.grid();
    EXPECT_EQ(g.cells, Cells {});
    EXPECT_EQ(g.rows, QStringList { "{Col}" });
    ASSERT_EQ(g.headings.size(), 1u);
    EXPECT_EQ(g.headings[0].mid(0, 2), (QStringList { "Description", "Total" }));

    // converted into the target currency on the value date: 100 USD more on
    // the first cell
    book(f.demo, "90004", 100, { "4110", none, "D110", none, none }, { "1510", none, none, none, none }, "USD");
    f.definition = QStringLiteral("C10210022EURCT01-01-3031-12-30  ");
    f.run->RunReport();
    g = f.grid();
    const double usd = 100 * f.currencies.CurRate(u"USD", QDate(2030, 5, 5)) / f.currencies.CurRate(u"EUR", QDate(2030, 5, 5));
    ASSERT_NE(usd, 100);
    EXPECT_EQ(g.cells.at({ "4110", "Regular donors" }), QString::number(250 + std::round(usd * 100) / 100, 'f', 2));
    EXPECT_EQ(g.cells.at({ "{Col}", "Total" }), QString::number(210 + std::round(usd * 100) / 100, 'f', 2));
    // in the accounts' currencies too: a total never adds two currencies,
    // so every mode but the selected one converts; the selected one leaves
    // the USD voucher out
    for (const char* mode : { "A", "S" }) {
        f.definition = QStringLiteral("C10210022EUR") + QLatin1String(mode) + QStringLiteral("T01-01-3031-12-30  ");
        f.run->RunReport();
        g = f.grid();
        const double extra = mode[0] == 'S' ? 0 : std::round(usd * 100) / 100;
        EXPECT_EQ(g.cells.at({ "4110", "Regular donors" }), QString::number(250 + extra, 'f', 2)) << mode;
        EXPECT_EQ(g.cells.at({ "{Col}", "Total" }), QString::number(210 + extra, 'f', 2)) << mode;
    }

    // expense, projects (series 1) down and series 0 across, both to level
    // 1; every account, those without entries with empty cells
    f.definition = QStringLiteral("C01000011") + period;
    f.run->RunReport();
    g = f.grid();
    EXPECT_EQ(g.cells,
        (Cells { { { "P100", "Personnel" }, "-100.00" }, { { "P100", "Total" }, "-100.00" },
            { { "{Col}", "Personnel" }, "-100.00" }, { { "{Col}", "Total" }, "-100.00" } }));
    EXPECT_EQ(g.rows, (QStringList { "P000", "P100", "P200", "P300", "P900", "{Col}" }));
    // six accounts and the total need two slices with two decimals
    ASSERT_EQ(g.headings.size(), 2u);
    EXPECT_EQ(g.headings[0].mid(0, 5), (QStringList { "Description", "Expenses", "Personnel", "Premises", "Office" }));
    EXPECT_EQ(g.headings[1].mid(0, 4), (QStringList { "Travel", "Programme costs", "Total", "" }));
}

// A grid wider than a page: 20 expense accounts and the total across, in
// four slices of their own pages, each with its headings; the column totals
// stand under their headings where the pitch puts them.
TEST(Crosstab, WideGridPrintsInSlicesWithTheirHeadingsAndTotals)
{
    Crosstab f;
    const Books books(f.demo);
    f.definition = QStringLiteral("C01000012EURST01-01-2431-12-25  ");
    f.run->RunReport();
    ASSERT_EQ(f.pdf.files.size(), 1u);
    const auto expected = books.crosstab(QLatin1Char('1'), QLatin1Char('0'), QStringLiteral("E"), 1, 2,
        QStringLiteral("EUR"), QDate(2024, 1, 1), QDate(2025, 12, 31));

    // the columns as the test expects them: series 0 expense accounts of
    // levels 0 to 2 in stored order, then the total
    std::vector<std::pair<QString, QString>> columns; // code, description
    {
        engine::Table acc;
        acc.setFolder(f.demo);
        acc.setFileName(QStringLiteral("KyoAcc.dbf"));
        acc.open();
        for (acc.first(); !acc.eof(); acc.next()) {
            const QString code = acc.field(u"ACCCOD").asString().trimmed();
            if (acc.field(u"ACCSER").asString() == QLatin1String("0")
                && books.selected(QLatin1Char('0'), code, QStringLiteral("E"), 2))
                columns.push_back({ code, acc.field(u"ACCDES").asString().trimmed() });
        }
        columns.push_back({ QStringLiteral("{Row}"), QStringLiteral("Total") });
    }
    ASSERT_EQ(columns.size(), 21u);
    // two decimals, 21 columns: 4 slices of 6 (5 beside the descriptions,
    // 4 in the last), font 8, pitch 130, code 54
    const int perSlice = 6, pitch = 130, code = 54;
    const auto words = pdfWords(f.pdf.files[0]);
    std::set<int> pages;
    for (const auto& w : words)
        pages.insert(w.page);
    ASSERT_EQ(pages.size(), 4u);

    auto onPage = [&](int page) {
        std::vector<test::PdfWord> out;
        for (const auto& w : words)
            if (w.page == page)
                out.push_back(w);
        return out;
    };
    std::size_t next = 0;
    for (int page = 1; page <= 4; ++page) {
        const auto here = onPage(page);
        // each slice starts its own page: the page header and, in the
        // footer, the slice and the page within it
        auto lineOf = [&](const QString& word) {
            const auto at = std::find_if(here.begin(), here.end(), [&](const auto& w) { return w.text == word; });
            std::vector<test::PdfWord> line;
            if (at != here.end())
                for (const auto& w : here)
                    if (std::abs(w.yMin - at->yMin) < 1)
                        line.push_back(w);
            std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
            QStringList texts;
            for (const auto& w : line)
                texts << w.text;
            return texts.join(QLatin1Char(' '));
        };
        EXPECT_TRUE(lineOf(QStringLiteral("Crosstab")).startsWith(QStringLiteral("Crosstab [Projects] \\ [Main]")))
            << lineOf(QStringLiteral("Crosstab")).toStdString();
        EXPECT_TRUE(lineOf(QStringLiteral("Page")).startsWith(QStringLiteral("Page H %1 V 1").arg(page)))
            << lineOf(QStringLiteral("Page")).toStdString();
        // the heading row: the line of "Account"
        const auto account = std::find_if(here.begin(), here.end(), [](const auto& w) { return w.text == "Account"; });
        ASSERT_NE(account, here.end());
        EXPECT_NEAR(account->xMin, unitsToPoints(0), 0.5);
        const double headingY = account->yMin;
        // the total row: the line whose code is {Col}
        const auto totalRow = std::find_if(here.begin(), here.end(), [](const auto& w) { return w.text == "{Col}"; });
        ASSERT_NE(totalRow, here.end());
        const int first = page == 1 ? 1 : 0;
        if (page == 1) {
            const auto des = std::find_if(here.begin(), here.end(), [&](const auto& w) {
                return w.text == "Description" && std::abs(w.yMin - headingY) < 1;
            });
            ASSERT_NE(des, here.end());
            EXPECT_NEAR(des->xMin, unitsToPoints(code), 0.5);
        }
        for (int k = first; k < perSlice && next < columns.size(); ++k, ++next) {
            const double right = unitsToPoints(code + k * pitch + pitch - 1);
            const QString lastWord = columns[next].second.split(QLatin1Char(' ')).last();
            const bool headed = std::any_of(here.begin(), here.end(), [&](const auto& w) {
                return w.text == lastWord && std::abs(w.yMin - headingY) < 1 && std::abs(w.xMax - right) < 1;
            });
            EXPECT_TRUE(headed) << page << " " << columns[next].second.toStdString();
            const auto total = expected.find({ QStringLiteral("{Col}"), columns[next].first });
            if (total == expected.end())
                continue;
            const auto printed = std::find_if(here.begin(), here.end(), [&](const auto& w) {
                return std::abs(w.yMin - totalRow->yMin) < 1 && std::abs(w.xMax - right) < 1;
            });
            ASSERT_NE(printed, here.end()) << columns[next].second.toStdString();
            EXPECT_EQ(parseCents(printed->text), total->second) << columns[next].second.toStdString();
        }
    }
    EXPECT_EQ(next, columns.size());
}

} // namespace
