#include "SqlFolder.h"

#include "engine/EngineError.h"
#include "engine/Table.h"
#include "engine/sql/DirectScan.h"
#include "engine/sql/Session.h"

#include <cstring>
#include <sqlite3.h>

using namespace kyo::engine;
using kyo::test::lines;
using kyo::test::SqlFolder;

namespace
{

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

FieldList mixedFields()
{
    return { FieldDef::character(q("TXT"), 6), FieldDef::numeric(q("AMT"), 10, 2), FieldDef::numeric(q("QTY"), 6, 0),
        FieldDef::date(q("DAY")), FieldDef::logical(q("FLAG")) };
}

// Rows every comparison is checked on, with blanks and nulls among them.
std::vector<std::vector<Value>> mixedRows()
{
    return {
        { "", Value(), Value(), Value(), Value() },
        { "A", 1.5, 1, QDate(2005, 12, 31), true },
        { "a", -1.5, -1, QDate(2006, 1, 1), false },
        { "AB", 10.0, 10, QDate(2000, 2, 29), true },
        { "AB  C", 2.25, 2, QDate(1999, 1, 1), Value() },
        { "äö", 0.0, 0, QDate(2005, 12, 30), false },
        { "10", 100.0, 100, QDate(2005, 1, 31), true },
        { "9", 9.99, 9, QDate(2030, 6, 15), false },
        { "Zz ", 1e6, 123456, QDate(1, 1, 1), true },
    };
}

// The first column of every row, joined with commas.
std::string column0(sqlite3* db, const QString& sql, sqlite3_value* param = nullptr)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << text.constData();
        return "error";
    }
    if (param)
        sqlite3_bind_value(st, 1, param);
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << text.constData();
    sqlite3_finalize(st);
    return out.join(QLatin1Char(',')).toStdString();
}

} // namespace

TEST(SqlSemantics, FieldsMapToSqliteTypesAndBlanksToNull)
{
    SqlFolder f;
    f.create(q("t.dbf"), mixedFields(),
        { { "ab", 12.5, 3, QDate(2005, 12, 31), true }, { "", Value(), Value(), Value(), Value() },
            { "x  y", 7.0, -2, QDate(2000, 2, 29), false } });
    EXPECT_EQ(f.rows(q("SELECT TXT, AMT, QTY, DAY, FLAG, typeof(TXT), typeof(AMT), typeof(QTY), typeof(DAY), "
                       "typeof(FLAG), rowid FROM t")),
        lines({ "ab|12.5|3|2005-12-31|T|text|real|integer|text|integer|0",
            "|NULL|NULL|NULL|NULL|text|null|null|null|null|1",
            "x  y|7|-2|2000-02-29|F|text|real|integer|text|integer|2" }));

    // bytes no dBase writer should leave read as null, not as garbage
    {
        auto file = DbfFile::open(f.file(q("t.dbf")));
        std::vector<char> rec(static_cast<size_t>(file->recordLength()));
        file->readRecord(0, rec.data());
        const std::vector<char> original = rec;
        std::memcpy(rec.data() + file->fields()[1].offset, "  12,5x   ", 10);
        std::memcpy(rec.data() + file->fields()[3].offset, "20051332", 8);
        rec[static_cast<size_t>(file->fields()[4].offset)] = 'x';
        file->writeRecord(0, rec.data(), original.data());
        // a deleted record is not there for SQL
        file->readRecord(1, rec.data());
        const std::vector<char> second = rec;
        rec[0] = '*';
        file->writeRecord(1, rec.data(), second.data());
    }
    EXPECT_EQ(f.rows(q("SELECT rowid, TXT, AMT, DAY, FLAG FROM t")),
        lines({ "0|ab|NULL|NULL|NULL", "2|x  y|7|2000-02-29|F" }));
}

