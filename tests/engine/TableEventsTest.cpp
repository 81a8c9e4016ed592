#include "TestFolder.h"

#include "engine/EngineError.h"
#include "engine/Table.h"

using namespace kyo::engine;
using kyo::test::TestFolder;
using kyo::test::sampleFields;

namespace {

struct Journal {
    TestFolder dir;
    Table tbl{QStringLiteral("TblVou")};
    DataSource ds{QStringLiteral("dsVou"), &tbl};
    QStringList events;
    Journal()
    {
        DbfFile::create(dir.file("KyoVou.dbf"), sampleFields());
        tbl.setFolder(dir.path());
        tbl.setFileName(QStringLiteral("KyoVou.dbf"));
        auto log = [this](const char* name) { return [this, name](Dataset&) { events << QString::fromLatin1(name); }; };
        tbl.beforeEdit = log("beforeEdit");
        tbl.beforeInsert = log("beforeInsert");
        tbl.onNewRecord = [this](Dataset& d) {
            events << QStringLiteral("onNewRecord");
            d.field(u"USR").setInteger(3);  // start values set by the rule
        };
        tbl.beforePost = log("beforePost");
        tbl.afterPost = log("afterPost");
        tbl.beforeCancel = log("beforeCancel");
        tbl.beforeDelete = log("beforeDelete");
        tbl.afterDelete = log("afterDelete");
        ds.onDataChange = [this](DataSource&, int field) {
            if (field >= 0)
                events << QStringLiteral("change:") + tbl.fieldDefs()[static_cast<size_t>(field)].name;
        };
        tbl.open();
    }
};

} // namespace

TEST(TableEvents, FireInTheOrderOfADesktopDatabase)
{
    Journal j;
    j.tbl.append();
    j.tbl.field(u"CODE").setString(QStringLiteral("00001"));
    j.tbl.post();
    EXPECT_EQ(j.tbl.field(u"USR").asInteger(), 3);
    j.tbl.edit();
    j.ds.setFieldValue(2, 12.5);
    j.tbl.cancel();
    EXPECT_TRUE(j.tbl.field(u"AMOUNT").isNull());
    j.ds.setFieldValue(2, 7.0);  // auto-edit through the data source
    j.tbl.post();
    j.tbl.remove();
    const QStringList expected = {
        QStringLiteral("beforeInsert"), QStringLiteral("onNewRecord"), QStringLiteral("change:USR"),
        QStringLiteral("change:CODE"),  QStringLiteral("beforePost"),  QStringLiteral("afterPost"),
        QStringLiteral("beforeEdit"),   QStringLiteral("change:AMOUNT"), QStringLiteral("beforeCancel"),
        QStringLiteral("beforeEdit"),   QStringLiteral("change:AMOUNT"), QStringLiteral("beforePost"),
        QStringLiteral("afterPost"),    QStringLiteral("beforeDelete"),  QStringLiteral("afterDelete"),
    };
    EXPECT_EQ(j.events, expected);
    EXPECT_TRUE(j.tbl.isEmpty());
}

TEST(TableEvents, AnAbortCancelsTheGuardedOperationSilently)
{
    Journal j;
    j.tbl.appendRecord({QStringLiteral("00001"), QDate(2005, 1, 1), 1.0});
    int refusals = 0;
    auto refuse = [&](Dataset&) {
        ++refusals;
        throw Abort();
    };

    j.tbl.beforePost = refuse;
    j.tbl.edit();
    j.tbl.field(u"AMOUNT").setFloat(2.0);
    EXPECT_THROW(j.tbl.post(), Abort);
    EXPECT_EQ(j.tbl.state(), Dataset::State::Edit);  // the edit stays open for the user to correct
    j.tbl.cancel();
    j.tbl.beforePost = nullptr;

    j.tbl.beforeDelete = refuse;
    EXPECT_THROW(j.tbl.remove(), Abort);
    j.tbl.beforeEdit = refuse;
    EXPECT_THROW(j.tbl.edit(), Abort);
    EXPECT_EQ(j.tbl.state(), Dataset::State::Browse);
    j.tbl.beforeInsert = refuse;
    EXPECT_THROW(j.tbl.append(), Abort);
    EXPECT_EQ(j.tbl.state(), Dataset::State::Browse);

    EXPECT_EQ(refusals, 4);
    ASSERT_EQ(j.tbl.recordCount(), 1);
    j.tbl.first();
    EXPECT_DOUBLE_EQ(j.tbl.field(u"AMOUNT").asFloat(), 1.0);
}

TEST(TableEvents, AValueTheFieldCannotHoldIsRefusedWhenSet)
{
    Journal j;
    j.tbl.append();
    EXPECT_THROW(j.tbl.field(u"AMOUNT").setFloat(1e20), EngineError);
    EXPECT_THROW(j.tbl.field(u"TEXT").setString(QStringLiteral("日本")), EngineError);
    j.tbl.field(u"TEXT").setString(QStringLiteral("ok"));
    j.tbl.post();
    EXPECT_EQ(j.tbl.recordCount(), 1);
    EXPECT_THROW(j.tbl.field(u"NOSUCH"), EngineError);
}
