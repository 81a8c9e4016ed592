#include "TestFolder.h"

#include "engine/EngineError.h"
#include "engine/Table.h"

#include <QDir>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kyo::engine;
using kyo::test::TestFolder;
using kyo::test::appendSample;
using kyo::test::sampleFields;

namespace {

// The account layout the filters and locates of the chart of accounts use.
FieldList accountFields()
{
    return {FieldDef::character(QStringLiteral("ACCSER"), 1), FieldDef::character(QStringLiteral("ACCTYP"), 1),
            FieldDef::character(QStringLiteral("ACCCOD"), 6), FieldDef::numeric(QStringLiteral("ACCLEV"), 6, 0),
            FieldDef::character(QStringLiteral("ACCDES"), 20), FieldDef::logical(QStringLiteral("ACCHSB"))};
}

struct Accounts {
    TestFolder dir;
    Table tbl{QStringLiteral("TblAcc")};
    Accounts()
    {
        DbfFile::create(dir.file("KyoAcc.dbf"), accountFields());
        tbl.setFolder(dir.path());
        tbl.setFileName(QStringLiteral("KyoAcc.dbf"));
        tbl.open();
        const std::vector<std::vector<Value>> rows = {
            {"0", "I", "100000", 0, "Sales", true},    {"0", "I", "110000", 1, "Sales EU", false},
            {"0", "E", "200000", 0, "Costs", false},   {"1", "I", "100000", 0, "Project A", false},
            {"1", "T", "300000", 3, "Transfers", false}, {"0", "S", "000000", 0, "System", false},
        };
        for (const auto& row : rows)
            tbl.appendRecord(row);
    }
    QStringList codes()
    {
        QStringList out;
        for (tbl.first(); !tbl.eof(); tbl.next())
            out << tbl.field(u"ACCSER").asString() + tbl.field(u"ACCCOD").asString();
        return out;
    }
};

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

} // namespace

TEST(Table, NavigatesInStoredOrderAndHidesDeletedRecords)
{
    Accounts a;
    EXPECT_EQ(a.tbl.recordCount(), 6);
    a.tbl.first();
    EXPECT_TRUE(a.tbl.bof());
    EXPECT_EQ(a.tbl.field(u"ACCCOD").asString(), QStringLiteral("100000"));
    a.tbl.next();
    a.tbl.remove();  // 110000 goes; the cursor moves to the following record
    EXPECT_EQ(a.tbl.field(u"ACCCOD").asString(), QStringLiteral("200000"));
    EXPECT_EQ(a.codes(), list({"0100000", "0200000", "1100000", "1300000", "0000000"}));
    a.tbl.last();
    EXPECT_TRUE(a.tbl.eof());
    EXPECT_EQ(a.tbl.field(u"ACCCOD").asString(), QStringLiteral("000000"));
    a.tbl.prior();
    EXPECT_EQ(a.tbl.field(u"ACCCOD").asString(), QStringLiteral("300000"));
    EXPECT_EQ(a.tbl.recordCount(), 5);
}

TEST(Table, FiltersUseTheLocalSqlConditionDialect)
{
    Accounts a;
    const std::pair<const char*, QStringList> cases[] = {
        {"AccSer='0' and AccTyp='I' and not AccHsb", list({"0110000"})},
        {"(AccSer='1') and (AccLev=3)", list({"1300000"})},
        {"ACCSER = '0' AND ACCTYP <> 'S'", list({"0100000", "0110000", "0200000"})},
        {"AccTyp='E' or AccSer='1'", list({"0200000", "1100000", "1300000"})},
        {"ACCDES = 'Sales   '", list({"0100000"})},  // trailing blanks do not count
    };
    for (const auto& [filter, expected] : cases) {
        SCOPED_TRACE(filter);
        a.tbl.setFilter(QString::fromUtf8(filter));
        EXPECT_EQ(a.codes(), expected);
        EXPECT_EQ(a.tbl.recordCount(), expected.size());
    }
    a.tbl.setFilter(QString());
    EXPECT_EQ(a.tbl.recordCount(), 6);
    EXPECT_THROW(a.tbl.setFilter(QStringLiteral("NOSUCHFIELD = 'x'")), EngineError);
}