TEST(SqlSemantics, ForeignFilesWithDuplicateFieldNamesOpen)
{
    SqlFolder f;
    f.create(q("dup.dbf"),
        { FieldDef::character(q("NAME"), 3), FieldDef::character(q("NAME"), 3), FieldDef { q("RATE"), 'F', 12, 4, 0 } },
        { { "a", "b", 1.25 } });
    EXPECT_EQ(f.rows(q("SELECT NAME, NAME_2, RATE FROM dup WHERE NAME_2 = 'b'")), lines({ "a|b|1.25" }));
    Query all;
    all.setFolder(f.path());
    all.setSql(q("SELECT * FROM dup"));
    all.open();
    ASSERT_EQ(all.fieldCount(), 3);
    EXPECT_EQ(all.fieldDefs()[1].name, q("NAME_2"));
    EXPECT_EQ(all.fieldDefs()[2].type, 'F');
}

TEST(SqlSemantics, CharacterFieldsCompareWithoutTrailingBlanks)
{
    SqlFolder f;
    f.create(q("acc.dbf"), { FieldDef::character(q("ACCDES"), 10), FieldDef::character(q("TAGFLD"), 1) },
        { { "Sales", "" }, { "Sales EU", "»" }, { "Costs", " " } });
    EXPECT_EQ(f.rows(q(R"(SELECT ACCDES FROM acc WHERE TagFld <> " ")")), lines({ "Sales EU" }));
    EXPECT_EQ(f.rows(q(R"(SELECT ACCDES FROM acc WHERE TagFld = " ")")), lines({ "Sales", "Costs" }));
    EXPECT_EQ(f.rows(q("SELECT ACCDES FROM acc WHERE ACCDES = 'Sales   '")), lines({ "Sales" }));
    EXPECT_EQ(f.rows(q("SELECT COUNT(*) FROM acc WHERE ACCDES || '' = 'Sales'")), lines({ "1" }));
    EXPECT_EQ(f.rows(q("SELECT ACCDES FROM acc WHERE ACCDES IN ('Costs  ', 'Sales')")), lines({ "Sales", "Costs" }));
    EXPECT_EQ(f.rows(q("SELECT ACCDES FROM acc WHERE ACCDES > 'Sales  ' ORDER BY ACCDES")), lines({ "Sales EU" }));
}

