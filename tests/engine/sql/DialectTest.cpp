#include "engine/sql/Dialect.h"
#include "engine/EngineError.h"

#include <gtest/gtest.h>

using namespace kyo::engine;
using namespace kyo::engine::sql;

namespace
{

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

QStringList files(const TranslatedStatement& st)
{
    QStringList out;
    for (const TableRef& t : st.tables)
        out << t.fileName + QLatin1Char('=') + t.identifier;
    return out;
}

} // namespace

TEST(Dialect, TableNamesBecomeVirtualTablesAndDoubleQuotedTextBecomesLiterals)
{
    struct Case {
        const char* statement;
        const char* sqlite;
        QStringList tables;
    };
    const Case cases[] = {
        { "SELECT * FROM KyoVou", R"(SELECT * FROM "KyoVou")", { q("KyoVou.dbf=KyoVou") } },
        { R"(select * from KyoVou.dbf v where v.VOUNUM = "00001";)",
            R"(select * from "KyoVou" v where v.VOUNUM = '00001')", { q("KyoVou.dbf=KyoVou") } },
        { R"(SELECT * FROM "Nix3.dbf" ; ;)", R"(SELECT * FROM "Nix3")", { q("Nix3.dbf=Nix3") } },
        { "INSERT INTO Nix1.dbf SELECT * FROM KyoVob.dbf WHERE VOUDAT>= :dDt1 AND VOUDAT<= :dDt2",
            R"(INSERT INTO "Nix1" SELECT * FROM "KyoVob" WHERE VOUDAT>= :dDt1 AND VOUDAT<= :dDt2)",
            { q("Nix1.dbf=Nix1"), q("KyoVob.dbf=KyoVob") } },
        { R"(UPDATE Nix3.dbf SET VAcV="4000" WHERE VAcV="4010")", R"(UPDATE "Nix3" SET VAcV='4000' WHERE VAcV='4010')",
            { q("Nix3.dbf=Nix3") } },
        { R"(DELETE FROM nix1 WHERE TagFld <> " ")", R"(DELETE FROM "nix1" WHERE TagFld <> ' ')",
            { q("nix1.dbf=nix1") } },
        // the same file in another letter case is the same table
        { R"(SELECT AccCod FROM KyoAcc WHERE AccCod NOT IN (SELECT VouA0D FROM kyovou) UNION SELECT AccCod FROM "KYOACC.DBF")",
            R"(SELECT AccCod FROM "KyoAcc" WHERE AccCod NOT IN (SELECT VouA0D FROM "kyovou") UNION SELECT AccCod FROM "KyoAcc")",
            { q("KyoAcc.dbf=KyoAcc"), q("kyovou.dbf=kyovou") } },
        { "SELECT a.VOUNUM FROM KyoVou a, KyoAcc AS b LEFT JOIN KyoCur c ON c.CURNAM = a.VOUCUR",
            R"(SELECT a.VOUNUM FROM "KyoVou" a, "KyoAcc" AS b LEFT JOIN "KyoCur" c ON c.CURNAM = a.VOUCUR)",
            { q("KyoVou.dbf=KyoVou"), q("KyoAcc.dbf=KyoAcc"), q("KyoCur.dbf=KyoCur") } },
        { R"(SELECT 'it''s', "say ""hi""" FROM t -- a comment)", R"(SELECT 'it''s', 'say "hi"' FROM "t")",
            { q("t.dbf=t") } },
        { R"(SELECT SUM(VOUAMT) AS "Total" FROM KyoVou /* all */ WHERE VOUCUR = 'EUR')",
            R"(SELECT SUM(VOUAMT) AS "Total" FROM "KyoVou"  WHERE VOUCUR = 'EUR')", { q("KyoVou.dbf=KyoVou") } },
        { R"(INSERT INTO "Nix.dbf" ("VNum", VAmt) VALUES ("00001", 2.5))",
            R"(INSERT INTO "Nix" ("VNum", VAmt) VALUES ('00001', 2.5))", { q("Nix.dbf=Nix") } },
        { R"(SELECT "KyoVou.dbf".VOUNUM FROM "KyoVou.dbf")", R"(SELECT "KyoVou".VOUNUM FROM "KyoVou")",
            { q("KyoVou.dbf=KyoVou") } },
        // sorting on a plain column compares binary, as its trimmed values allow; grouping keeps the column's own
        { "SELECT VOUA0D, SUM(VOUAMT) FROM KyoVou v GROUP BY VOUA0D, v.VOUCUR ORDER BY 2 DESC, v.VOUA0D DESC, Upper(X)",
            R"(SELECT VOUA0D, SUM(VOUAMT) FROM "KyoVou" v GROUP BY VOUA0D, v.VOUCUR )"
            R"(ORDER BY 2 DESC, v.VOUA0D COLLATE BINARY DESC, Upper(X))",
            { q("KyoVou.dbf=KyoVou") } },
        { "SELECT * FROM (SELECT a FROM t ORDER BY a) ORDER BY NULL",
            R"(SELECT * FROM (SELECT a FROM "t" ORDER BY a COLLATE BINARY) ORDER BY NULL)", { q("t.dbf=t") } },
        // files that differ only in the extension stay apart
        { "SELECT * FROM a.dbf, a.bak", R"(SELECT * FROM "a", "a_2")", { q("a.dbf=a"), q("a.bak=a_2") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const TranslatedStatement st = translate(q(c.statement));
        EXPECT_EQ(st.sql, q(c.sqlite));
        EXPECT_EQ(files(st), c.tables);
    }
}

TEST(Dialect, KnowsTheKindTheWrittenTableAndTheParameters)
{
    const TranslatedStatement insert = translate(q("INSERT INTO Nix1 SELECT * FROM KyoVou WHERE VOUDAT >= :dDat1 "
                                                   "AND VOUDAT <= :dDat2 AND VOUUSR <> :dDat1"));
    EXPECT_EQ(insert.kind, StatementKind::Insert);
    EXPECT_EQ(insert.target, 0);
    EXPECT_EQ(insert.parameters, QStringList({ q("dDat1"), q("dDat2") }));
    const TranslatedStatement update = translate(q("UPDATE KyoAcc SET ACCBAL = 0 WHERE ACCCOD IN (SELECT x FROM Nix)"));
    EXPECT_EQ(update.kind, StatementKind::Update);
    EXPECT_EQ(update.target, 0);
    EXPECT_EQ(translate(q("DELETE FROM Nix WHERE 1")).kind, StatementKind::Delete);
    EXPECT_EQ(translate(q("  select 1 from t")).kind, StatementKind::Select);
}

TEST(Dialect, RefusesWhatCannotRunAndNamesTheStatement)
{
    const char* refused[] = {
        R"(SELECT * FROM "../KyoVou.dbf")",
        R"(SELECT * FROM "sub/KyoVou.dbf")",
        R"(SELECT * FROM "..")",
        R"(DELETE FROM "C:\KYO\KyoVou.dbf")",
        "SELECT * FROM KyoVou; DELETE FROM KyoVou",
        "ATTACH DATABASE 'x.db' AS x",
        "PRAGMA writable_schema = 1",
        "WITH v AS (SELECT 1) SELECT * FROM v",
        "DROP TABLE KyoVou",
        "SELECT 'not closed FROM KyoVou",
        R"(SELECT "not closed FROM KyoVou)",
        "SELECT * FROM KyoVou /* not closed",
        "SELECT * FROM KyoVou WHERE VOUNUM = ?",
        "",
        " ; ",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        try {
            translate(q(statement));
            ADD_FAILURE() << "translated";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.statement(), q(statement));
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(Dialect, CreateTableMakesDbaseFields)
{
    const TranslatedStatement st = translate(q(R"(CREATE TABLE "Nix3.dbf" (VNum CHAR(5), VAmt DECIMAL(15,2), )"
                                               R"(c SMALLINT, d INTEGER, e DATE, f BOOLEAN, g NUMERIC(4), h CHAR))"));
    EXPECT_EQ(st.kind, StatementKind::CreateTable);
    EXPECT_TRUE(st.sql.isEmpty());
    ASSERT_EQ(st.tables.size(), 1u);
    EXPECT_EQ(st.tables[0].fileName, q("Nix3.dbf"));
    const FieldList expected = { FieldDef::character(q("VNum"), 5), FieldDef::numeric(q("VAmt"), 17, 2),
        FieldDef::numeric(q("c"), 6, 0), FieldDef::numeric(q("d"), 11, 0), FieldDef::date(q("e")),
        FieldDef::logical(q("f")), FieldDef::numeric(q("g"), 5, 0), FieldDef::character(q("h"), 1) };
    EXPECT_EQ(st.createFields, expected);

    const char* refused[] = {
        "CREATE TABLE x (a CHAR(255))",
        "CREATE TABLE x (a FLOAT)",
        "CREATE TABLE x (a CHAR(5), A DATE)",
        "CREATE TABLE x (elevenchars CHAR(5))",
        "CREATE TABLE x (a DECIMAL(5,6))",
        "CREATE TABLE x (a DATE(3))",
        "CREATE TABLE x (a CHAR(5)",
        "CREATE TABLE x a CHAR(5)",
        "CREATE TABLE x (a CHAR(5) NOT NULL)",
        "CREATE TABLE \"../x\" (a CHAR(5))",
        "CREATE TABLE x (\"ä\" CHAR(5))",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        EXPECT_THROW(translate(q(statement)), EngineError);
    }
}

TEST(Dialect, FindsSingleTableSelectsOfPlainColumns)
{
    const TranslatedStatement st
        = translate(q("SELECT * FROM KyoVou WHERE VOUDAT >= :d AND VOUCUR IN (SELECT CURNAM FROM KyoCur) "
                      "ORDER BY VOUDAT, VOUNUM DESC"));
    ASSERT_TRUE(st.simpleSelect);
    const SimpleSelect& s = *st.simpleSelect;
    EXPECT_TRUE(s.allColumns);
    EXPECT_EQ(s.table, 0);
    EXPECT_EQ(s.fromSql, q(R"("KyoVou")"));
    EXPECT_EQ(s.whereSql, q(R"(VOUDAT >= :d AND VOUCUR IN (SELECT CURNAM FROM "KyoCur"))"));
    ASSERT_EQ(s.orderKeys.size(), 2u);
    EXPECT_EQ(s.orderKeys[0].column, q("VOUDAT"));
    EXPECT_FALSE(s.orderKeys[0].descending);
    EXPECT_EQ(s.orderKeys[1].column, q("VOUNUM"));
    EXPECT_TRUE(s.orderKeys[1].descending);

    const TranslatedStatement columns = translate(q("SELECT VOUNUM, v.VOUAMT AS A, [VOUDES] FROM KyoVou v"));
    ASSERT_TRUE(columns.simpleSelect);
    ASSERT_EQ(columns.simpleSelect->columns.size(), 3u);
    EXPECT_EQ(columns.simpleSelect->columns[1].name, q("VOUAMT"));
    EXPECT_EQ(columns.simpleSelect->columns[1].alias, q("A"));
    EXPECT_EQ(columns.simpleSelect->fromSql, q(R"("KyoVou" v)"));

    const TranslatedStatement expression = translate(q("SELECT * FROM KyoVou ORDER BY Upper(VOUDES)"));
    ASSERT_TRUE(expression.simpleSelect);
    EXPECT_FALSE(expression.simpleSelect->plainOrder);
    EXPECT_EQ(expression.simpleSelect->orderBySql, q("Upper(VOUDES)"));

    const char* others[] = {
        "SELECT DISTINCT VOUCUR FROM KyoVou",
        "SELECT SUM(VOUAMT) FROM KyoVou",
        "SELECT VOUA0D, VOUAMT FROM KyoVou GROUP BY VOUA0D",
        "SELECT * FROM KyoVou, KyoAcc",
        "SELECT * FROM KyoVou a JOIN KyoAcc b ON a.VOUA0D = b.ACCCOD",
        "SELECT * FROM KyoVou UNION SELECT * FROM KyoVob",
        "SELECT * FROM KyoVou LIMIT 5",
        "SELECT 'x' FROM KyoVou",
        R"(SELECT "VOUNUM" FROM KyoVou)",
        "SELECT * FROM (SELECT * FROM KyoVou)",
    };
    for (const char* statement : others) {
        SCOPED_TRACE(statement);
        EXPECT_FALSE(translate(q(statement)).simpleSelect);
    }
}

TEST(Dialect, FindsWholeRecordCopies)
{
    const TranslatedStatement st = translate(q("INSERT INTO Nix1.dbf SELECT * FROM KyoVob.dbf v WHERE v.VOUDAT >= :d"));
    ASSERT_TRUE(st.recordCopy);
    EXPECT_EQ(st.recordCopy->target, 0);
    EXPECT_EQ(st.recordCopy->source, 1);
    EXPECT_EQ(st.recordCopy->fromSql, q(R"("KyoVob" v)"));
    EXPECT_EQ(st.recordCopy->whereSql, q("v.VOUDAT >= :d"));
    EXPECT_TRUE(translate(q("INSERT INTO a SELECT * FROM a")).recordCopy);
    const char* others[] = {
        "INSERT INTO a (x) SELECT * FROM b",
        "INSERT INTO a SELECT x FROM b",
        "INSERT INTO a SELECT * FROM b ORDER BY x",
        "INSERT INTO a SELECT * FROM b UNION SELECT * FROM c",
        "INSERT INTO a SELECT * FROM b, c",
        "INSERT INTO a VALUES (1)",
    };
    for (const char* statement : others) {
        SCOPED_TRACE(statement);
        EXPECT_FALSE(translate(q(statement)).recordCopy);
    }
}

TEST(Dialect, FindsUpdatesOfOneTableInOnePass)
{
    const TranslatedStatement st = translate(
        q(R"(UPDATE KyoVou.dbf v SET v.VOUAMT = Round(VOUAMT * 2, 2), VOUDES = "a, b", VOUUSR = NULL WHERE VOUCUR = :c)"));
    ASSERT_TRUE(st.recordUpdate);
    EXPECT_EQ(st.recordUpdate->table, 0);
    EXPECT_EQ(st.recordUpdate->fromSql, q(R"("KyoVou" v)"));
    ASSERT_EQ(st.recordUpdate->assignments.size(), 3u);
    EXPECT_EQ(st.recordUpdate->assignments[0].column, q("VOUAMT"));
    EXPECT_EQ(st.recordUpdate->assignments[0].valueSql, q("Round(VOUAMT * 2, 2)"));
    EXPECT_EQ(st.recordUpdate->assignments[1].valueSql, q("'a, b'"));
    EXPECT_EQ(st.recordUpdate->assignments[2].valueSql, q("NULL"));
    EXPECT_EQ(st.recordUpdate->whereSql, q("VOUCUR = :c"));
    EXPECT_TRUE(translate(q("UPDATE t SET a = CASE WHEN b > 1 THEN 'x' ELSE a END")).recordUpdate);
    const char* others[] = {
        "UPDATE t SET a = (SELECT MAX(a) FROM t)", // the table read again while it changes
        "UPDATE t SET a = 1 WHERE b IN (SELECT b FROM u)",
        "UPDATE t SET a = u.a FROM u WHERE u.b = t.b",
        "UPDATE OR REPLACE t SET a = 1",
        "UPDATE t SET (a, b) = (1, 2)",
        "UPDATE t SET a = 1 RETURNING a",
        "DELETE FROM t WHERE a = 1",
    };
    for (const char* statement : others) {
        SCOPED_TRACE(statement);
        EXPECT_FALSE(translate(q(statement)).recordUpdate);
    }
}

TEST(Dialect, FilterConditionsStayInsideTheirParentheses)
{
    EXPECT_EQ(translateCondition(q("AccSer='0' and AccTyp='I' and not AccHsb")),
        q("AccSer='0' and AccTyp='I' and not AccHsb"));
    EXPECT_EQ(translateCondition(q(R"(FLDSRC = "VO" AND FLDLNG = 'EN')")), q("FLDSRC = 'VO' AND FLDLNG = 'EN'"));
    EXPECT_EQ(translateCondition(q("(AccSer='1') and (AccLev=3) -- level")), q("(AccSer='1') and (AccLev=3)"));
    const char* refused[] = { "x = 1) OR (1=1", "x = 1) OR (y = 2", "x = 1; DELETE FROM t", "(x = 1", "", "x = 'open" };
    for (const char* condition : refused) {
        SCOPED_TRACE(condition);
        EXPECT_THROW(translateCondition(q(condition)), EngineError);
    }
}
