#include "TestFolder.h"

#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/FolderPath.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

using namespace kyo::engine;
using kyo::test::TestFolder;
using kyo::test::appendSample;
using kyo::test::sampleFields;

namespace {

std::uint32_t headerCount(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    return b[4] | b[5] << 8 | b[6] << 16 | std::uint32_t(b[7]) << 24;
}

} // namespace

TEST(DbfFile, NewTableHeaderIsTrueAfterEveryAppend)
{
    TestFolder dir;
    DbfFile::create(dir.file("KyoVou.dbf"), sampleFields());
    QByteArray bytes = dir.read("KyoVou.dbf");
    const int recordLength = 1 + 5 + 8 + 15 + 20 + 1 + 6;
    const int headerLength = 32 + 32 * 6 + 1;
    ASSERT_EQ(bytes.size(), headerLength + 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x03);  // Windows-1252
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, headerLength);
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8, recordLength);
    EXPECT_EQ(bytes.back(), '\x1A');

    auto f = DbfFile::open(dir.file("KyoVou.dbf"));
    for (int i = 0; i < 3; ++i) {
        appendSample(*f, QStringLiteral("0000%1").arg(i + 1), QDate(2005, 1, i + 1), 10.5 * i, QStringLiteral("x"));
        bytes = dir.read("KyoVou.dbf");
        EXPECT_EQ(headerCount(bytes), static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(bytes.size(), headerLength + (i + 1) * recordLength + 1);
        EXPECT_EQ(bytes.back(), '\x1A');
        const QDate today = QDate::currentDate();
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), today.year() - 1900);
        EXPECT_EQ(bytes[2], today.month());
        EXPECT_EQ(bytes[3], today.day());
    }
    // records carry the deleted flag
    EXPECT_EQ(bytes[headerLength], ' ');
}

TEST(DbfFile, ALayoutNoHeaderCanHoldIsRefusedBeforeTheFileExists)
{
    TestFolder dir;
    const std::vector<FieldList> layouts = {
        {FieldDef::numeric(QStringLiteral("AMOUNT"), 300, 2)},
        {FieldDef::numeric(QStringLiteral("AMOUNT"), 5, 5)},
        {{QStringLiteral("DAY"), 'D', 6, 0, 0}},
        {{QStringLiteral("NOTE"), 'M', 10, 0, 0}},
        {FieldDef::character(QString(), 10)},
    };
    for (const FieldList& fields : layouts) {
        EXPECT_THROW(DbfFile::create(dir.file("Bad.dbf"), fields), EngineError);
        EXPECT_FALSE(QFileInfo::exists(dir.file("Bad.dbf")));
    }
}

TEST(DbfFile, FileNamesMatchWithoutRegardToCase)
{
    TestFolder dir;
    DbfFile::create(dir.file("KYOVOU.DBF"), sampleFields());
    auto f = DbfFile::open(dir.file("KyoVou.dbf"));
    EXPECT_TRUE(f->path().endsWith(QStringLiteral("KYOVOU.DBF")));
    EXPECT_THROW(DbfFile::open(dir.file("KyoAcc.dbf")), EngineError);
}

TEST(DbfFile, PostingRewritesOnlyTheChangedBytes)
{
    TestFolder dir;
    DbfFile::create(dir.file("t.dbf"), sampleFields());
    {
        auto f = DbfFile::open(dir.file("t.dbf"));
        appendSample(*f, QStringLiteral("00001"), QDate(2005, 1, 1), 1, QStringLiteral("text"));
    }
    // Another program left a byte in TEXT that KYO would never write.
    QByteArray bytes = dir.read("t.dbf");
    const int headerLength = 32 + 32 * 6 + 1;
    const int textOffset = headerLength + 1 + 5 + 8 + 15;
    bytes[textOffset + 10] = '\0';
    dir.write("t.dbf", bytes);

    auto f = DbfFile::open(dir.file("t.dbf"));
    std::vector<char> original(static_cast<size_t>(f->recordLength()));
    f->readRecord(0, original.data());
    std::vector<char> edited = original;
    f->setValue(edited.data(), 2, 99.75);
    f->writeRecord(0, edited.data(), original.data());

    const QByteArray after = dir.read("t.dbf");
    EXPECT_EQ(after[textOffset + 10], '\0');
    EXPECT_EQ(after.mid(textOffset - 15, 15), QByteArray("          99.75"));
}