TEST(Table, LocateOnOneOrSeveralFields)
{
    Accounts a;
    EXPECT_TRUE(a.tbl.locate(QStringLiteral("AccSer;AccCod"), {Value("1"), Value("100000")}));
    EXPECT_EQ(a.tbl.field(u"ACCDES").asString(), QStringLiteral("Project A"));
    EXPECT_TRUE(a.tbl.locate(QStringLiteral("ACCCOD"), {Value("200000")}));
    EXPECT_EQ(a.tbl.field(u"ACCDES").asString(), QStringLiteral("Costs"));
    // not found: the cursor stays where it was
    EXPECT_FALSE(a.tbl.locate(QStringLiteral("ACCCOD"), {Value("999999")}));
    EXPECT_EQ(a.tbl.field(u"ACCDES").asString(), QStringLiteral("Costs"));
    // exact by default; partial and case-insensitive on request (the voucher browser's Find)
    EXPECT_FALSE(a.tbl.locate(QStringLiteral("ACCDES"), {Value("sales e")}));
    EXPECT_TRUE(a.tbl.locate(QStringLiteral("ACCDES"), {Value("sales e")}, {true, true}));
    EXPECT_EQ(a.tbl.field(u"ACCCOD").asString(), QStringLiteral("110000"));
    // within the filter only
    a.tbl.setFilter(QStringLiteral("ACCSER='1'"));
    EXPECT_FALSE(a.tbl.locate(QStringLiteral("ACCCOD"), {Value("200000")}));
    EXPECT_THROW(a.tbl.locate(QStringLiteral("ACCCOD;ACCSER"), {Value("1")}), EngineError);
}

TEST(Table, PostingAnEditRewritesOnlyTheFieldsThatChanged)
{
    Accounts a;
    a.tbl.close();
    QByteArray bytes = a.dir.read("KyoAcc.dbf");
    const int headerLength = 32 + 32 * 6 + 1;
    const int recordLength = 1 + 1 + 1 + 6 + 6 + 20 + 1;
    const int desOffset = headerLength + 1 + 1 + 1 + 6 + 6;
    bytes[desOffset + 15] = '\x01';  // a byte another program left
    a.dir.write("KyoAcc.dbf", bytes);
    a.tbl.open();
    a.tbl.edit();
    a.tbl.field(u"ACCLEV").setInteger(7);
    a.tbl.post();
    const QByteArray after = a.dir.read("KyoAcc.dbf");
    EXPECT_EQ(after[desOffset + 15], '\x01');
    EXPECT_EQ(after.mid(headerLength + 1 + 1 + 1 + 6, 6), QByteArray("     7"));
    EXPECT_EQ(after.size(), headerLength + 6 * recordLength + 1);
}

