#include "FolderState.h"

#include "archive/EntryName.h"
#include "archive/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kyo;
using archive::ExtractCode;

namespace {


void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}


// Runs a program and gives its output; fails the test on a non-zero exit.
QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
            const QString& folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A table's worth of bytes that compresses like one.
QByteArray tableBytes(int records)
{
    QByteArray bytes("\x03\x7a\x0c\x18", 4);
    for (int i = 0; i < records; ++i)
        bytes += QStringLiteral(" %1VOUCHER TEXT %2    EUR%3").arg(i, 5, 10, QLatin1Char('0')).arg(i * 7).arg(i % 13).toLatin1();
    return bytes + '\x1a';
}

} // namespace

TEST(EntryName, KeepsTheFileNameAndRefusesNamesThatLeadOut)
{
    using archive::NameFault;
    const struct {
        const char* entry;
        const char* name;
        NameFault fault;
    } cases[] = {
        {"KyoVou.dbf", "KyoVou.dbf", NameFault::None},
        {"backup/2024/KyoVou.dbf", "KyoVou.dbf", NameFault::None},
        {"./KyoVou.dbf", "KyoVou.dbf", NameFault::None},
        {"", "", NameFault::Empty},
        {"a/.", "", NameFault::Empty},
        {"/etc/KyoVou.dbf", "", NameFault::Absolute},
        {"C:/KyoVou.dbf", "", NameFault::Absolute},
        {"..", "", NameFault::ParentStep},
        {"a/../../KyoVou.dbf", "", NameFault::ParentStep},
        {"a\\KyoVou.dbf", "", NameFault::Backslash},
        {"Kyo\nVou.dbf", "", NameFault::ControlChar},
        {"KyoDir/", "", NameFault::Folder},
    };
    for (const auto& c : cases) {
        NameFault fault;
        EXPECT_EQ(archive::extractedName(QString::fromUtf8(c.entry), &fault), QString::fromUtf8(c.name)) << c.entry;
        EXPECT_EQ(fault, c.fault) << c.entry;
    }
}

// Archives built by an independent writer (Python's zipfile) with the
// tricks a hostile archive plays: each is refused before anything is
// written, inside the target folder or beside it.
TEST(HostileArchive, EachIsRefusedAndNothingIsWritten)
{
    QTemporaryDir root;
    const QString archives = root.path() + QStringLiteral("/archives");
    const QString target = root.path() + QStringLiteral("/project/inner");
    const QString outside = root.path() + QStringLiteral("/project/outside");
    QDir().mkpath(archives);
    QDir().mkpath(target);
    QDir().mkpath(outside);
    writeFile(target + QStringLiteral("/KyoAcc.dbf"), "the project's own accounts");
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral(KYO_HOSTILE_SCRIPT), archives, outside}),
              0);
    const QStringList before = test::folderSnapshot(root.path() + QStringLiteral("/project"));

    const struct {
        const char* name;
        ExtractCode code;
    } cases[] = {
        {"parent", ExtractCode::UnsafeName},
        {"parent-inside", ExtractCode::UnsafeName},
        {"absolute", ExtractCode::UnsafeName},
        {"backslash", ExtractCode::UnsafeName},
        {"nul-name", ExtractCode::UnsafeName},
        {"cp437-control", ExtractCode::UnsafeName},
        {"many-entries", ExtractCode::TooLarge},
        {"symlink", ExtractCode::NotAFile},
        {"fifo", ExtractCode::NotAFile},
        {"case-twice", ExtractCode::Duplicate},
        {"folders-twice", ExtractCode::Duplicate},
        {"encrypted", ExtractCode::Encrypted},
        {"bomb", ExtractCode::TooLarge},
        {"huge-size", ExtractCode::TooLarge},
        {"bad-crc", ExtractCode::Damaged},
        {"bad-data", ExtractCode::Damaged},
        {"truncated", ExtractCode::CannotOpen},
        {"not-a-zip", ExtractCode::CannotOpen},
    };
    archive::ExtractLimits limits;
    limits.maxEntrySize = 1ULL << 30;
    limits.maxEntries = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const archive::ZipArchive zip(archives + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".zip"));
        const archive::ExtractResult result = zip.extractAll(target, QStringLiteral("kyo*.*"), limits);
        EXPECT_EQ(result.code, c.code) << result.message.toStdString();
        EXPECT_NE(result.errorCode(), 0);
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_TRUE(result.extracted.isEmpty());
        EXPECT_EQ(test::folderSnapshot(root.path() + QStringLiteral("/project")), before);
    }
    // a folder entry has nothing to write, since entries extract without
    // their folders: it is named among the entries left out
    const archive::ZipArchive folders(archives + QStringLiteral("/folder.zip"));
    const archive::ExtractResult result = folders.extractAll(target, QStringLiteral("kyo*.*"), limits);
    EXPECT_EQ(result.code, ExtractCode::Ok);
    EXPECT_EQ(result.skipped, QStringList{QStringLiteral("KyoDir/")});
    EXPECT_EQ(test::folderSnapshot(root.path() + QStringLiteral("/project")), before);
}