TEST(SqlSemantics, DateFieldsCompareWithParametersAndLocalLiterals)
{
    SqlFolder f;
    f.create(q("vou.dbf"), { FieldDef::character(q("VOUNUM"), 5), FieldDef::date(q("VOUDAT")) },
        { { "00001", QDate(2006, 1, 1) }, { "00002", QDate(2005, 12, 31) }, { "00003", Value() },
            { "00004", QDate(2005, 12, 30) }, { "00005", QDate(2005, 2, 1) } });
    struct Case {
        const char* where;
        QStringList numbers;
    };
    const Case cases[] = {
        { R"(VOUDAT = "31.12.2005")", lines({ "00002" }) },
        { "VOUDAT = '31.12.2005'", lines({ "00002" }) },
        { "VOUDAT = '2005-12-31'", lines({ "00002" }) },
        { R"(VOUDAT <= "31.12.2005")", lines({ "00002", "00004", "00005" }) },
        { R"("31.12.2005" < VOUDAT)", lines({ "00001" }) },
        { R"(VOUDAT >= "1.2.2005" AND VOUDAT < "30.12.2005")", lines({ "00005" }) },
        { "VOUDAT >= :d1 AND VOUDAT <= :d2", lines({ "00002", "00004" }) },
        { "VOUDAT BETWEEN :d1 AND :d2", lines({ "00002", "00004" }) },
        { "VOUDAT = :d2", lines({ "00002" }) },
        { R"(VOUDAT IN ("31.12.2005", '2006-01-01'))", lines({ "00001", "00002" }) },
        { "VOUDAT IS NULL", lines({ "00003" }) },
        { R"(VOUDAT <> "30.12.2005")", lines({ "00001", "00002", "00005" }) },
    };
    const SqlFolder::Params params = { { q("d1"), QDate(2005, 12, 30) }, { q("d2"), QDate(2005, 12, 31) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(f.rows(q("SELECT VOUNUM FROM vou WHERE ") + q(c.where) + q(" ORDER BY VOUNUM"), params), c.numbers);
        // the same condition where SQLite holds the rows
        EXPECT_EQ(f.rows(q("SELECT DISTINCT VOUNUM FROM vou WHERE ") + q(c.where) + q(" ORDER BY VOUNUM"), params),
            c.numbers);
    }
    EXPECT_EQ(
        f.rows(q("SELECT VOUNUM FROM vou ORDER BY VOUDAT")), lines({ "00003", "00005", "00004", "00002", "00001" }));
    EXPECT_EQ(f.rows(q("SELECT MAX(VOUDAT), MIN(VOUDAT) FROM vou")), lines({ "2006-01-01|2005-02-01" }));
}

TEST(SqlSemantics, LikeTellsLetterCaseApartAndUpperFoldsEveryLetter)
{
    SqlFolder f;
    f.create(q("pyr.dbf"), { FieldDef::character(q("PYRDES"), 20) },
        { { "Sales" }, { "sales" }, { "SALES X" }, { "äöü straße µ" }, { "Ärger" } });
    EXPECT_EQ(f.rows(q("SELECT PYRDES FROM pyr WHERE PYRDES LIKE 'S%'")), lines({ "Sales", "SALES X" }));
    EXPECT_EQ(f.rows(q("SELECT PYRDES FROM pyr WHERE PYRDES LIKE '_ales'")), lines({ "Sales", "sales" }));
    EXPECT_EQ(f.rows(q("SELECT PYRDES FROM pyr WHERE PYRDES LIKE '%x'")), lines({}));
    EXPECT_EQ(f.rows(q("SELECT PYRDES FROM pyr WHERE PYRDES LIKE 'ä%'")), lines({ "äöü straße µ" }));
    EXPECT_EQ(f.rows(q("SELECT Upper(PYRDES), Lower(PYRDES) FROM pyr WHERE PYRDES LIKE '%ß%'")),
        lines({ "ÄÖÜ STRAßE µ|äöü straße µ" }));
    EXPECT_EQ(f.rows(q("SELECT PYRDES FROM pyr WHERE Upper(PYRDES) LIKE 'Ä%'")), lines({ "äöü straße µ", "Ärger" }));
    EXPECT_EQ(f.rows(q("SELECT PYRDES FROM pyr WHERE Upper(PYRDES) = 'SALES'")), lines({ "Sales", "sales" }));
}

TEST(SqlSemantics, TrueAndFalseCompareWithLogicalFields)
{
    SqlFolder f;
    f.create(q("acc.dbf"), { FieldDef::character(q("ACCCOD"), 6), FieldDef::logical(q("ACCHSB")) },
        { { "100000", true }, { "110000", false }, { "120000", Value() } });
    EXPECT_EQ(f.rows(q("SELECT ACCCOD FROM acc WHERE ACCHSB = TRUE")), lines({ "100000" }));
    EXPECT_EQ(f.rows(q("SELECT ACCCOD FROM acc WHERE ACCHSB = FALSE")), lines({ "110000" }));
    EXPECT_EQ(f.rows(q("SELECT ACCCOD FROM acc WHERE NOT ACCHSB")), lines({ "110000" }));
    EXPECT_EQ(f.rows(q("SELECT ACCCOD FROM acc WHERE ACCHSB")), lines({ "100000" }));
}

TEST(SqlSemantics, TableNamesInEveryForm)
{
    SqlFolder f;
    f.create(q("KYOVOU.DBF"), { FieldDef::character(q("VOUNUM"), 5) }, { { "00001" }, { "00002" } });
    const char* forms[] = { "KyoVou", "kyovou.dbf", R"("KyoVou.dbf")", R"("KYOVOU")", "KYOVOU.DBF", "[KyoVou.dbf]" };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(f.rows(q("SELECT VOUNUM FROM ") + q(form) + q(" WHERE VOUNUM > '00001';")), lines({ "00002" }));
        EXPECT_EQ(f.rows(q("SELECT COUNT(*) FROM ") + q(form) + q(" v WHERE v.VOUNUM IN (SELECT VOUNUM FROM ") + q(form)
                      + q(")")),
            lines({ "2" }));
    }
}

