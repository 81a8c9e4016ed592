#include "TestFolder.h"

#include "engine/DbfHeader.h"
#include "engine/EngineError.h"

#include <functional>

using namespace kyo::engine;
using kyo::test::TestFolder;

namespace {

// A valid two-field table with two records, to be damaged by each case.
QByteArray validTable()
{
    FieldList fields = {FieldDef::character(QStringLiteral("NAME"), 4), FieldDef::numeric(QStringLiteral("N"), 5, 1)};
    QByteArray bytes = DbfHeader::build(fields, 0x03);
    bytes[4] = 2;
    bytes += " abcd  1.5";
    bytes += " efgh 12.0";
    bytes += '\x1A';
    return bytes;
}

void setLe16(QByteArray& b, int at, int v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

struct DamageCase {
    const char* name;
    std::function<void(QByteArray&)> damage;
    const char* reason;  // a word the message must hold
};

} // namespace

TEST(DamagedFile, EveryDamageIsAnEngineErrorNamingTheFile)
{
    const DamageCase cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, "shorter"},
        {"ten bytes", [](QByteArray& b) { b.truncate(10); }, "shorter"},
        {"header length below 32", [](QByteArray& b) { setLe16(b, 8, 20); }, "header length"},
        {"header length beyond the file", [](QByteArray& b) { setLe16(b, 8, 5000); }, "beyond"},
        {"record length not the sum of the fields", [](QByteArray& b) { setLe16(b, 10, 12); }, "record length"},
        {"record length zero", [](QByteArray& b) { setLe16(b, 10, 0); }, "record length"},
        {"field beyond the record", [](QByteArray& b) { b[32 + 32 + 16] = 60; }, "beyond"},
        {"unsupported field type", [](QByteArray& b) { b[32 + 11] = 'B'; }, "field type"},
        {"Visual FoxPro version", [](QByteArray& b) { b[0] = 0x30; }, "version"},
        {"dBase II version", [](QByteArray& b) { b[0] = 0x02; }, "version"},
        {"memo field in a plain dBase III table", [](QByteArray& b) { b[32 + 11] = 'M'; }, "memo"},
        {"descriptors cut by the header length", [](QByteArray& b) { setLe16(b, 8, 32 + 40); b.remove(32 + 40, 25); }, "descriptor"},
        {"date field of odd length", [](QByteArray& b) { b[32 + 11] = 'D'; }, "date"},
        {"nameless field", [](QByteArray& b) { b[32] = '\0'; }, "name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        QByteArray bytes = validTable();
        c.damage(bytes);
        dir.write("bad.dbf", bytes);
        try {
            auto f = DbfFile::open(dir.file("bad.dbf"));
            ADD_FAILURE() << "opened";
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.file().endsWith(QStringLiteral("bad.dbf")));
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << e.what();
        }
    }
}

TEST(DamagedFile, CountsTrustNeitherTheHeaderNorTheSizeAlone)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        std::uint32_t readable;
    } cases[] = {
        {"intact", [](QByteArray&) {}, 2},
        {"header claims a million records", [](QByteArray& b) { b[6] = 0x0F; }, 2},
        {"last record torn", [](QByteArray& b) { b.chop(5); }, 1},
        {"no end-of-file mark", [](QByteArray& b) { b.chop(1); }, 2},
        {"bytes after the last counted record", [](QByteArray& b) { b[4] = 1; }, 1},
        {"header says none", [](QByteArray& b) { b[4] = 0; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        QByteArray bytes = validTable();
        c.damage(bytes);
        dir.write("t.dbf", bytes);
        auto f = DbfFile::open(dir.file("t.dbf"));
        EXPECT_EQ(f->recordCount(), c.readable);
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n = 0; n < c.readable; ++n)
            EXPECT_NO_THROW(f->readRecord(n, rec.data()));
        EXPECT_THROW(f->readRecord(c.readable, rec.data()), EngineError);
    }
}

TEST(DamagedFile, UnreadableValuesReadAsNullAndTheTableStillOpens)
{
    TestFolder dir;
    QByteArray bytes = validTable();
    bytes.replace(bytes.indexOf("  1.5"), 5, "1,5xx");
    dir.write("t.dbf", bytes);
    auto f = DbfFile::open(dir.file("t.dbf"));
    std::vector<char> rec(static_cast<size_t>(f->recordLength()));
    f->readRecord(0, rec.data());
    EXPECT_TRUE(f->value(rec.data(), 1).isNull());
    EXPECT_EQ(f->value(rec.data(), 0).toString(), QStringLiteral("abcd"));
    f->readRecord(1, rec.data());
    EXPECT_EQ(f->value(rec.data(), 1).toDouble(), 12.0);
}
