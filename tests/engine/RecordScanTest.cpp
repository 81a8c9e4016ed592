#include "TestFolder.h"

#include "engine/EngineError.h"
#include "engine/RecordScan.h"

#include <QDate>
#include <QFile>
#include <stdexcept>

using namespace kyo::engine;
using kyo::test::TestFolder;
using kyo::test::appendSample;
using kyo::test::sampleFields;

namespace {

// A table of count sample records, CODE numbered from 1, with the records
// whose numbers deleted names marked deleted.
std::unique_ptr<DbfFile> sampleTable(const TestFolder& dir, int count, const std::vector<std::uint32_t>& deleted = {})
{
    const QString path = dir.file(QStringLiteral("T.dbf"));
    DbfFile::create(path, sampleFields());
    auto file = DbfFile::open(path, OpenMode::Shared);
    {
        RecordAppender out(*file, 7);  // blocks smaller than the table
        for (int i = 1; i <= count; ++i)
            out.add().set(0, QString::number(i)).set(5, i);
    }
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    for (std::uint32_t n : deleted) {
        file->readRecord(n, record.data());
        const std::vector<char> original = record;
        record[0] = '*';
        file->writeRecord(n, record.data(), original.data());
    }
    return file;
}

std::vector<int> codesOf(RecordScan&& scan)
{
    std::vector<int> codes;
    for (const RecordView& r : scan) {
        EXPECT_EQ(r.trimmed(0).toInt(), static_cast<int>(r.recordNumber()) + 1);  // the number is the record's own
        codes.push_back(r.trimmed(0).toInt());
    }
    return codes;
}

} // namespace