TEST(DbfFile, PackAndEmptyNeedAnExclusiveOpen)
{
    TestFolder dir;
    DbfFile::create(dir.file("t.dbf"), sampleFields());
    {
        auto f = DbfFile::open(dir.file("t.dbf"));
        for (int i = 1; i <= 5; ++i)
            appendSample(*f, QStringLiteral("0000%1").arg(i), QDate(2005, 1, i), i, QStringLiteral("r%1").arg(i));
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n : {1u, 3u}) {
            f->readRecord(n, rec.data());
            std::vector<char> deleted = rec;
            deleted[0] = '*';
            f->writeRecord(n, deleted.data(), rec.data());
        }
        EXPECT_THROW(f->pack(), EngineError);
        EXPECT_THROW(f->empty(), EngineError);
    }
    auto f = DbfFile::open(dir.file("t.dbf"), OpenMode::Exclusive);
    f->pack();
    ASSERT_EQ(f->recordCount(), 3u);
    std::vector<char> rec(static_cast<size_t>(f->recordLength()));
    QStringList codes;
    for (std::uint32_t n = 0; n < 3; ++n) {
        f->readRecord(n, rec.data());
        codes << f->value(rec.data(), 0).toString();
    }
    EXPECT_EQ(codes, (QStringList{QStringLiteral("00001"), QStringLiteral("00003"), QStringLiteral("00005")}));
    // the packed file is still locked against other holders
    EXPECT_THROW(DbfFile::open(dir.file("t.dbf")), EngineError);
    // and ends as a dBase file must
    QByteArray bytes = dir.read("t.dbf");
    EXPECT_EQ(headerCount(bytes), 3u);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_FALSE(QDir(dir.path()).entryList(QStringList{QStringLiteral("*.tmp")}).size());

    f->empty();
    EXPECT_EQ(f->recordCount(), 0u);
    bytes = dir.read("t.dbf");
    EXPECT_EQ(headerCount(bytes), 0u);
    EXPECT_EQ(bytes.size(), 32 + 32 * 6 + 1 + 1);

    // emptied by an empty copy put in its place: the same bytes, the same
    // mode, still held, and the table goes on taking records
    const QByteArray emptied = bytes;
    for (int i = 1; i <= 3; ++i)
        appendSample(*f, QStringLiteral("0000%1").arg(i), QDate(2005, 1, i), i, QString());
    QFile::setPermissions(dir.file("t.dbf"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    f->emptyByReplacing();
    EXPECT_EQ(f->recordCount(), 0u);
    EXPECT_EQ(dir.read("t.dbf"), emptied);
    EXPECT_EQ(QFile::permissions(dir.file("t.dbf")) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_THROW(DbfFile::open(dir.file("t.dbf")), EngineError);
    EXPECT_FALSE(QDir(dir.path()).entryList(QStringList{QStringLiteral("*.tmp")}).size());
    appendSample(*f, QStringLiteral("00009"), QDate(2005, 1, 9), 9, QString());
    f.reset();
    auto again = DbfFile::open(dir.file("t.dbf"));
    ASSERT_EQ(again->recordCount(), 1u);
    again->readRecord(0, rec.data());
    EXPECT_EQ(again->value(rec.data(), 0).toString(), QStringLiteral("00009"));
}

namespace {

// t.dbf of the sample layout with the records 00001 to 00003.
void writeThreeRecords(const TestFolder& dir)
{
    DbfFile::create(dir.file("t.dbf"), sampleFields());
    auto f = DbfFile::open(dir.file("t.dbf"));
    for (int i = 1; i <= 3; ++i)
        appendSample(*f, QStringLiteral("0000%1").arg(i), QDate(2005, 1, i), i, QString());
}

} // namespace

TEST(DbfFile, RecordsBeyondTheHeaderCountAreNotTakenBack)
{
    // An append killed before its count was written: the records never were
    // part of the table (a statement's first pieces look just like them).
    TestFolder dir;
    writeThreeRecords(dir);
    QByteArray bytes = dir.read("t.dbf");
    bytes[4] = 2;
    dir.write("t.dbf", bytes);
    {
        auto f = DbfFile::open(dir.file("t.dbf"), OpenMode::Exclusive);
        EXPECT_EQ(f->recordCount(), 2u);
    }
    EXPECT_EQ(headerCount(dir.read("t.dbf")), 2u);
    {
        auto f = DbfFile::open(dir.file("t.dbf"));
        appendSample(*f, QStringLiteral("00004"), QDate(2005, 1, 4), 4, QString());
        EXPECT_EQ(f->recordCount(), 3u);  // the new record takes the orphan's place
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        f->readRecord(2, rec.data());
        EXPECT_EQ(f->value(rec.data(), 0).toString(), QStringLiteral("00004"));
    }
}

TEST(DbfFile, AnExclusiveOpenRemovesWhatKilledWritersLeftBeside)
{
    TestFolder dir;
    DbfFile::create(dir.file("t.dbf"), sampleFields());
    // a replacement a killed writer left, one a live writer is writing, and
    // files of other names
    dir.write("t.dbf.kyo99999-3.tmp", QByteArray("left"));
    dir.write("t.dbf.kyo99999-4.tmp", QByteArray("being written"));
    dir.write("t.dbf.kyonot-a-pid.tmp", QByteArray("other"));
    dir.write("u.dbf.kyo99999-3.tmp", QByteArray("another table's"));
    const QByteArray live = QFile::encodeName(dir.file("t.dbf.kyo99999-4.tmp"));
    const int fd = ::open(live.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(FileLock::tryLock(fd, FileLock::kOpenLockOffset, FileLock::Kind::Exclusive));
    DbfFile::open(dir.file("t.dbf")).reset(); // a shared open leaves them
    EXPECT_TRUE(QFileInfo::exists(dir.file("t.dbf.kyo99999-3.tmp")));
    DbfFile::open(dir.file("t.dbf"), OpenMode::Exclusive).reset();
    EXPECT_FALSE(QFileInfo::exists(dir.file("t.dbf.kyo99999-3.tmp")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("t.dbf.kyo99999-4.tmp")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("t.dbf.kyonot-a-pid.tmp")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("u.dbf.kyo99999-3.tmp")));
    ::close(fd);
}

TEST(DbfFile, ATransactionMarkWithoutAJournalIsClearedAndChangesNothing)
{
    // A writer killed after its change was made (the journal gone) or a
    // dBase IV program's mark: the records stand as they are.
    TestFolder dir;
    writeThreeRecords(dir);
    QByteArray bytes = dir.read("t.dbf");
    bytes[14] = 1;
    dir.write("t.dbf", bytes);
    auto f = DbfFile::open(dir.file("t.dbf"));
    EXPECT_EQ(f->recordCount(), 3u);
    bytes[14] = 0;
    EXPECT_EQ(dir.read("t.dbf"), bytes);
}

TEST(DbfFile, AChangeThatIsAbandonedLeavesTheTableAsItWas)
{
    TestFolder dir;
    writeThreeRecords(dir);
    auto f = DbfFile::open(dir.file("t.dbf"));
    const QByteArray before = dir.read("t.dbf");
    DbfFile::setChangeBufferBytes(1); // every change goes to the file at once
    {
        DbfFile::Change change(*f);
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n = 0; n < 3; ++n) {
            f->readRecord(n, rec.data());
            rec[0] = '*';
            f->writeRecord(n, rec.data(), nullptr);
        }
        appendSample(*f, QStringLiteral("00004"), QDate(2005, 1, 4), 4, QString());
        EXPECT_TRUE(QFileInfo::exists(f->journalPath()));
        EXPECT_NE(dir.read("t.dbf"), before);
        // another holder neither writes nor counts the appended record meanwhile
        EXPECT_EQ(DbfFile::open(dir.file("t.dbf"))->recordCount(), 3u);
    }
    DbfFile::setChangeBufferBytes(4u << 20);
    EXPECT_EQ(dir.read("t.dbf"), before);
    EXPECT_FALSE(QFileInfo::exists(f->journalPath()));
    EXPECT_EQ(f->recordCount(), 3u);
}

TEST(DbfFile, RecordsChangedOverAndOverInAChangeComeBackWhenItIsAbandoned)
{
    // The same records changed in several fields, out of order and again in
    // later flushes: abandoned, the table is as it was; committed, each
    // record holds its last bytes. Written with writeRecord (the journal
    // reads the old bytes back), with changeRecord and the bytes the file
    // holds (the journal takes those), and both in one change.
    for (const size_t buffer : { size_t(1), size_t(200), size_t(4u << 20) })
    for (const int via : { 0, 1, 2 }) {
        SCOPED_TRACE(testing::Message() << buffer << " via " << via);
        for (const bool commit : { false, true }) {
            TestFolder dir;
            DbfFile::create(dir.file("t.dbf"), sampleFields());
            {
                auto f = DbfFile::open(dir.file("t.dbf"));
                for (int i = 1; i <= 40; ++i)
                    appendSample(*f, QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QDate(2005, 1, 1 + i % 28),
                        i, QString());
            }
            const QByteArray before = dir.read("t.dbf");
            auto f = DbfFile::open(dir.file("t.dbf"));
            const auto length = static_cast<size_t>(f->recordLength());
            std::vector<std::vector<char>> expected(40);
            for (std::uint32_t n = 0; n < 40; ++n) {
                expected[n].resize(length);
                f->readRecord(n, expected[n].data());
            }
            DbfFile::setChangeBufferBytes(buffer);
            {
                DbfFile::Change change(*f);
                std::uint32_t seed = 7;
                for (int round = 0; round < 120; ++round) {
                    seed = seed * 1103515245u + 12345u;
                    const std::uint32_t n = (seed >> 16) % 40;
                    const int field = static_cast<int>((seed >> 8) % 3);
                    std::vector<char>& rec = expected[n];
                    const std::vector<char> original = rec;
                    if (field == 0)
                        f->setValue(rec.data(), 0, Value(QStringLiteral("%1").arg(round, 5, 10, QLatin1Char('0'))));
                    else if (field == 1)
                        f->setValue(rec.data(), 1, Value(QDate(2010, 1, 1).addDays(round)));
                    else
                        rec[length - 1] = static_cast<char>('A' + round % 26);
                    if (via == 0 || (via == 2 && round % 3 == 0)) {
                        f->writeRecord(n, rec.data(), original.data());
                    } else {
                        std::vector<char> onDisk(length);
                        f->readRecord(n, onDisk.data());
                        f->changeRecord(n, rec.data(), onDisk.data());
                    }
                }
                if (commit)
                    change.commit();
            }
            DbfFile::setChangeBufferBytes(4u << 20);
            EXPECT_FALSE(QFileInfo::exists(f->journalPath()));
            if (!commit) {
                EXPECT_EQ(dir.read("t.dbf"), before);
                continue;
            }
            auto reopened = DbfFile::open(dir.file("t.dbf"));
            std::vector<char> rec(length);
            for (std::uint32_t n = 0; n < 40; ++n) {
                reopened->readRecord(n, rec.data());
                EXPECT_EQ(rec, expected[n]) << n;
            }
        }
    }
}

TEST(DbfFile, AJournalOfWholeRecordsIsStillPlayedBack)
{
    // a writer of an earlier kind died after two records were overwritten:
    // its journal holds them whole, hashed byte by byte
    TestFolder dir;
    writeThreeRecords(dir);
    const QByteArray before = dir.read("t.dbf");
    auto fnv = [](const QByteArray& bytes, std::uint64_t h = 1469598103934665603ull) {
        for (const char c : bytes) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        return h;
    };
    auto le = [](std::uint64_t v, int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out.append(static_cast<char>(v >> (8 * i) & 0xFF));
        return out;
    };
    const int headerLength = static_cast<unsigned char>(before[8]) | static_cast<unsigned char>(before[9]) << 8;
    const int recordLength = static_cast<unsigned char>(before[10]) | static_cast<unsigned char>(before[11]) << 8;
    QByteArray head = QByteArray("KYOJRNL1") + le(static_cast<std::uint64_t>(headerLength), 4)
        + le(static_cast<std::uint64_t>(recordLength), 4) + le(3, 4) + before.left(32);
    head += le(fnv(head), 8);
    const QByteArray entryHead = le(1, 4) + le(2, 4);
    const QByteArray old = before.mid(headerLength + recordLength, 2 * recordLength);
    const QByteArray journal = head + entryHead + old + le(fnv(old, fnv(entryHead)), 8);
    dir.write("t.dbf-journal", journal);
    QByteArray broken = before;
    broken[14] = 1;
    for (int i = 0; i < 2 * recordLength; ++i)
        broken[headerLength + recordLength + i] = 'X';
    dir.write("t.dbf", broken);
    auto f = DbfFile::open(dir.file("t.dbf"));
    EXPECT_EQ(f->recordCount(), 3u);
    EXPECT_EQ(dir.read("t.dbf"), before);
    EXPECT_FALSE(QFileInfo::exists(dir.file("t.dbf-journal")));
}

TEST(DbfFile, AtomicCopyReplacesInOneStep)
{
    TestFolder dir;
    dir.write("a.dbf", QByteArray("new contents"));
    dir.write("b.dbf", QByteArray("old"));
    AtomicFile::copy(dir.file("a.dbf"), dir.file("b.dbf"));
    EXPECT_EQ(dir.read("b.dbf"), QByteArray("new contents"));
    EXPECT_THROW(AtomicFile::copy(dir.file("missing.dbf"), dir.file("b.dbf")), EngineError);
    EXPECT_EQ(dir.read("b.dbf"), QByteArray("new contents"));
    EXPECT_THROW(AtomicFile::write(dir.file("b.dbf"), [](int) { throw EngineError(QStringLiteral("disk full")); }),
                 EngineError);
    EXPECT_EQ(dir.read("b.dbf"), QByteArray("new contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// Files KYO writes must read the same in another dBase reader.
TEST(DbfFile, WrittenFilesReadBackIdenticallyWithDbfread)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import dbfread")});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";

    TestFolder dir;
    DbfFile::create(dir.file("KyoVou.dbf"), sampleFields());
    {
        auto f = DbfFile::open(dir.file("KyoVou.dbf"));
        appendSample(*f, QStringLiteral("00001"), QDate(2005, 12, 31), 123456789012.34, QStringLiteral("Müller & Söhne €"),
                     true, 5);
        appendSample(*f, QStringLiteral("00002"), QDate(1999, 1, 1), -0.5, QStringLiteral("  leading blanks"), false, 0);
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        f->blankRecord(rec.data());  // every field null
        f->append(rec.data());
        f->readRecord(1, rec.data());
        std::vector<char> deleted = rec;
        deleted[0] = '*';
        f->writeRecord(1, deleted.data(), rec.data());
    }
    const QString script = QStringLiteral(
        "import dbfread, json, sys\n"
        "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
        "rows = [[(v.isoformat() if hasattr(v, 'isoformat') else v) for v in r.values()] for r in t.records]\n"
        "print(json.dumps({'encoding': t.encoding, 'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],"
        " 'rows': rows, 'deleted': len(t.deleted)}))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), script, dir.file("KyoVou.dbf")});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(out[QStringLiteral("encoding")].toString(), QStringLiteral("cp1252"));
    EXPECT_EQ(out[QStringLiteral("deleted")].toInt(), 1);
    const QJsonArray fields = out[QStringLiteral("fields")].toArray();
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[2].toArray()[0].toString(), QStringLiteral("AMOUNT"));
    EXPECT_EQ(fields[2].toArray()[2].toInt(), 15);
    EXPECT_EQ(fields[2].toArray()[3].toInt(), 2);
    const QJsonArray rows = out[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray r0 = rows[0].toArray();
    EXPECT_EQ(r0[0].toString(), QStringLiteral("00001"));
    EXPECT_EQ(r0[1].toString(), QStringLiteral("2005-12-31"));
    EXPECT_EQ(r0[2].toDouble(), 123456789012.34);
    EXPECT_EQ(r0[3].toString(), QStringLiteral("Müller & Söhne €"));
    EXPECT_EQ(r0[4].toBool(), true);
    EXPECT_EQ(r0[5].toInt(), 5);
    const QJsonArray r1 = rows[1].toArray();
    for (int i = 0; i < 6; ++i) {
        if (i == 0 || i == 3) {
            EXPECT_EQ(r1[i].toString(), QString()) << i;
        } else {
            EXPECT_TRUE(r1[i].isNull()) << i;
        }
    }
}

TEST(DbfFile, ScratchNamesOfAClaimedFolderResolveIntoTheProcessScratchFolder)
{
    TestFolder dir;
    QDir(dir.path()).mkdir(QStringLiteral(".nix-test"));
    const QString scratch = dir.file(".nix-test/");
    FolderPath::setScratchFolder(dir.path(), scratch);
    DbfFile::create(dir.file("Nix1.dbf"), sampleFields());
    DbfFile::create(dir.file("KyoVou.dbf"), sampleFields());
    EXPECT_TRUE(QFileInfo::exists(scratch + QStringLiteral("Nix1.dbf")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("Nix1.dbf")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("KyoVou.dbf")));
    EXPECT_NO_THROW(DbfFile::open(dir.file("NIX1.DBF")));
    FolderPath::clearScratchFolder(dir.path());
    // a plain folder sees plain names
    EXPECT_THROW(DbfFile::open(dir.file("Nix1.dbf")), EngineError);
}
