#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "reportengine/PageStore.h"
#include "reportengine/PreparedReport.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

using namespace kyo;
using namespace kyo::reportengine;

namespace {

PrintedItem item(PrintedItem::Kind kind, double x, double y, const QString& text, engine::Value value)
{
    PrintedItem i;
    i.kind = kind;
    i.rect = QRectF(x, y, 80.25, 14);
    i.text = text;
    i.value = std::move(value);
    return i;
}

void expectSame(const PrintedItem& a, const PrintedItem& b, const char* where)
{
    EXPECT_EQ(a.kind, b.kind) << where;
    EXPECT_EQ(a.alignment, b.alignment) << where;
    EXPECT_EQ(a.wordWrap, b.wordWrap) << where;
    EXPECT_EQ(a.decimals, b.decimals) << where;
    EXPECT_EQ(a.font, b.font) << where;
    EXPECT_EQ(a.penWidth, b.penWidth) << where;
    EXPECT_EQ(a.rect, b.rect) << where;
    EXPECT_EQ(a.text, b.text) << where;
    EXPECT_TRUE(a.value == b.value) << where << ": " << a.value.toString().toStdString();
    EXPECT_EQ(a.value.isInt(), b.value.isInt()) << where;
    EXPECT_EQ(a.line, b.line) << where;
    EXPECT_EQ(a.column, b.column) << where;
}

// Every kind of item and of value comes back exactly, from pages read in
// any order.
TEST(PageStore, ItemsComeBackExactlyInAnyOrder)
{
    std::vector<PreparedPage> pages(3);
    auto& first = pages[0].items;
    first.push_back(item(PrintedItem::Kind::Text, 10, 0.1, QStringLiteral("Grüße ⟨1⟩"), engine::Value(QStringLiteral("Grüße ⟨1⟩"))));
    first.push_back(item(PrintedItem::Kind::Text, 10, 14.3, QStringLiteral("1,234.50"), engine::Value(1234.5)));
    first.back().decimals = 2;
    first.back().alignment = HAlign::Right;
    first.back().line = 7;
    first.back().column = 3;
    first.push_back(item(PrintedItem::Kind::Text, 10, 28, QStringLiteral("42"), engine::Value(std::int64_t { -42000000000 })));
    first.push_back(item(PrintedItem::Kind::Text, 90, 28, QStringLiteral("24.12.2026"), engine::Value(QDate(2026, 12, 24))));
    first.push_back(item(PrintedItem::Kind::Text, 170, 28, QStringLiteral("yes"), engine::Value(true)));
    first.push_back(item(PrintedItem::Kind::Text, 250, 28, QStringLiteral("shown"), engine::Value(QStringLiteral("stored"))));
    first.push_back(item(PrintedItem::Kind::Text, 250, 28, QString(), engine::Value()));
    first.push_back(item(PrintedItem::Kind::Line, 0, 40.5, QString(), engine::Value()));
    first.back().penWidth = 0.5f;
    first.push_back(item(PrintedItem::Kind::Frame, 5, 50, QString(), engine::Value()));
    first.back().wordWrap = true;
    first.back().font = 3;
    pages[1].items.push_back(item(PrintedItem::Kind::PageExpression, 700, 1200, QStringLiteral("XprPag"), engine::Value()));
    // the third page is empty

    PageStore store;
    for (const PreparedPage& p : pages)
        store.append(p);
    ASSERT_EQ(store.count(), 3);
    for (int p : { 2, 0, 1, 0 }) {
        const PreparedPage back = store.read(p);
        ASSERT_EQ(back.items.size(), pages[std::size_t(p)].items.size()) << p;
        for (std::size_t i = 0; i < back.items.size(); ++i)
            expectSame(back.items[i], pages[std::size_t(p)].items[i], "item");
    }
    EXPECT_THROW(store.read(3), std::out_of_range);
    EXPECT_THROW(store.read(-1), std::out_of_range);
}

// A layout whose controls stand somewhere new on every print has more
// shapes than the store keeps a table of: the rest go whole with each item.
TEST(PageStore, ShapesBeyondTheTableStillComeBack)
{
    PageStore store;
    const int n = PageStore::kMaxShapes + 50;
    PreparedPage page;
    for (int i = 0; i < n; ++i)
        page.items.push_back(item(PrintedItem::Kind::Text, i * 0.5, i, QString::number(i), engine::Value(double(i))));
    store.append(page);
    store.append(page);
    const PreparedPage back = store.read(1);
    ASSERT_EQ(back.items.size(), std::size_t(n));
    for (int i : { 0, PageStore::kMaxShapes - 1, PageStore::kMaxShapes, n - 1 })
        expectSame(back.items[std::size_t(i)], page.items[std::size_t(i)], "shape");
}

int noSpace(engine::AtomicFile::IoCall call, size_t&)
{
    return call == engine::AtomicFile::IoCall::Write ? ENOSPC : 0;
}

// A report whose pages do not fit in the temporary folder fails with a
// message that says where, instead of showing a report with pages missing.
TEST(PageStore, AFullOrMissingTemporaryFolderIsAClearError)
{
    Report report;
    Control title;
    title.name = QStringLiteral("Title");
    title.caption = QStringLiteral("Title");
    title.width = 100;
    report.addBand(QStringLiteral("Head"), BandKind::PageHeader, 20).add(title);

    engine::AtomicFile::setFaultHook(noSpace);
    try {
        Prepare(report);
        ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const engine::EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("temporary folder"))) << e.message().toStdString();
    }
    engine::AtomicFile::setFaultHook(nullptr);

    const bool hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    QTemporaryDir dir;
    qputenv("TMPDIR", (dir.path() + QStringLiteral("/gone")).toLocal8Bit());
    EXPECT_THROW(Prepare(report), engine::EngineError);
    if (hadTmpdir)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(Prepare(report).pageCount(), 1);
}

} // namespace