TEST(SqlSemantics, ScanFiltersAgreeWithSqliteOnEveryComparison)
{
    SqlFolder f;
    f.create(q("t.dbf"), mixedFields(), mixedRows());
    {
        // bytes that read as null
        auto file = DbfFile::open(f.file(q("t.dbf")));
        std::vector<char> rec(static_cast<size_t>(file->recordLength()));
        file->blankRecord(rec.data());
        std::memcpy(rec.data() + file->fields()[1].offset, "      abc ", 10);
        std::memcpy(rec.data() + file->fields()[3].offset, "20051332", 8);
        rec[static_cast<size_t>(file->fields()[4].offset)] = 'x';
        file->append(rec.data());
    }
    sql::Session session;
    session.addTable(q("t"), DbfFile::open(f.file(q("t.dbf"))));
    // the same values in an ordinary SQLite table with the same declared types
    const char* copy = "CREATE TABLE n(id INTEGER, TXT CHAR(6) COLLATE RTRIM, AMT NUMERIC(10,2), QTY NUMERIC(6,0), "
                       "DAY DATE_TEXT COLLATE KYODATE, FLAG LOGICAL);"
                       "INSERT INTO n SELECT rowid, TXT, AMT, QTY, DAY, FLAG FROM t;";
    ASSERT_EQ(sqlite3_exec(session.db(), copy, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(session.db());

    const char* columns[] = { "TXT", "AMT", "QTY", "DAY", "FLAG" };
    const char* ops[] = { "=", "<>", "<", "<=", ">", ">=" };
    const char* constants[] = { "'A'", "'a'", "'AB   '", "''", "' '", "'äö'", "'Ω'", "'10'", "10", "9.5", "'9.5'",
        "' 9 '", "NULL", "'abc'", "'31.12.2005'", "'2005-12-31'", "'1.1.2006'", "'2005-02-30'", "20051231", "1", "0",
        "TRUE", "-1.5", "'-1.5e0'", "X'41'" };
    for (const char* column : columns)
        for (const char* op : ops)
            for (const char* constant : constants) {
                const QString c = q(column), o = q(op), k = q(constant);
                for (const QString& condition : QStringList { c + o + k, k + o + c }) {
                    SCOPED_TRACE(condition.toStdString());
                    const std::string expected
                        = column0(session.db(), q("SELECT id FROM n WHERE ") + condition + q(" ORDER BY 1"));
                    EXPECT_EQ(column0(session.db(), q("SELECT rowid FROM t WHERE ") + condition + q(" ORDER BY 1")),
                        expected);
                    // evaluated on the raw records without SQLite
                    const auto direct
                        = sql::DirectScan::make(session, session.binding(0), { q("t") }, condition, {}, condition);
                    if (k != q("X'41'")) {
                        ASSERT_TRUE(direct);
                        QStringList found;
                        direct->forEach(*session.binding(0).file,
                            [&](std::uint32_t n, const char*) { found << QString::number(n); });
                        EXPECT_EQ(found.join(QLatin1Char(',')).toStdString(), expected);
                    }
                    // and as a parameter, whose value the plan does not know
                    sqlite3_stmt* value = nullptr;
                    ASSERT_EQ(
                        sqlite3_prepare_v2(session.db(), (q("SELECT ") + k).toUtf8().constData(), -1, &value, nullptr),
                        SQLITE_OK);
                    ASSERT_EQ(sqlite3_step(value), SQLITE_ROW);
                    sqlite3_value* param = sqlite3_column_value(value, 0);
                    QString withParam = condition;
                    withParam.replace(withParam.indexOf(k), k.size(), q("?1"));
                    EXPECT_EQ(
                        column0(session.db(), q("SELECT rowid FROM t WHERE ") + withParam + q(" ORDER BY 1"), param),
                        column0(session.db(), q("SELECT id FROM n WHERE ") + withParam + q(" ORDER BY 1"), param));
                    sqlite3_finalize(value);
                }
            }
}

// A date between two bounds is one test of the scan: the same rows as
// SQLite's for every pair of bounds, a bound on a day's either side, an
// invalid date and no date among the records.
TEST(SqlSemantics, DateRangesAgreeWithSqlite)
{
    SqlFolder f;
    f.create(q("t.dbf"), mixedFields(), mixedRows());
    {
        auto file = DbfFile::open(f.file(q("t.dbf")));
        std::vector<char> rec(static_cast<size_t>(file->recordLength()));
        for (const char* day : { "20051332", "20051229", "20051231", "2005123 " }) {
            file->blankRecord(rec.data());
            std::memcpy(rec.data() + file->fields()[3].offset, day, 8);
            file->append(rec.data());
        }
    }
    sql::Session session;
    session.addTable(q("t"), DbfFile::open(f.file(q("t.dbf"))));
    const char* copy = "CREATE TABLE n(id INTEGER, DAY DATE_TEXT COLLATE KYODATE);"
                       "INSERT INTO n SELECT rowid, DAY FROM t;";
    ASSERT_EQ(sqlite3_exec(session.db(), copy, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(session.db());
    const char* bounds[] = { "'2005-12-29'", "'2005-12-30'", "'2005-12-31'", "'1.1.2006'", "'2000-02-29'", "'0001-01-01'",
        "'2005-12-09'", "'2030-06-15'" };
    for (const char* low : bounds)
        for (const char* high : bounds)
            for (const char* lowOp : { ">", ">=" })
                for (const char* highOp : { "<", "<=" }) {
                    const QString condition = q("DAY ") + q(lowOp) + q(low) + q(" AND DAY ") + q(highOp) + q(high);
                    SCOPED_TRACE(condition.toStdString());
                    EXPECT_EQ(column0(session.db(), q("SELECT rowid FROM t WHERE ") + condition + q(" ORDER BY 1")),
                        column0(session.db(), q("SELECT id FROM n WHERE ") + condition + q(" ORDER BY 1")));
                }
}

TEST(SqlSemantics, TableFiltersUseTheSameDialect)
{
    SqlFolder f;
    f.create(q("KyoDic.dbf"),
        { FieldDef::character(q("FIELD_NAME"), 10), FieldDef::character(q("FLDSRC"), 2),
            FieldDef::character(q("FLDLNG"), 2), FieldDef::date(q("FLDDAT")) },
        { { "VOUNUM", "VO", "EN", QDate(2005, 12, 31) }, { "VOUNUM", "VO", "DE", Value() },
            { "V1NUM", "V1", "EN", QDate(2006, 1, 1) } });
    Table t;
    t.setFolder(f.path());
    t.setFileName(q("KyoDic"));
    t.open();
    const std::pair<const char*, QStringList> cases[] = {
        { "FLDSRC = 'VO' AND FLDLNG = 'EN'", lines({ "VOUNUM|VO|EN|2005-12-31" }) },
        { R"(FLDSRC = "V1")", lines({ "V1NUM|V1|EN|2006-01-01" }) },
        { R"(FLDDAT >= "31.12.2005")", lines({ "VOUNUM|VO|EN|2005-12-31", "V1NUM|V1|EN|2006-01-01" }) },
        { "Upper(FLDLNG) = 'DE' OR KyoDic.FLDSRC = 'V1'", lines({ "VOUNUM|VO|DE|NULL", "V1NUM|V1|EN|2006-01-01" }) },
    };
    for (const auto& [condition, expected] : cases) {
        SCOPED_TRACE(condition);
        t.setFilter(q(condition));
        EXPECT_EQ(SqlFolder::rowsOf(t), expected);
    }
    try {
        t.setFilter(q("NOSUCH = 1"));
        ADD_FAILURE() << "compiled";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.statement(), q("NOSUCH = 1"));
        EXPECT_TRUE(e.message().contains(q("NOSUCH"))) << e.what();
    }
    EXPECT_THROW(t.setFilter(q("FLDSRC = 'VO') OR (1 = 1")), EngineError);
}
