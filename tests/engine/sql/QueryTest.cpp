#include "SqlFolder.h"

#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/Table.h"
#include "engine/sql/SortKey.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace kyo::engine;
using kyo::test::lines;
using kyo::test::SqlFolder;

namespace
{

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

FieldList voucherFields()
{
    return { FieldDef::character(q("VOUNUM"), 5), FieldDef::date(q("VOUDAT")), FieldDef::character(q("VOUCUR"), 3),
        FieldDef::numeric(q("VOUAMT"), 12, 2), FieldDef::character(q("VOUDES"), 10) };
}

void makeVouchers(const SqlFolder& f)
{
    f.create(q("vou.dbf"), voucherFields(),
        { { "00001", QDate(2005, 1, 3), "EUR", 10.0, "a" }, { "00002", QDate(2005, 1, 2), "USD", 20.0, "b" },
            { "00003", QDate(2005, 1, 3), "EUR", 5.5, "c" }, { "00004", QDate(2005, 2, 1), "CHF", 7.25, "d" } });
}

std::vector<std::int64_t> sourceRecords(Query& query)
{
    std::vector<std::int64_t> out;
    for (query.first(); !query.eof(); query.next())
        out.push_back(query.sourceRecord());
    return out;
}

// Deterministic rows of every kind, with ties, nulls and letters beyond ASCII.
void makeMixed(const SqlFolder& f, int count)
{
    const char* texts[] = { "", "a", "A", "ab", "äb", "Äb", "Zz", "b c", "10", "9", "ab c", "abcdef" };
    std::vector<std::vector<Value>> rows;
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < count; ++i) {
        const std::uint32_t k = next(100);
        rows.push_back({ q(texts[next(12)]), k < 10 ? Value() : Value(static_cast<double>(next(2000)) / 4 - 250),
            k < 5 ? Value() : Value(static_cast<int>(next(50)) - 25),
            k > 90 ? Value() : Value(QDate(2000, 1, 1).addDays(next(400))),
            k % 7 == 0 ? Value() : Value(next(2) == 1) });
    }
    f.create(q("mixed.dbf"),
        { FieldDef::character(q("TXT"), 6), FieldDef::numeric(q("AMT"), 10, 2), FieldDef::numeric(q("QTY"), 6, 0),
            FieldDef::date(q("DAY")), FieldDef::logical(q("FLAG")) },
        rows);
}

} // namespace

TEST(Query, ASingleTableSelectKeepsRecordNumbersAndReadsFieldsOnDemand)
{
    SqlFolder f;
    makeVouchers(f);
    Query query;
    query.setFolder(f.path());
    query.setSql(q("SELECT VOUNUM, VOUAMT AS AMOUNT FROM vou WHERE VOUCUR <> 'USD' ORDER BY VOUDAT DESC, VOUNUM"));
    query.open();
    ASSERT_NE(query.sourceFile(), nullptr);
    EXPECT_EQ(sourceRecords(query), (std::vector<std::int64_t> { 3, 0, 2 }));
    ASSERT_EQ(query.fieldCount(), 2);
    EXPECT_EQ(query.fieldDefs()[1].name, q("AMOUNT"));
    EXPECT_EQ(query.fieldDefs()[1].length, 12);
    EXPECT_EQ(query.recordCount(), 3);

    // another writer changes a record after the query was opened
    {
        auto other = DbfFile::open(f.file(q("vou.dbf")));
        std::vector<char> rec(static_cast<size_t>(other->recordLength()));
        other->readRecord(0, rec.data());
        const std::vector<char> original = rec;
        other->setValue(rec.data(), 3, 11.0);
        other->writeRecord(0, rec.data(), original.data());
    }
    EXPECT_EQ(SqlFolder::rowsOf(query), lines({ "00004|7.25", "00001|11", "00003|5.5" }));
    query.last();
    EXPECT_EQ(query.recordNumber(), 3);

    // anything else holds its rows
    Query grouped;
    grouped.setFolder(f.path());
    grouped.setSql(q("SELECT VOUCUR, SUM(VOUAMT) AS S, MAX(VOUDAT) AS D, COUNT(*) AS N, VOUCUR || '!' AS X "
                     "FROM vou GROUP BY VOUCUR ORDER BY VOUCUR"));
    grouped.open();
    EXPECT_EQ(grouped.sourceFile(), nullptr);
    EXPECT_EQ(SqlFolder::rowsOf(grouped),
        lines({ "CHF|7.25|2005-02-01|1|CHF!", "EUR|16.5|2005-01-03|2|EUR!", "USD|20|2005-01-02|1|USD!" }));
    const FieldList& defs = grouped.fieldDefs();
    ASSERT_EQ(defs.size(), 5u);
    EXPECT_EQ(defs[0], FieldDef::character(q("VOUCUR"), 3));
    EXPECT_EQ(defs[1].type, 'N');
    EXPECT_GE(defs[1].decimals, 2);
    EXPECT_EQ(defs[2].type, 'D');
    EXPECT_EQ(defs[3].type, 'N');
    EXPECT_EQ(defs[3].decimals, 0);
    EXPECT_EQ(defs[4], FieldDef::character(q("X"), 4));
}

