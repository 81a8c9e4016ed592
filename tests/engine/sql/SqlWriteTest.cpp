#include "SqlFolder.h"

#include "engine/EngineError.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

using namespace kyo::engine;
using kyo::test::lines;
using kyo::test::SqlFolder;

namespace
{

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

FieldList accountFields()
{
    return { FieldDef::character(q("ACCSER"), 1), FieldDef::character(q("ACCCOD"), 6),
        FieldDef::numeric(q("ACCLEV"), 6, 0), FieldDef::numeric(q("ACCBUD"), 15, 2), FieldDef::date(q("ACCDAT")),
        FieldDef::logical(q("ACCHSB")), FieldDef::character(q("NOTE"), 4) };
}

// The bytes of record n of a table file.
QByteArray recordBytes(const QString& path, std::uint32_t n)
{
    auto f = DbfFile::open(path);
    QByteArray rec(f->recordLength(), '\0');
    f->readRecord(n, rec.data());
    return rec;
}

void overwrite(const QString& path, std::uint32_t n, int offset, const QByteArray& bytes)
{
    auto f = DbfFile::open(path);
    std::vector<char> rec(static_cast<size_t>(f->recordLength()));
    f->readRecord(n, rec.data());
    const std::vector<char> original = rec;
    std::memcpy(rec.data() + offset, bytes.constData(), static_cast<size_t>(bytes.size()));
    f->writeRecord(n, rec.data(), original.data());
}

} // namespace

TEST(SqlWrite, InsertUpdateAndDeleteWriteTheDbaseFile)
{
    SqlFolder f;
    f.create(q("KyoAcc.dbf"), accountFields());
    EXPECT_EQ(f.exec(q(R"(INSERT INTO KyoAcc (ACCSER, ACCCOD, ACCLEV, ACCBUD, ACCDAT, ACCHSB) )"
                       R"(VALUES ('0', "100000", 1, 12.345, "31.12.2005", TRUE))")),
        1);
    EXPECT_EQ(f.exec(q("INSERT INTO KyoAcc (ACCSER, ACCCOD, ACCDAT) VALUES (:s, '200000', :d)"),
                  { { q("s"), q("1") }, { q("d"), QDate(2006, 1, 2) } }),
        1);
    EXPECT_EQ(f.exec(q("INSERT INTO KyoAcc SELECT '2', ACCCOD || 'x', ACCLEV + 1, ACCBUD, ACCDAT, NOT ACCHSB, 'n' "
                       "FROM KyoAcc WHERE ACCSER = '0'")),
        1);
    EXPECT_EQ(f.records(q("KyoAcc.dbf")),
        lines({ "0|100000|1|12.35|2005-12-31|T|", "1|200000|NULL|NULL|2006-01-02|NULL|",
            "2|100000|2|12.35|2005-12-31|F|n" }));

    // a foreign byte in a field the statement does not change stays as it is
    const int noteOffset = DbfFile::open(f.file(q("KyoAcc.dbf")))->fields()[6].offset;
    overwrite(f.file(q("KyoAcc.dbf")), 0, noteOffset, QByteArray("ab\0\x01", 4));
    EXPECT_EQ(
        f.exec(q("UPDATE KyoAcc SET ACCBUD = ACCBUD * 2, ACCCOD = ACCCOD, ACCLEV = NULL WHERE ACCSER <> '1'")), 2);
    EXPECT_EQ(recordBytes(f.file(q("KyoAcc.dbf")), 0).mid(noteOffset, 4), QByteArray("ab\0\x01", 4));
    EXPECT_EQ(f.rows(q("SELECT ACCCOD, ACCLEV, ACCBUD FROM KyoAcc")),
        lines({ "100000|NULL|24.7", "200000|NULL|NULL", "100000|NULL|24.7" }));

    EXPECT_EQ(f.exec(q("DELETE FROM KyoAcc WHERE ACCSER = '2'")), 1);
    EXPECT_EQ(recordBytes(f.file(q("KyoAcc.dbf")), 2).at(0), '*');
    EXPECT_EQ(DbfFile::open(f.file(q("KyoAcc.dbf")))->recordCount(), 3u);
    EXPECT_EQ(f.rows(q("SELECT ACCSER FROM KyoAcc")), lines({ "0", "1" }));
    EXPECT_EQ(f.exec(q("DELETE FROM KyoAcc WHERE ACCSER = '2'")), 0);
}