TEST(RecordScan, SkipsDeletedRecordsInEitherOrderAndRange)
{
    TestFolder dir;
    // deleted: the first, a run across a block edge, the last
    auto file = sampleTable(dir, 60, {0, 15, 16, 17, 59});
    std::vector<int> live;
    for (int i = 1; i <= 60; ++i)
        if (i != 1 && (i < 16 || i > 18) && i != 60)
            live.push_back(i);
    EXPECT_EQ(codesOf(RecordScan(*file)), live);

    const std::vector<int> backward(live.rbegin(), live.rend());
    EXPECT_EQ(codesOf(RecordScan(*file, 0, RecordScan::kWholeTable, RecordScan::Order::Backward)), backward);

    struct Case {
        std::uint32_t first, end;
        RecordScan::Order order;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {14, 20, RecordScan::Order::Forward, {15, 19, 20}},
        {14, 20, RecordScan::Order::Backward, {20, 19, 15}},
        {15, 18, RecordScan::Order::Forward, {}},  // only deleted ones
        {58, 1000, RecordScan::Order::Forward, {59}},  // an end beyond the table
        {0, 2, RecordScan::Order::Backward, {2}},
        {30, 30, RecordScan::Order::Forward, {}},
        {40, 10, RecordScan::Order::Forward, {}},  // first beyond end
        {100, 200, RecordScan::Order::Backward, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codesOf(RecordScan(*file, c.first, c.end, c.order)), c.codes) << c.first << ".." << c.end;

    // every record, the deleted ones marked
    int seen = 0, marked = 0;
    for (const RecordView& r : RecordScan(*file, 0, RecordScan::kWholeTable, RecordScan::Order::Forward,
             RecordScan::Records::All)) {
        ++seen;
        marked += r.isDeleted() ? 1 : 0;
    }
    EXPECT_EQ(seen, 60);
    EXPECT_EQ(marked, 5);

    // an empty table, and a scan of its own handle
    DbfFile::create(dir.file("E.dbf"), sampleFields());
    EXPECT_TRUE(codesOf(RecordScan::open(dir.file("E.dbf"))).empty());
    EXPECT_THROW(RecordScan::open(dir.file("Missing.dbf")), EngineError);
}

TEST(RecordScan, ReadsEveryFieldTypeByIndexAndByName)
{
    TestFolder dir;
    const FieldList fields = {FieldDef::character(QStringLiteral("NAME"), 12), FieldDef::numeric(QStringLiteral("AMT"), 12, 2),
        FieldDef::numeric(QStringLiteral("CNT"), 6, 0), {QStringLiteral("RATE"), 'F', 14, 5, 0}, FieldDef::date(QStringLiteral("DAY")),
        FieldDef::logical(QStringLiteral("OK")), FieldDef::character(QStringLiteral("NOTE"), 10)};
    const QString path = dir.file("Types.dbf");
    DbfFile::create(path, fields);
    {
        auto file = DbfFile::open(path, OpenMode::Exclusive);
        RecordAppender out(*file);
        out.add()
            .set(u"NAME", QStringLiteral("  Müller ä"))
            .set(u"AMT", -1234.565)
            .set(u"CNT", 42)
            .set(u"RATE", 1.23456)
            .set(u"DAY", QDate(2004, 2, 29))
            .set(u"OK", true)
            .set(u"NOTE", QStringLiteral("0000000017"));
        out.add();  // every field blank
    }
    // the last field becomes a memo block reference, as a dBase IV table has it
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    QByteArray bytes = raw.readAll();
    bytes[0] = '\x8B';
    bytes[32 + 6 * 32 + 11] = 'M';
    raw.seek(0);
    raw.write(bytes);
    raw.close();

    auto scan = RecordScan::open(path);
    ASSERT_TRUE(scan.next());
    const RecordView& r = scan.record();
    EXPECT_EQ(r.text(0), QStringLiteral("  Müller ä"));  // leading blanks kept, trailing ones dropped
    EXPECT_EQ(r.trimmed(u"NAME"), QStringLiteral("Müller ä"));
    EXPECT_EQ(r.raw(0).size(), 12);
    EXPECT_EQ(r.raw(0).first(10), QByteArrayView("  M\xfcller \xe4"));
    EXPECT_DOUBLE_EQ(r.number(1), -1234.57);  // half away from zero, as stored
    EXPECT_EQ(r.raw(1), QByteArrayView("    -1234.57"));
    EXPECT_EQ(r.integer(u"CNT"), 42);
    EXPECT_DOUBLE_EQ(r.number(u"RATE"), 1.23456);
    EXPECT_EQ(r.date(u"DAY"), QDate(2004, 2, 29));
    EXPECT_TRUE(r.flag(5));
    EXPECT_EQ(r.value(u"NOTE").toString(), QStringLiteral("0000000017"));  // the block reference as text
    EXPECT_EQ(r.value(u"note").toString(), QStringLiteral("0000000017"));  // names without regard to case
    EXPECT_THROW(r.value(u"NOPE"), EngineError);
    EXPECT_EQ(scan.field(u"DAY"), 4);
    EXPECT_THROW(scan.field(u"NOPE"), EngineError);

    ASSERT_TRUE(scan.next());
    const RecordView& blank = scan.record();
    EXPECT_EQ(blank.text(0), QString());
    for (int f = 1; f <= 5; ++f)
        EXPECT_TRUE(blank.value(f).isNull()) << f;
    EXPECT_EQ(blank.number(1), 0.0);
    EXPECT_FALSE(blank.date(4).isValid());
    EXPECT_FALSE(blank.flag(5));
    EXPECT_FALSE(scan.next());
}

TEST(RecordScan, ADamagedRecordReadsAsNullsAndTheScanGoesOn)
{
    TestFolder dir;
    auto file = sampleTable(dir, 3);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    file->readRecord(1, record.data());
    const std::vector<char> original = record;
    const auto put = [&](int field, const char* bytes) {
        const FieldDef& f = file->fields()[static_cast<size_t>(field)];
        std::memcpy(record.data() + f.offset, bytes, static_cast<size_t>(f.length));
    };
    record[0] = 'X';  // no flag dBase knows: a live record to every reader
    put(1, "2004X231");
    put(2, "12.3.4-5 abc###");
    put(4, "Q");
    put(5, "\x01\x02\x03\x04\x05\x06");
    file->writeRecord(1, record.data(), original.data());

    std::vector<std::uint32_t> numbers;
    for (const RecordView& r : RecordScan(*file)) {
        numbers.push_back(r.recordNumber());
        if (r.recordNumber() != 1)
            continue;
        EXPECT_FALSE(r.isDeleted());
        EXPECT_EQ(r.trimmed(0), QStringLiteral("2"));
        EXPECT_TRUE(r.value(1).isNull());
        EXPECT_TRUE(r.value(2).isNull());
        EXPECT_TRUE(r.value(4).isNull());
        EXPECT_TRUE(r.value(5).isNull());
    }
    EXPECT_EQ(numbers, (std::vector<std::uint32_t> {0, 1, 2}));
}

TEST(RecordScan, ARecordAppendedDuringTheScanIsNotPartOfIt)
{
    TestFolder dir;
    auto file = sampleTable(dir, 40);
    auto other = DbfFile::open(dir.file("T.dbf"), OpenMode::Shared);
    RecordScan scan(*file);
    int seen = 0;
    while (scan.next()) {
        if (++seen == 3)
            appendSample(*other, QStringLiteral("41"), QDate(2020, 1, 1), 1, QStringLiteral("late"));
    }
    EXPECT_EQ(seen, 40);
    EXPECT_EQ(codesOf(RecordScan(*file)).size(), 41u);
}

TEST(StoredRecord, WritesOnlyTheFieldsThatChanged)
{
    TestFolder dir;
    auto file = sampleTable(dir, 3);
    // bytes KYO does not understand, in the text field, survive an edit of the amount
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    file->readRecord(2, record.data());
    std::vector<char> original = record;
    std::memcpy(record.data() + file->fields()[3].offset, "\x01\x02odd", 5);
    file->writeRecord(2, record.data(), original.data());

    StoredRecord stored(*file);
    stored.read(2);
    EXPECT_FALSE(stored.changed());
    stored.write();  // nothing to write
    stored.set(u"AMOUNT", 12.5);
    EXPECT_TRUE(stored.changed());
    EXPECT_EQ(stored.number(2), 12.5);
    EXPECT_TRUE(stored.original().value(2).isNull());
    // another copy changes the text meanwhile: the write keeps it
    auto other = DbfFile::open(dir.file("T.dbf"), OpenMode::Shared);
    StoredRecord theirs(*other);
    theirs.read(2).set(3, QStringLiteral("theirs"));
    theirs.write();
    stored.write();
    EXPECT_FALSE(stored.changed());

    StoredRecord check(*other);
    check.read(2);
    EXPECT_EQ(check.number(2), 12.5);
    EXPECT_EQ(check.text(3), QStringLiteral("theirs"));
    EXPECT_THROW(check.read(3), EngineError);

    // a record a scan read, taken as it is
    RecordScan scan(*file, 1, 2);
    ASSERT_TRUE(scan.next());
    StoredRecord taken(*file);
    taken.take(scan.record()).set(4, true);
    taken.write();
    EXPECT_TRUE(check.read(1).flag(4));
}

TEST(RecordAppender, BlocksShowWholeToAnotherReaderAndAFailureWritesNothingMore)
{
    TestFolder dir;
    auto file = sampleTable(dir, 0);
    auto reader = DbfFile::open(dir.file("T.dbf"), OpenMode::Shared);
    {
        RecordAppender out(*file, 4);
        for (int i = 1; i <= 6; ++i) {
            out.add().set(0, QString::number(i));
            // each block of four reaches the file in one append
            EXPECT_EQ(reader->recordCount(), i <= 4 ? 0u : 4u) << i;
        }
        EXPECT_EQ(out.pending(), 2u);
        EXPECT_EQ(out.appended(), 4u);
        out.flush();
        EXPECT_EQ(reader->recordCount(), 6u);
        EXPECT_EQ(out.appended(), 6u);
        out.add().set(0, QStringLiteral("7"));
    }  // written as the appender ends
    EXPECT_EQ(codesOf(RecordScan(*reader)), (std::vector<int> {1, 2, 3, 4, 5, 6, 7}));

    // a value that does not fit: the half-filled record and the rest of its block never reach the table
    EXPECT_THROW(
        {
            RecordAppender out(*file, 100);
            out.add().set(0, QStringLiteral("8"));
            out.add().set(0, QStringLiteral("9")).set(2, 1e20);
        },
        EngineError);
    EXPECT_EQ(reader->recordCount(), 7u);
    // a caller that goes on after a failure drops what it added
    {
        RecordAppender out(*file);
        out.add().set(0, QStringLiteral("8"));
        try {
            out.add().set(2, 1e20);
        } catch (const EngineError&) {
            out.discard();
        }
        out.add().set(0, QStringLiteral("8"));
    }
    EXPECT_EQ(codesOf(RecordScan(*reader)), (std::vector<int> {1, 2, 3, 4, 5, 6, 7, 8}));

    // finished bytes are copied whole and appended live
    std::vector<char> copy(static_cast<size_t>(file->recordLength()));
    reader->readRecord(0, copy.data());
    copy[0] = '*';
    {
        RecordAppender out(*file);
        out.add(copy.data()).set(0, QStringLiteral("9"));
    }
    StoredRecord last(*reader);
    EXPECT_FALSE(last.read(8).isDeleted());
    EXPECT_EQ(last.trimmed(0), QStringLiteral("9"));
}