TEST(Query, ItsOwnSortOrdersAsSqliteDoes)
{
    SqlFolder f;
    makeMixed(f, 3000);
    const char* orders[] = { "DAY", "TXT DESC", "AMT, TXT", "FLAG DESC, DAY, QTY DESC", "TXT, DAY", "QTY",
        "TXT ASC, AMT DESC", "Upper(TXT), AMT DESC, rowid",
        // keys of three rounds of 8 bytes, ties in each
        "FLAG, TXT, QTY DESC, DAY", "TXT DESC, FLAG, QTY, AMT",
        // a key beyond the 64 bytes sorted whole in memory
        "FLAG, TXT, QTY DESC, DAY, AMT DESC, QTY, TXT DESC, DAY DESC, AMT, QTY DESC, TXT" };
    for (const char* where : { "", " WHERE AMT > 0 OR DAY < '2000-06-01'", " WHERE AMT > 0 AND DAY < '2000-06-01'" }) {
        SCOPED_TRACE(where);
        Query plain;
        plain.setFolder(f.path());
        plain.setSql(q("SELECT * FROM mixed") + q(where));
        plain.open();
        QStringList got;
        for (std::int64_t n : sourceRecords(plain))
            got << QString::number(n);
        EXPECT_EQ(got, f.rows(q("SELECT rowid FROM mixed") + q(where) + q(" ORDER BY rowid")));
    }
    struct Back {
        ~Back() { sql::setMostSortKeyValues(65536); }
    } back;
    // keys held as their values' numbers, and (16 values at most) keys that
    // outgrow that while the rows come
    for (const size_t most : { size_t(65536), size_t(16) })
    for (const char* order : orders) {
        sql::setMostSortKeyValues(most);
        for (const char* where : { "", " WHERE AMT > 0 OR DAY < '2000-06-01'" }) {
            SCOPED_TRACE(std::string(order) + where + " values " + std::to_string(most));
            Query sorted;
            sorted.setFolder(f.path());
            sorted.setSql(q("SELECT * FROM mixed") + q(where) + q(" ORDER BY ") + q(order));
            sorted.open();
            ASSERT_NE(sorted.sourceFile(), nullptr);
            QStringList got;
            for (std::int64_t n : sourceRecords(sorted))
                got << QString::number(n);
            // ties in record order
            EXPECT_EQ(got, f.rows(q("SELECT rowid FROM mixed") + q(where) + q(" ORDER BY ") + q(order) + q(", rowid")));
        }
    }
}

TEST(Query, GroupingInTheScanGivesWhatSqlitesSorterGives)
{
    SqlFolder f;
    makeMixed(f, 3000);
    // "+column" keeps the column's collation but hides the column from the
    // table scan, so SQLite groups those rows with its own sorter
    const struct {
        const char* groups;
        const char* reference;
    } groupings[] = {
        { "TXT", "+TXT" }, { "DAY", "+DAY" }, { "AMT", "+AMT" }, { "FLAG", "+FLAG" }, { "QTY", "+QTY" },
        { "TXT, FLAG", "+TXT, +FLAG" }, { "FLAG, DAY", "+FLAG, +DAY" },
    };
    const char* shapes[] = {
        "SELECT %1, COUNT(*), SUM(AMT), MIN(TXT), MAX(DAY) FROM mixed GROUP BY %2",
        "SELECT %1, COUNT(*), SUM(QTY) FROM mixed WHERE DAY >= '2000-03-01' AND AMT > 0 GROUP BY %2",
        "SELECT %1, COUNT(*) FROM mixed WHERE AMT > 0 OR QTY < 0 GROUP BY %2 HAVING COUNT(*) > 5",
        "SELECT %1, AVG(AMT) FROM mixed GROUP BY %2 ORDER BY 2 DESC, 1",
    };
    for (const auto& g : groupings) {
        for (const char* shape : shapes) {
            const QString select = QString::fromLatin1(shape).arg(q(g.groups));
            SCOPED_TRACE(select.arg(q(g.groups)).toStdString());
            const QStringList got = f.rows(select.arg(q(g.groups)));
            EXPECT_FALSE(got.isEmpty());
            EXPECT_EQ(got, f.rows(select.arg(q(g.reference))));
        }
    }
}