TEST(SqlWrite, UpdatesChangeTheRowsTheyMatchWithTheValuesOfTheOldRow)
{
    // each statement on a fresh table of four accounts (one deleted), the
    // rows expected worked out by hand
    const struct {
        const char* statement;
        int changed;
        std::vector<const char*> rows;
    } cases[] = {
        { "UPDATE KyoAcc SET ACCLEV = ACCLEV + 1, ACCBUD = ACCLEV * 10", 3,
            { "0|100000|2|10|", "0|110000|3|20|", "1|200000|4|30|" } },
        { "UPDATE KyoAcc a SET a.ACCCOD = a.ACCSER || ACCCOD, NOTE = 'x,y' WHERE ACCLEV >= 2 OR ACCSER = '1'", 2,
            { "0|100000|1|NULL|", "0|011000|2|NULL|x,y", "1|120000|3|NULL|x,y" } }, // cut to C(6)
        { "UPDATE KyoAcc SET ACCLEV = NULL, ACCBUD = CASE WHEN ACCCOD > :c THEN 1.5 ELSE ACCBUD END WHERE ACCSER = :s",
            2, { "0|100000|NULL|NULL|", "0|110000|NULL|1.5|", "1|200000|3|NULL|" } },
        { "UPDATE KyoAcc SET ACCLEV = (SELECT MAX(ACCLEV) FROM KyoAcc) - ACCLEV", 3,
            { "0|100000|2|NULL|", "0|110000|1|NULL|", "1|200000|0|NULL|" } },
        { "UPDATE KyoAcc SET NOTE = NOTE WHERE ACCSER = '0'", 2,
            { "0|100000|1|NULL|", "0|110000|2|NULL|", "1|200000|3|NULL|" } },
        { "UPDATE KyoAcc SET ACCLEV = 9 WHERE ACCCOD = '300000'", 0,
            { "0|100000|1|NULL|", "0|110000|2|NULL|", "1|200000|3|NULL|" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        SqlFolder f;
        f.create(q("KyoAcc.dbf"), accountFields(),
            { { "0", "100000", 1 }, { "0", "110000", 2 }, { "2", "300000", 4 }, { "1", "200000", 3 } });
        overwrite(f.file(q("KyoAcc.dbf")), 2, 0, QByteArray("*"));
        const QByteArray deleted = recordBytes(f.file(q("KyoAcc.dbf")), 2);
        EXPECT_EQ(f.exec(q(c.statement), { { q("c"), q("105000") }, { q("s"), q("0") } }), c.changed);
        QStringList expected;
        for (const char* row : c.rows)
            expected << q(row);
        EXPECT_EQ(f.rows(q("SELECT ACCSER, ACCCOD, ACCLEV, ACCBUD, NOTE FROM KyoAcc")), expected);
        EXPECT_EQ(recordBytes(f.file(q("KyoAcc.dbf")), 2), deleted);
    }
}

TEST(SqlWrite, AValueTheFieldCannotHoldFailsTheWholeStatement)
{
    SqlFolder f;
    f.create(q("KyoAcc.dbf"), accountFields(), { { "0", "100000", 1 }, { "0", "110000", 2 } });
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        { "INSERT INTO KyoAcc (ACCCOD) VALUES ('Ωmega')", "code page 1252" },
        { "INSERT INTO KyoAcc (ACCCOD, ACCLEV) SELECT ACCCOD, ACCLEV * 1000000 FROM KyoAcc", "does not fit" },
        { "INSERT INTO KyoAcc (ACCDAT) VALUES ('31.02.2005')", "is not a date" },
        { "UPDATE KyoAcc SET ACCCOD = 'Ω' WHERE ACCLEV = 2", "cannot be stored" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            f.exec(q(c.statement));
            ADD_FAILURE() << "ran";
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().contains(q(c.message))) << e.what();
            EXPECT_EQ(e.statement(), q(c.statement));
            EXPECT_TRUE(e.file().endsWith(q("KyoAcc.dbf"))) << e.what();
        }
    }
    // nothing was appended or changed
    EXPECT_EQ(f.records(q("KyoAcc.dbf")), lines({ "0|100000|1|NULL|NULL|NULL|", "0|110000|2|NULL|NULL|NULL|" }));
}