// What KYO writes, the standard tools read byte for byte (with the comment
// and with already compressed types stored), and what they write KYO reads.
TEST(ZipArchive, InteroperatesWithZipAndUnzip)
{
    QTemporaryDir root;
    const QString source = root.path() + QStringLiteral("/source/");
    QDir().mkpath(source);
    writeFile(source + QStringLiteral("KyoVob.dbf"), tableBytes(3000));
    writeFile(source + QStringLiteral("KyoMem.ini"), "[Project]\r\nh_Proj=Straße\r\n");
    QByteArray picture(5000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>((i * 7919) % 251);
    writeFile(source + QStringLiteral("KyoLogo.png"), picture);
    writeFile(source + QStringLiteral("notes.txt"), "not a project file");

    const QString written = root.path() + QStringLiteral("/kyo.zip");
    archive::ZipArchive zip(written);
    const QString comment = QStringLiteral("KYO 3.0 2026-12-24 10:15\r\n=Björk\r\n#/home/a/Björk/");
    zip.setComment(comment);
    zip.addMatching(source, QStringLiteral("kyo*.*"));

    run(QStringLiteral("unzip"), {QStringLiteral("-tq"), written});
    const QString listing = run(QStringLiteral("unzip"), {QStringLiteral("-v"), written});
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("Stored.*KyoLogo\\.png")))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("Defl:N.*KyoVob\\.dbf")))) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-zq"), written}).trimmed(),
              QString(comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
    const QString unpacked = root.path() + QStringLiteral("/unzipped/");
    run(QStringLiteral("unzip"), {QStringLiteral("-q"), written, QStringLiteral("-d"), unpacked});
    for (const char* name : {"KyoVob.dbf", "KyoMem.ini", "KyoLogo.png"})
        EXPECT_EQ(test::readFile(unpacked + QLatin1String(name)), test::readFile(source + QLatin1String(name))) << name;

    // the other way round: zip writes with folders and a comment from stdin
    const QString foreign = root.path() + QStringLiteral("/foreign.zip");
    QDir().mkpath(source + QStringLiteral("sub"));
    writeFile(source + QStringLiteral("sub/KyoPyr.dbf"), tableBytes(50));
    run(QStringLiteral("zip"), {QStringLiteral("-qrz"), foreign, QStringLiteral(".")}, "made by zip\n", source);
    const archive::ZipArchive read(foreign);
    EXPECT_TRUE(read.readable());
    EXPECT_EQ(read.comment().trimmed(), QStringLiteral("made by zip"));
    const QString target = root.path() + QStringLiteral("/target/");
    QDir().mkpath(target);
    const archive::ExtractResult result = read.extractAll(target, QStringLiteral("kyo*.*"));
    ASSERT_EQ(result.code, ExtractCode::Ok) << result.message.toStdString();
    QStringList extracted = result.extracted;
    extracted.sort();
    EXPECT_EQ(extracted, (QStringList{QStringLiteral("KyoLogo.png"), QStringLiteral("KyoMem.ini"),
                                      QStringLiteral("KyoPyr.dbf"), QStringLiteral("KyoVob.dbf")}));
    EXPECT_TRUE(result.skipped.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(test::readFile(target + QStringLiteral("KyoPyr.dbf")), test::readFile(source + QStringLiteral("sub/KyoPyr.dbf")));
    EXPECT_EQ(test::readFile(target + QStringLiteral("KyoVob.dbf")), test::readFile(source + QStringLiteral("KyoVob.dbf")));
}

// A write that fails or is cancelled leaves the archive the user agreed to
// replace as it was, and no temporary file beside it.
TEST(ZipArchive, FailedOrCancelledWriteKeepsTheOldArchive)
{
    QTemporaryDir root;
    const QString source = root.path() + QStringLiteral("/source/");
    QDir().mkpath(source);
    writeFile(source + QStringLiteral("KyoVob.dbf"), tableBytes(20000));
    const QString path = root.path() + QStringLiteral("/backup.zip");
    archive::ZipArchive first(path);
    first.setComment(QStringLiteral("first"));
    first.addFiles(source, {QStringLiteral("KyoVob.dbf")});
    const QByteArray old = test::readFile(path);

    archive::ZipArchive cancelled(path);
    EXPECT_EQ(cancelled.comment(), QStringLiteral("first"));
    cancelled.setComment(QStringLiteral("second"));
    int calls = 0;
    cancelled.setProgress([&calls](double) { return ++calls < 3; });
    EXPECT_THROW(cancelled.addFiles(source, {QStringLiteral("KyoVob.dbf")}), archive::ArchiveCancelled);
    EXPECT_GE(calls, 3);

    archive::ZipArchive missing(path);
    EXPECT_THROW(missing.addFiles(source, {QStringLiteral("KyoVob.dbf"), QStringLiteral("KyoAcc.dbf")}),
                 archive::ArchiveError);
    archive::ZipArchive empty(path);
    EXPECT_THROW(empty.addMatching(source, QStringLiteral("none*.*")), archive::ArchiveError);

    EXPECT_EQ(test::readFile(path), old);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.zip")});
}

// A link planted in the target folder under a project file's name is
// replaced, never followed.
TEST(ZipArchive, ExtractReplacesALinkInsteadOfWritingThroughIt)
{
    QTemporaryDir root;
    const QString source = root.path() + QStringLiteral("/source/");
    const QString target = root.path() + QStringLiteral("/target/");
    QDir().mkpath(source);
    QDir().mkpath(target);
    writeFile(source + QStringLiteral("KyoVou.dbf"), tableBytes(10));
    const QString victim = root.path() + QStringLiteral("/victim.txt");
    writeFile(victim, "precious");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(target + QStringLiteral("KyoVou.dbf")).constData()), 0);

    archive::ZipArchive zip(root.path() + QStringLiteral("/a.zip"));
    zip.addFiles(source, {QStringLiteral("KyoVou.dbf")});
    const archive::ExtractResult result = zip.extractAll(target);
    ASSERT_EQ(result.code, ExtractCode::Ok) << result.message.toStdString();
    EXPECT_EQ(test::readFile(victim), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("KyoVou.dbf")).isSymLink());
    EXPECT_EQ(test::readFile(target + QStringLiteral("KyoVou.dbf")), tableBytes(10));
}