TEST(Query, LocateFindsTheFirstRowInTheResultsOrder)
{
    SqlFolder f;
    makeMixed(f, 3000);
    Query sorted;
    sorted.setFolder(f.path());
    sorted.setSql(q("SELECT TXT, AMT, DAY FROM mixed WHERE AMT > 0 OR AMT IS NULL ORDER BY AMT DESC, DAY"));
    sorted.open();
    ASSERT_NE(sorted.sourceFile(), nullptr);
    // what a walk through the rows finds, computed here row by row
    auto firstByWalk = [&](const std::function<bool(Query&)>& wanted) {
        std::int64_t record = -1;
        for (sorted.first(); !sorted.eof() && record < 0; sorted.next())
            if (wanted(sorted))
                record = sorted.sourceRecord();
        return record;
    };
    struct Case {
        const char* fields;
        std::vector<Value> values;
        LocateOptions options;
        std::function<bool(Query&)> wanted;
    };
    const std::vector<Case> cases = {
        { "TXT", { q("ab") }, {}, [](Query& r) { return r.field(0).asString() == q("ab"); } },
        { "TXT", { q("AB") }, { true, true },
            [](Query& r) { return r.field(0).asString().startsWith(q("ab"), Qt::CaseInsensitive); } },
        { "TXT;DAY", { q("äb"), Value(QDate(2000, 3, 1)) }, {},
            [](Query& r) { return r.field(0).asString() == q("äb") && r.field(2).asDate() == QDate(2000, 3, 1); } },
        { "AMT", { Value() }, {}, [](Query& r) { return r.field(1).isNull(); } },
        { "AMT", { Value(-3.0) }, {}, [](Query&) { return false; } }, // not in the result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const std::int64_t expected = firstByWalk(c.wanted);
        sorted.first();
        sorted.next();
        const std::int64_t before = sorted.sourceRecord();
        EXPECT_EQ(sorted.locate(q(c.fields), c.values, c.options), expected >= 0);
        EXPECT_EQ(sorted.sourceRecord(), expected >= 0 ? expected : before);
    }
}

TEST(Query, ALiveResultWritesThroughToItsTable)
{
    SqlFolder f;
    makeVouchers(f);
    Query query;
    query.setFolder(f.path());
    query.setSql(q("SELECT * FROM vou WHERE VOUAMT > 6 ORDER BY VOUAMT DESC"));
    query.open();
    EXPECT_FALSE(query.canModify());
    EXPECT_THROW(query.edit(), EngineError);
    query.close();
    query.setLive(true);
    query.open();
    ASSERT_TRUE(query.canModify());

    query.first(); // 00002, the largest amount
    query.edit();
    query.field(u"VOUAMT").setFloat(99.5);
    EXPECT_THROW(query.field(u"VOUDES").setString(q("Ω")), EngineError);
    query.post();
    EXPECT_EQ(query.field(u"VOUAMT").asFloat(), 99.5);

    query.append();
    query.field(u"VOUNUM").setString(q("00005"));
    query.field(u"VOUDAT").setDate(QDate(2005, 3, 1));
    query.post();
    EXPECT_EQ(query.sourceRecord(), 4);
    EXPECT_EQ(query.recordCount(), 4);

    query.first();
    query.next(); // 00001
    query.remove();
    EXPECT_EQ(query.field(u"VOUNUM").asString(), q("00004"));
    EXPECT_EQ(query.recordCount(), 3);
    EXPECT_EQ(SqlFolder::rowsOf(query),
        lines({ "00002|2005-01-02|USD|99.5|b", "00004|2005-02-01|CHF|7.25|d", "00005|2005-03-01||NULL|" }));
    EXPECT_EQ(f.records(q("vou.dbf")),
        lines({ "00002|2005-01-02|USD|99.5|b", "00003|2005-01-03|EUR|5.5|c", "00004|2005-02-01|CHF|7.25|d",
            "00005|2005-03-01||NULL|" }));

    Query grouped;
    grouped.setFolder(f.path());
    grouped.setLive(true);
    grouped.setSql(q("SELECT VOUCUR, COUNT(*) FROM vou GROUP BY VOUCUR"));
    grouped.open();
    EXPECT_FALSE(grouped.canModify());
}

