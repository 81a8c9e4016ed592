// Feeds arbitrary bytes to the dBase layer as a whole table file. A damaged
// file must end in an EngineError and lose nothing; anything else (a crash,
// a sanitizer report, another exception, a hang) is a fault. Beyond "does not
// crash", the run checks what every reader and writer of a table relies on:
// block reads equal single reads, values survive being written back, an
// exclusive open and an append keep every record, a pack keeps exactly the
// live records in order, and a table object and SQL see the live records
// with the values the file holds.
#include "ScratchFolder.h"

#include "engine/DbfFile.h"
#include "engine/DbfHeader.h"
#include "engine/EngineError.h"
#include "engine/FieldCodec.h"

#ifdef KYO_FUZZ_WITH_QUERY
#include "engine/Query.h"
#include "engine/Table.h"
#endif

#include <QDate>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace kyo::engine;
using kyo::fuzz::broken;

const QString kTableName = QStringLiteral("fuzz.dbf");

using Records = std::vector<std::vector<char>>;

// The header alone, from the whole input and from the short reads a reader
// makes of a file whose header length is damaged.
void parseHeader(const std::uint8_t* data, size_t size)
{
    const QByteArray whole(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const long long fileSize = static_cast<long long>(size);
    DbfHeader header;
    try {
        header = DbfHeader::parse(whole, fileSize, kTableName);
    } catch (const EngineError&) {
        for (qsizetype prefix : {qsizetype(0), qsizetype(31), qsizetype(32), qsizetype(33)})
            if (prefix < whole.size()) {
                try {
                    DbfHeader::parse(whole.left(prefix), fileSize, kTableName);
                } catch (const EngineError&) {
                }
            }
        return;
    }
    if (header.headerLength > whole.size() || header.recordLength < 1)
        broken("a header that passed its checks lies beyond the bytes it was read from");
    const long long present = header.recordsPresent(fileSize);
    if (present > 0 && header.headerLength + present * header.recordLength > fileSize)
        broken("more whole records counted than the file holds");

    // A header built from the parsed fields describes the same layout.
    for (const FieldDef& f : header.fields)
        if (f.type == 'M')
            return;  // new files are dBase III without memo, so this layout cannot be rebuilt
    FieldList laidOut;
    const QByteArray rebuilt = DbfHeader::build(header.fields, header.languageDriver, &laidOut);
    const DbfHeader again = DbfHeader::parse(rebuilt, rebuilt.size(), kTableName);
    if (again.fields.size() != header.fields.size() || again.recordLength != header.recordLength)
        broken("a rebuilt header has another layout");
    for (size_t i = 0; i < header.fields.size(); ++i) {
        const FieldDef& a = header.fields[i];
        const FieldDef& b = again.fields[i];
        if (a.name.left(10).trimmed() != b.name || a.type != b.type || a.length != b.length
            || a.decimals != b.decimals || a.offset != b.offset || laidOut[i].offset != a.offset)
            broken("a field changed on rebuilding the header");
    }
}

// Writes v into the field of a copy of record and reads it back.
Value rewrite(const DbfFile& file, const std::vector<char>& record, int field, const Value& v,
              std::vector<char>& out)
{
    out = record;
    file.setValue(out.data(), field, v);
    return file.value(out.data(), field);
}

// Every value of a record, read back after being written again: text, dates
// and logicals come back equal; a number comes back as the number its
// written form holds, and writing that again gives the same bytes.
void checkValues(const DbfFile& file, const std::vector<char>& record)
{
    std::vector<char> once, twice;
    for (int i = 0; i < file.fieldCount(); ++i) {
        const FieldDef& f = file.fields()[static_cast<size_t>(i)];
        const Value v = file.value(record.data(), i);
        const char* bytes = record.data() + f.offset;
        switch (f.type) {
        case 'C': {
            if (!v.isText() || v.toString().size() > f.length)
                broken("a character field read as something else");
            if (v.toString() != FieldCodec::decodeText(bytes, f.length, file.codePage()))
                broken("the fast text decoding differs");
            if (rewrite(file, record, i, v, once) != v)
                broken("text changed on being written back");
            break;
        }
        case 'N':
        case 'F': {
            if (!v.isNull() && !v.isNumber())
                broken("a numeric field read as something else");
            Value first;
            try {
                first = rewrite(file, record, i, v, once);
            } catch (const EngineError&) {
                break;  // stored wider than the field declares: refused, not cut
            }
            if (v.isNull() != first.isNull())
                broken("a number became null or a null a number on being written back");
            try {
                if (rewrite(file, once, i, first, twice) != first || once != twice)
                    broken("writing a number read back from a field changed it again");
            } catch (const EngineError&) {
                broken("a number read back from a field cannot be written again");
            }
            break;
        }
        case 'D': {
            QDate parsed;
            const bool valid = FieldCodec::parseDate(bytes, parsed);
            if (valid != v.isDate() || (valid && parsed != v.toDate()))
                broken("the fast date parse differs from the field value");
            if (valid && FieldCodec::dateKey(bytes) != parsed.year() * 10000 + parsed.month() * 100 + parsed.day())
                broken("the date key differs from the date");
            if (rewrite(file, record, i, v, once) != v)
                broken("a date changed on being written back");
            break;
        }
        case 'L': {
            const int b = FieldCodec::parseLogical(bytes[0]);
            if ((b < 0) != v.isNull() || (b >= 0 && v.toBool() != (b == 1)))
                broken("the fast logical parse differs from the field value");
            if (rewrite(file, record, i, v, once) != v)
                broken("a logical changed on being written back");
            break;
        }
        default:
            break;
        }
    }
}

// Reads every record in blocks, and the first and last ones singly too; both
// must agree.
Records readAll(DbfFile& file)
{
    const std::uint32_t count = file.recordCount();
    const auto length = static_cast<size_t>(file.recordLength());
    Records records(count, std::vector<char>(length));
    constexpr std::uint32_t kBlock = 7;  // odd, so blocks end mid-file
    std::vector<char> block(kBlock * length);
    for (std::uint32_t first = 0; first < count; first += kBlock) {
        const std::uint32_t got = file.readRecords(first, kBlock, block.data());
        if (got != std::min(kBlock, count - first))
            broken("a block read returned another number of records");
        for (std::uint32_t i = 0; i < got; ++i)
            std::memcpy(records[first + i].data(), block.data() + i * length, length);
    }
    // Single reads are one system call each: check the ends, not every record.
    constexpr std::uint32_t kEnds = 16;
    std::vector<char> one(length);
    for (std::uint32_t n = 0; n < count; n = n + 1 == kEnds && count > 2 * kEnds ? count - kEnds : n + 1) {
        file.readRecord(n, one.data());
        if (one != records[n])
            broken("a block read differs from a single read");
    }
    try {
        std::vector<char> beyond(length);
        file.readRecord(count, beyond.data());
        broken("a record beyond the count was read");
    } catch (const EngineError&) {
    }
    return records;
}

// A new record with a plain value in every field that takes one.
std::vector<char> sampleRecord(const DbfFile& file)
{
    std::vector<char> record(static_cast<size_t>(file.recordLength()));
    file.blankRecord(record.data());
    for (int i = 0; i < file.fieldCount(); ++i) {
        Value v;
        switch (file.fields()[static_cast<size_t>(i)].type) {
        case 'C': v = Value(QStringLiteral("Zürich 7")); break;
        case 'N': case 'F': v = Value(7); break;
        case 'D': v = Value(QDate(2005, 12, 31)); break;
        case 'L': v = Value(true); break;
        default: continue;
        }
        try {
            file.setValue(record.data(), i, v);
        } catch (const EngineError&) {
            // too narrow for the value, or the code page lacks a letter: stays blank
        }
    }
    return record;
}

void writeAndPack(const QString& path, const Records& before)
{
    auto file = DbfFile::open(path, OpenMode::Exclusive);
    // An exclusive open may take back records a crash left uncounted, but
    // never loses one that was readable.
    Records now = readAll(*file);
    if (now.size() < before.size())
        broken("an exclusive open lost records");
    for (size_t i = 0; i < before.size(); ++i)
        if (now[i] != before[i])
            broken("an exclusive open changed a record");

    const std::vector<char> added = sampleRecord(*file);
    const std::uint32_t at = file->append(added.data());
    if (at != now.size())
        broken("an append did not land after the last record");
    std::vector<char> back(added.size());
    file->readRecord(at, back.data());
    if (file->recordCount() != at + 1u || back != added)
        broken("an appended record does not read back");
    now.push_back(added);

    std::vector<char> removed = now[0];
    removed[0] = '*';
    file->writeRecord(0, removed.data(), now[0].data());
    now[0] = removed;
    file->readRecord(0, back.data());
    if (back != removed)
        broken("deleting a record changed another byte");

    file->pack();
    Records live;
    for (const auto& r : now)
        if (r[0] != '*')
            live.push_back(r);
    if (readAll(*file) != live)
        broken("a pack did not keep exactly the live records in order");
}

#ifdef KYO_FUZZ_WITH_QUERY

std::vector<std::uint32_t> liveRecords(const Records& records)
{
    std::vector<std::uint32_t> live;
    for (std::uint32_t n = 0; n < records.size(); ++n)
        if (records[n][0] != '*')
            live.push_back(n);
    return live;
}

// A table object shows exactly the live records, in stored order both ways,
// with the values the file holds.
void walkTable(const QString& folder, const DbfFile& file, const Records& records)
{
    const auto live = liveRecords(records);
    Table table;
    table.setFolder(folder);
    table.setFileName(kTableName);
    table.open();
    size_t seen = 0;
    for (table.first(); !table.eof(); table.next(), ++seen) {
        if (seen >= live.size())
            broken("a table shows more records than are live");
        for (int i = 0; i < file.fieldCount(); ++i)
            if (table.value(i) != file.value(records[live[seen]].data(), i))
                broken("a table shows another value than the record holds");
    }
    if (seen != live.size())
        broken("a table hides a live record");
    size_t back = 0;
    for (table.last(); !table.bof() && !table.eof() && back < 2; table.prior())
        if (table.value(0) != file.value(records[live[live.size() - 1 - back++]].data(), 0))
            broken("a table walks backwards through other records");
    table.close();
}

// SQL over the same file: a statement sees the live records, and a
// navigable result reads the values the file holds, in any order asked for.
void querySql(const QString& folder, const DbfFile& file, const Records& records)
{
    const auto live = liveRecords(records);
    {
        Query count;
        count.setFolder(folder);
        count.setSql(QStringLiteral("SELECT COUNT(*) FROM fuzz"));
        count.open();
        if (count.value(0).toInt() != static_cast<std::int64_t>(live.size()))
            broken("SQL counts another number of records than are live");
    }
    for (const char* sql : {"SELECT * FROM fuzz", "SELECT * FROM \"fuzz.dbf\" ORDER BY 1 DESC"}) {
        Query q;
        q.setFolder(folder);
        q.setSql(QString::fromLatin1(sql));
        q.open();
        if (q.fieldCount() != file.fieldCount() || q.recordCount() != static_cast<int>(live.size()))
            broken("SELECT * gives another shape than the table");
        std::vector<std::uint32_t> seen;
        for (q.first(); !q.eof(); q.next()) {
            if (q.sourceFile() == nullptr)
                break;  // held rows: compared by count only
            const auto n = static_cast<std::uint32_t>(q.sourceRecord());
            if (n >= records.size() || records[n][0] == '*')
                broken("a result row stands for a deleted or missing record");
            seen.push_back(n);
            for (int i = 0; i < file.fieldCount(); ++i)
                if (q.value(i) != file.value(records[n].data(), i))
                    broken("a result row shows another value than the record holds");
        }
        std::sort(seen.begin(), seen.end());
        if (!seen.empty() && seen != live)
            broken("a result does not hold each live record once");
    }
}

#endif

void openAsTable(const kyo::fuzz::ScratchFolder& folder, const std::uint8_t* data, size_t size)
{
    folder.write(kTableName, reinterpret_cast<const char*>(data), size);
    const QString path = folder.file(kTableName);
    Records records;
    {
        auto file = DbfFile::open(path, OpenMode::Shared);
        records = readAll(*file);
        for (const auto& r : records)
            checkValues(*file, r);
#ifdef KYO_FUZZ_WITH_QUERY
        walkTable(folder.path(), *file, records);
        try {
            querySql(folder.path(), *file, records);
        } catch (const EngineError&) {
            // SQLite may refuse a foreign layout (a field name it cannot take)
        }
#endif
        if (!file->isWritable())
            return;
    }
    writeAndPack(path, records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const kyo::fuzz::ScratchFolder folder;
    parseHeader(data, size);
    try {
        openAsTable(folder, data, size);
    } catch (const EngineError&) {
        // the expected end of a damaged file
    }
    return 0;
}