TEST(SqlWrite, CreateTableMakesAnEmptyDbaseTableAndReplacesAScratchTable)
{
    SqlFolder f;
    const QString create = q(R"(CREATE TABLE "Nix3.dbf" (VNum CHAR(5), VAmt DECIMAL(15,2), VAcV CHAR(6), )"
                             R"(VQty SMALLINT, VId INTEGER, VDay DATE, VOk BOOLEAN);)");
    EXPECT_EQ(f.exec(create), 0);
    auto made = DbfFile::open(f.file(q("Nix3.dbf")));
    EXPECT_EQ(made->version(), 0x03);
    const FieldList expected = { FieldDef::character(q("VNum"), 5), FieldDef::numeric(q("VAmt"), 17, 2),
        FieldDef::character(q("VAcV"), 6), FieldDef::numeric(q("VQty"), 6, 0), FieldDef::numeric(q("VId"), 11, 0),
        FieldDef::date(q("VDay")), FieldDef::logical(q("VOk")) };
    EXPECT_EQ(made->fields(), expected);
    made.reset();
    f.exec(q(R"(INSERT INTO Nix3 VALUES ('00001', -9999999999999.99, "4010", -99999, 2147483647, '2005-12-31', 0))"));
    EXPECT_EQ(f.records(q("Nix3.dbf")), lines({ "00001|-9999999999999.99|4010|-99999|2147483647|2005-12-31|F" }));
    EXPECT_EQ(f.exec(q(R"(UPDATE Nix3.dbf SET VAcV="4000" WHERE VAcV="4010")")), 1);
    EXPECT_EQ(f.rows(q("SELECT VAcV FROM nix3")), lines({ "4000" }));
    // a scratch table a holder has open is not replaced under it
    {
        auto holder = DbfFile::open(f.file(q("Nix3.dbf")));
        EXPECT_THROW(f.exec(create), EngineError);
    }
    EXPECT_EQ(f.records(q("Nix3.dbf")), lines({ "00001|-9999999999999.99|4000|-99999|2147483647|2005-12-31|F" }));
    f.exec(create);
    EXPECT_EQ(f.records(q("Nix3.dbf")), lines({}));
    // field names are stored in upper case, as every dBase program writes them
    EXPECT_EQ(DbfFile::open(f.file(q("Nix3.dbf")))->fields()[0].name.toStdString(), "VNUM");
}