TEST(Query, ErrorsCarryTheStatementAndSqlitesMessage)
{
    SqlFolder f;
    makeVouchers(f);
    const struct {
        const char* statement;
        const char* message;
        bool rows;
    } cases[] = {
        { "SELECT NOSUCH FROM vou", "no such column: NOSUCH", true },
        { "SELECT * FROM vou WHERE VOUNUM = = '1'", "syntax error", true },
        { "SELECT VOUCUR, SUM(NOSUCH) FROM vou GROUP BY VOUCUR", "no such column: NOSUCH", true },
        { "SELECT * FROM nosuch", "does not exist", true },
        { "SELECT * FROM vou WHERE VOUDAT >= :dDat1", "dDat1", true },
        { R"(SELECT * FROM "../vou.dbf")", "outside the folder", true },
        { "UPDATE vou SET NOSUCH = 1", "no such column: NOSUCH", false },
        { "DELETE FROM vou WHERE", "incomplete input", false },
        { "INSERT INTO vou (VOUNUM) VALUES ('1', '2')", "2 values for 1 columns", false },
        { "DELETE FROM vou", "returns no rows", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        Query query;
        query.setFolder(f.path());
        query.setSql(q(c.statement));
        try {
            if (c.rows)
                query.open();
            else
                query.exec();
            ADD_FAILURE() << "ran";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.statement(), q(c.statement));
            EXPECT_TRUE(e.message().contains(q(c.message))) << e.what();
        }
        EXPECT_FALSE(query.isOpen());
    }
    EXPECT_EQ(f.records(q("vou.dbf")).size(), 4);
    EXPECT_EQ(f.exec(q("SELECT * FROM vou")), -1);
}

TEST(Query, ATableAnotherUserHoldsExclusivelyFails)
{
    SqlFolder f;
    makeVouchers(f);
    // another program's exclusive open, as the lock region shows it
    const QByteArray path = QFile::encodeName(f.file(q("vou.dbf")));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(FileLock::tryLock(fd, FileLock::kOpenLockOffset, FileLock::Kind::Exclusive));
    for (const char* statement :
        { "SELECT * FROM vou", "SELECT COUNT(*) FROM vou", "DELETE FROM vou", "CREATE TABLE vou (A CHAR(1))" }) {
        SCOPED_TRACE(statement);
        try {
            if (QByteArray(statement).startsWith("SELECT"))
                f.rows(q(statement));
            else
                f.exec(q(statement));
            ADD_FAILURE() << "ran";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.statement(), q(statement));
            EXPECT_TRUE(e.file().endsWith(q("vou.dbf"))) << e.what();
        }
    }
    ::close(fd);
    EXPECT_EQ(f.rows(q("SELECT COUNT(*) FROM vou")), lines({ "4" }));

    // this process's own exclusive open does not keep its statements out
    Table table;
    table.setFolder(f.path());
    table.setFileName(q("vou"));
    table.setExclusive(true);
    table.open();
    EXPECT_EQ(f.exec(q("DELETE FROM vou WHERE VOUCUR = 'USD'")), 1);
    EXPECT_EQ(f.rows(q("SELECT COUNT(*) FROM vou")), lines({ "3" }));
}

TEST(Query, RunsOnAnyThread)
{
    SqlFolder f;
    makeVouchers(f);
    std::vector<QStringList> results(4);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < results.size(); ++i)
        workers.emplace_back([&, i] {
            for (int n = 0; n < 25; ++n)
                results[i] = f.rows(q("SELECT VOUCUR, SUM(VOUAMT) FROM vou WHERE VOUDAT >= :d GROUP BY VOUCUR"),
                    { { q("d"), QDate(2005, 1, 3) } });
        });
    for (auto& w : workers)
        w.join();
    for (const QStringList& r : results)
        EXPECT_EQ(r, lines({ "CHF|7.25", "EUR|15.5" }));
}
