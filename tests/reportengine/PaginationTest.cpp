#include "engine/DbfFile.h"
#include "engine/Table.h"
#include "reportengine/PagePainter.h"
#include "reportengine/PreparedReport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;
using namespace kyo::reportengine;

namespace {

// Five records in two currencies over a layout with every kind of band:
// the group on the currency starts each group on a new page, a detail
// hook leaves out negative amounts.
struct GroupedReport {
    QTemporaryDir dir;
    engine::Table table;
    Report report;

    GroupedReport()
    {
        const QString folder = dir.path() + QLatin1Char('/');
        engine::DbfFile::create(folder + QStringLiteral("t.dbf"),
            { engine::FieldDef::character(QStringLiteral("CUR"), 3), engine::FieldDef::numeric(QStringLiteral("AMT"), 10, 2) });
        table.setFolder(folder);
        table.setFileName(QStringLiteral("t.dbf"));
        table.open();
        const std::pair<const char*, double> rows[] = { { "EUR", 1 }, { "EUR", -2 }, { "EUR", 3 }, { "USD", 4 }, { "USD", 5 } };
        for (const auto& [cur, amt] : rows)
            table.appendRecord({ engine::Value(QString::fromLatin1(cur)), engine::Value(amt) });

        auto text = [](const char* name, ControlKind kind, const QString& what) {
            Control c;
            c.name = QString::fromLatin1(name);
            c.kind = kind;
            c.width = 200;
            c.height = 10;
            (kind == ControlKind::DataField ? c.field : kind == ControlKind::Expression ? c.expression : c.caption) = what;
            return c;
        };
        report.addBand(QStringLiteral("Head"), BandKind::PageHeader, 20).add(text("Title", ControlKind::Label, QStringLiteral("Title")));
        Band& group = report.addBand(QStringLiteral("Group"), BandKind::GroupHeader, 10);
        group.groupExpression = QStringLiteral("CUR");
        group.forceNewPage = true;
        group.add(text("GroupName", ControlKind::Expression, QStringLiteral("'Currency ' + CUR")));
        Band& detail = report.addBand(QStringLiteral("Detail"), BandKind::Detail, 10);
        Control amount = text("Amount", ControlKind::DataField, QStringLiteral("AMT"));
        amount.mask = QStringLiteral("0.00");
        detail.add(amount);
        detail.beforePrint = [this](Band&, bool& print) { print = table.field(u"AMT").asFloat() >= 0; };
        Band& foot = report.addBand(QStringLiteral("GroupFoot"), BandKind::GroupFooter, 10);
        foot.groupExpression = QStringLiteral("CUR");
        foot.add(text("FootName", ControlKind::Expression, QStringLiteral("'End ' + CUR")));
        report.addBand(QStringLiteral("Sum"), BandKind::Summary, 10).add(text("Total", ControlKind::Label, QStringLiteral("Total")));
        report.addBand(QStringLiteral("Foot"), BandKind::PageFooter, 10)
            .add(text("Pages", ControlKind::Expression, QStringLiteral("'p' + PageNumber + '/' + PageCount")));
        report.setDataset(&table);
    }
};

// The texts of a page top to bottom, page expressions drawn as on paper.
QStringList pageTexts(const PreparedReport& r, int page)
{
    std::vector<std::pair<double, QString>> items;
    for (const PrintedItem& item : r.page(page).items)
        if (item.kind != PrintedItem::Kind::Line)
            items.emplace_back(item.rect.top(),
                item.kind == PrintedItem::Kind::PageExpression ? pageExpressionText(r, item, page) : item.text);
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& [y, t] : items)
        out << t;
    return out;
}

TEST(Pagination, GroupsHooksForcedPagesSummaryAndFooters)
{
    GroupedReport g;
    const PreparedReport r = Prepare(g.report);
    ASSERT_EQ(r.pageCount(), 2);
    EXPECT_EQ(pageTexts(r, 0),
        (QStringList { QStringLiteral("Title"), QStringLiteral("Currency EUR"), QStringLiteral("1.00"),
            QStringLiteral("3.00"), QStringLiteral("End EUR"), QStringLiteral("p1/2") }));
    EXPECT_EQ(pageTexts(r, 1),
        (QStringList { QStringLiteral("Title"), QStringLiteral("Currency USD"), QStringLiteral("4.00"),
            QStringLiteral("5.00"), QStringLiteral("End USD"), QStringLiteral("Total"), QStringLiteral("p2/2") }));
    // the page footer sits at the bottom of the printable area
    const double bottom = g.report.usableHeight();
    for (int p = 0; p < 2; ++p)
        for (const PrintedItem& item : r.page(p).items)
            if (item.kind == PrintedItem::Kind::PageExpression) {
                EXPECT_NEAR(item.rect.top(), bottom - 10, 1e-9);
            }
    // export rows: group headings, details and group footers, in order
    EXPECT_EQ(r.lineCount(), 2 + 4 + 2);
}

TEST(Pagination, BodyBandsBreakWhenThePageIsFull)
{
    GroupedReport g;
    g.report.band(QStringLiteral("Group"))->forceNewPage = false;
    g.report.band(QStringLiteral("Detail"))->height = 300; // two lines no longer fit on a page
    g.report.band(QStringLiteral("Detail"))->beforePrint = {};
    const PreparedReport r = Prepare(g.report);
    // 5 details of 300 under a header of 20 on a usable height of about 1240:
    // three per page at most, with the group bands between
    int details = 0;
    for (int p = 0; p < r.pageCount(); ++p)
        for (const PrintedItem& item : r.page(p).items) {
            EXPECT_LE(item.rect.bottom(), g.report.usableHeight() + 1e-9) << p;
            details += item.decimals == 2;
        }
    EXPECT_EQ(details, 5);
    EXPECT_EQ(r.pageCount(), 2);
}

// A group heading whose first line does not fit below it on the page goes
// to the next page with that line instead of standing alone at the foot.
TEST(Pagination, AHeadingKeptWithTheNextBandDoesNotStandAloneAtTheFoot)
{
    for (const bool keep : { false, true }) {
        SCOPED_TRACE(keep ? "kept with the next band" : "not kept");
        GroupedReport g;
        Band& group = *g.report.band(QStringLiteral("Group"));
        group.forceNewPage = false;
        group.keepWithNext = keep;
        // three EUR lines of 300 fill the page so far that the USD heading
        // still fits below them and its first line does not
        g.report.band(QStringLiteral("Detail"))->height = 300;
        g.report.band(QStringLiteral("Detail"))->beforePrint = {};
        const PreparedReport r = Prepare(g.report);
        ASSERT_EQ(r.pageCount(), 2);
        const QStringList first = pageTexts(r, 0);
        const QStringList second = pageTexts(r, 1);
        EXPECT_EQ(first.contains(QStringLiteral("Currency USD")), !keep) << first.join(u'|').toStdString();
        EXPECT_EQ(second.contains(QStringLiteral("Currency USD")), keep) << second.join(u'|').toStdString();
        if (keep) {
            EXPECT_EQ(second.mid(0, 3),
                (QStringList { QStringLiteral("Title"), QStringLiteral("Currency USD"), QStringLiteral("4.00") }));
        }
    }
}

} // namespace