TEST(SqlWrite, AWholeRecordCopyMovesTheStoredBytes)
{
    SqlFolder f;
    const FieldList layout = { FieldDef::character(q("VOUNUM"), 5), FieldDef::date(q("VOUDAT")),
        FieldDef::numeric(q("VOUAMT"), 12, 2), FieldDef::character(q("VOUDES"), 8) };
    f.create(q("KyoVob.dbf"), layout,
        { { "00001", QDate(2005, 1, 3), 10.0, "Zürich" }, { "00002", QDate(2005, 6, 1), 20.0, "b" },
            { "00003", QDate(2006, 1, 1), 30.0, "c" }, { "00004", QDate(2006, 2, 1), 40.0, "d" } },
        850);
    // bytes KYO would not write itself: a zero-padded number, a control byte in a text
    const auto fields = DbfFile::open(f.file(q("KyoVob.dbf")))->fields();
    overwrite(f.file(q("KyoVob.dbf")), 1, fields[2].offset, QByteArray("000000020.00"));
    overwrite(f.file(q("KyoVob.dbf")), 1, fields[3].offset, QByteArray("b\x01\0\0  x ", 8));
    {
        auto file = DbfFile::open(f.file(q("KyoVob.dbf")));
        std::vector<char> rec(static_cast<size_t>(file->recordLength()));
        file->readRecord(2, rec.data());
        const std::vector<char> original = rec;
        rec[0] = '*';
        file->writeRecord(2, rec.data(), original.data());
    }
    f.create(q("Nix1.dbf"), layout); // 1252: the copy does not convert text
    EXPECT_EQ(f.exec(q("INSERT INTO Nix1.dbf SELECT * FROM KyoVob.dbf WHERE VOUDAT>= :dDt1 AND VOUDAT<= :dDt2"),
                  { { q("dDt1"), QDate(2005, 6, 1) }, { q("dDt2"), QDate(2006, 12, 31) } }),
        2);
    EXPECT_EQ(recordBytes(f.file(q("Nix1.dbf")), 0), recordBytes(f.file(q("KyoVob.dbf")), 1));
    EXPECT_EQ(recordBytes(f.file(q("Nix1.dbf")), 1), recordBytes(f.file(q("KyoVob.dbf")), 3));
    EXPECT_EQ(f.exec(q("INSERT INTO Nix1 SELECT * FROM KyoVob")), 3);
    EXPECT_EQ(recordBytes(f.file(q("Nix1.dbf")), 2), recordBytes(f.file(q("KyoVob.dbf")), 0));
    EXPECT_EQ(f.exec(q("INSERT INTO Nix1 SELECT * FROM Nix1 WHERE VOUNUM = '00004'")), 2);
    // a condition SQLite evaluates moves the stored bytes as well
    f.create(q("Nix2.dbf"), layout);
    EXPECT_EQ(f.exec(q("INSERT INTO Nix2 SELECT * FROM KyoVob WHERE VOUNUM = '00004' OR VOUAMT IN (SELECT 20)")), 2);
    EXPECT_EQ(recordBytes(f.file(q("Nix2.dbf")), 0), recordBytes(f.file(q("KyoVob.dbf")), 1));
    EXPECT_EQ(recordBytes(f.file(q("Nix2.dbf")), 1), recordBytes(f.file(q("KyoVob.dbf")), 3));
    EXPECT_EQ(f.rows(q("SELECT COUNT(*) FROM Nix1")), lines({ "7" }));

    // another layout: the values are converted field by field
    f.create(q("Wide.dbf"),
        { FieldDef::character(q("NUM"), 10), FieldDef::date(q("DAY")), FieldDef::numeric(q("AMT"), 15, 4),
            FieldDef::character(q("DES"), 10) });
    EXPECT_EQ(f.exec(q("INSERT INTO Wide SELECT * FROM KyoVob WHERE VOUNUM = '00001'")), 1);
    EXPECT_EQ(f.records(q("Wide.dbf")), lines({ "00001|2005-01-03|10|Zürich" }));
}