TEST(Table, BookmarksSurviveAppendsByAnotherProcess)
{
    TestFolder dir;
    DbfFile::create(dir.file("KyoVou.dbf"), sampleFields());
    Table t;
    t.setFolder(dir.path());
    t.setFileName(QStringLiteral("KyoVou"));
    t.open();
    for (int i = 1; i <= 3; ++i)
        t.appendRecord({QStringLiteral("0000%1").arg(i), QDate(2005, 1, i), 10.0 * i, QStringLiteral("mine")});
    t.first();
    t.next();
    const Bookmark mark = t.bookmark();
    const pid_t child = fork();
    if (child == 0) {
        try {
            auto f = DbfFile::open(dir.file("KyoVou.dbf"));
            for (int i = 4; i <= 50; ++i)
                appendSample(*f, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QDate(2005, 2, 1), i, QStringLiteral("theirs"));
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    t.last();
    EXPECT_EQ(t.field(u"CODE").asString(), QStringLiteral("00050"));
    EXPECT_EQ(t.recordCount(), 50);
    t.gotoBookmark(mark);
    EXPECT_EQ(t.field(u"CODE").asString(), QStringLiteral("00002"));
    EXPECT_DOUBLE_EQ(t.field(u"AMOUNT").asFloat(), 20.0);
}

TEST(Table, ExclusiveOpenEmptyAndPack)
{
    Accounts a;
    Table other;
    other.setFolder(a.dir.path());
    other.setFileName(QStringLiteral("KYOACC.DBF"));
    other.setExclusive(true);
    EXPECT_THROW(other.open(), EngineError);  // a.tbl holds it shared
    EXPECT_FALSE(other.isOpen());
    a.tbl.first();
    a.tbl.remove();
    a.tbl.close();
    other.open();
    EXPECT_EQ(other.recordCount(), 5);
    other.pack();
    EXPECT_EQ(other.file()->recordCount(), 5u);
    EXPECT_EQ(other.field(u"ACCCOD").asString(), QStringLiteral("110000"));
    other.emptyTable();
    EXPECT_TRUE(other.isEmpty());
    EXPECT_TRUE(other.eof());
}

TEST(Table, AppendAllCopiesByPositionWithoutConvertingText)
{
    TestFolder dir;
    // A 1251 source: its bytes must arrive unchanged in the 1252 target.
    DbfFile::create(dir.file("src.dbf"), {FieldDef::character(QStringLiteral("A"), 4), FieldDef::numeric(QStringLiteral("B"), 5, 0)}, 1251);
    DbfFile::create(dir.file("dst.dbf"), {FieldDef::character(QStringLiteral("X"), 4), FieldDef::numeric(QStringLiteral("Y"), 8, 2),
                                         FieldDef::character(QStringLiteral("Z"), 2)});
    Table src, dst;
    src.setFolder(dir.path());
    src.setFileName(QStringLiteral("src"));
    src.open();
    src.appendRecord({QStringLiteral("Жук"), 5});
    src.appendRecord({QStringLiteral("ab"), Value()});
    dst.setFolder(dir.path());
    dst.setFileName(QStringLiteral("dst"));
    dst.open();
    dst.appendAll(src);
    ASSERT_EQ(dst.recordCount(), 2);
    dst.first();
    EXPECT_EQ(dst.field(u"X").asString(), QString::fromLatin1("\xC6\xF3\xEA"));  // the 1251 bytes, read as 1252
    EXPECT_DOUBLE_EQ(dst.field(u"Y").asFloat(), 5.0);
    EXPECT_TRUE(dst.field(u"Z").asString().isEmpty());
    dst.next();
    EXPECT_TRUE(dst.field(u"Y").isNull());
}

TEST(Table, UsableFromAWorkerThread)
{
    Accounts a;
    double levels = 0;
    std::thread worker([&] {
        for (a.tbl.first(); !a.tbl.eof(); a.tbl.next())
            levels += a.tbl.field(u"ACCLEV").asFloat();
        a.tbl.first();
        a.tbl.edit();
        a.tbl.field(u"ACCDES").setString(QStringLiteral("from the worker"));
        a.tbl.post();
    });
    worker.join();
    EXPECT_EQ(levels, 4.0);
    a.tbl.first();
    EXPECT_EQ(a.tbl.field(u"ACCDES").asString(), QStringLiteral("from the worker"));
}

TEST(Table, AppendAllIsAllOrNothingAndEndsOnItself)
{
    TestFolder dir;
    DbfFile::create(dir.file("src.dbf"), {FieldDef::numeric(QStringLiteral("N"), 12, 0)});
    DbfFile::create(dir.file("dst.dbf"), {FieldDef::numeric(QStringLiteral("N"), 3, 0)});
    Table src, dst;
    src.setFolder(dir.path());
    src.setFileName(QStringLiteral("src"));
    src.open();
    for (int i = 1; i <= 1500; ++i)
        src.appendRecord({i < 1200 ? 7 : 123456});  // rows from 1200 on do not fit N(3,0)
    dst.setFolder(dir.path());
    dst.setFileName(QStringLiteral("dst"));
    dst.open();
    EXPECT_THROW(dst.appendAll(src), EngineError);
    EXPECT_EQ(dst.recordCount(), 0);  // nothing of the rows before the one that failed

    src.appendAll(src);  // the rows it held at the start, once
    EXPECT_EQ(src.recordCount(), 3000);
}