// A simple UPDATE the engine runs on the raw records itself leaves the very
// bytes, count and errors that SQLite's pass leaves.
TEST(SqlWrite, AnUpdateRunByTheEngineMatchesTheOneThroughSqlite)
{
    const FieldList fields { FieldDef::character(q("C"), 4), FieldDef::numeric(q("N0"), 6, 0),
        FieldDef::numeric(q("B"), 15, 2), FieldDef::numeric(q("S"), 5, 1), FieldDef{ q("F"), 'F', 12, 3, 0 },
        FieldDef::date(q("D")), FieldDef::logical(q("L")) };
    const std::vector<std::vector<Value>> rows {
        { q("a"), std::int64_t(1), 12.345, 1.5, 0.125, QDate(2020, 1, 31), true },
        { q("b"), std::int64_t(-7), 0.005, 99.9, -3.0, Value(), false },
        { q("b"), Value(), Value(), Value(), Value(), QDate(1999, 12, 31), Value() },
        { q("c"), std::int64_t(99999), 99999.99, -99.9, 1e6, Value(), true },
        { q("dead"), std::int64_t(5), 5.0, 5.0, 5.0, Value(), true },
        { q("é"), std::int64_t(2), 10.0, 0.0, 2.5, QDate(2024, 2, 29), false },
    };
    struct Case {
        const char* sql;
        SqlFolder::Params params;
    };
    const std::vector<Case> cases {
        { "UPDATE T SET N0 = N0 + 1", {} },
        { "UPDATE T SET N0 = N0 * 3, B = B - 0.005", {} },
        { "UPDATE T SET B = N0 * 1.5 WHERE C = 'b'", {} },
        { "UPDATE T SET N0 = 2 * N0 WHERE B >= 10", {} },
        { "UPDATE T SET N0 = N0 * 100, C = 'x'", {} }, // does not fit N0
        { "UPDATE T SET F = F * 2, B = B + 0.125", {} },
        { "UPDATE T SET S = S * 10", {} }, // does not fit S
        { "UPDATE T SET N0 = N0 + 9223372036854775807", {} },
        { "UPDATE T SET N0 = N0 - 1 WHERE N0 < 0", {} },
        { "UPDATE T SET N0 = NULL WHERE L", {} },
        { "UPDATE T SET C = 'zz', D = '2024-02-29', L = 1 WHERE N0 < 3", {} },
        { "UPDATE T SET C = :p, B = :n, D = :d", { { q("p"), q("pq") }, { q("n"), 3.25 }, { q("d"), QDate(2001, 2, 3) } } },
        { "UPDATE T SET B = N0, N0 = B", {} },
        { "UPDATE T SET F = F - 1, S = F", {} },
        { "UPDATE T SET N0 = -5, S = 1.25", {} },
        { "UPDATE T SET N0 = N0 WHERE C = 'none'", {} },
        { "UPDATE T SET N0 = N0 * 1, B = B + 0, S = S - 0", {} },
        { "UPDATE T SET N0 = N0 + 0.0, B = B * 1.0", {} },
        { "UPDATE T SET S = N0, B = S", {} },
        { "UPDATE T SET B = '12.5'", {} },
        { "UPDATE T SET B = 'abc'", {} },
        { "UPDATE T t SET t.B = t.B + 1 WHERE t.N0 <> 2", {} },
        { "UPDATE T SET D = NULL, B = B * 0, L = NULL", {} },
        { "UPDATE T SET C = 'much too long'", {} },
        { "UPDATE T SET D = 'no date'", {} },
        { "UPDATE T SET N0 = N0 + 1 WHERE N0 BETWEEN :lo AND 100", { { q("lo"), std::int64_t(0) } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SqlFolder ways[2];
        QByteArray bytes[2];
        int counts[2] = { -2, -2 };
        QString errors[2];
        for (int way = 0; way < 2; ++way) {
            ways[way].create(q("T.dbf"), fields, rows);
            ASSERT_EQ(ways[way].exec(q("DELETE FROM T WHERE C = 'dead'")), 1);
            // numbers another program wrote its own way: left-aligned, with
            // leading zeros, and one that reads as nothing
            const QString path = ways[way].file(q("T.dbf"));
            const auto at = [&](int field) { return DbfFile::open(path)->fields()[static_cast<size_t>(field)].offset; };
            overwrite(path, 0, at(1), QByteArray("1     ", 6));
            overwrite(path, 1, at(2), QByteArray("  000000000.005", 15));
            overwrite(path, 5, at(3), QByteArray("x.y  ", 5));
            Query query;
            query.setFolder(ways[way].path());
            query.setSql(q(c.sql));
            query.setNativeUpdate(way == 0);
            for (const auto& [name, value] : c.params)
                query.setParam(name, value);
            try {
                counts[way] = query.exec();
            } catch (const EngineError& e) {
                errors[way] = e.message();
            }
            QFile file(ways[way].file(q("T.dbf")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes[way] = file.readAll();
            EXPECT_FALSE(QFileInfo::exists(ways[way].file(q("T.dbf-journal"))));
        }
        EXPECT_EQ(counts[0], counts[1]);
        EXPECT_EQ(errors[0], errors[1]);
        EXPECT_EQ(bytes[0].toHex().toStdString(), bytes[1].toHex().toStdString());
    }
}
