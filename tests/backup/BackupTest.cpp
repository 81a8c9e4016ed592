#include "KillSeed.h"
#include "FolderState.h"
#include "SampleProjectFixture.h"

#include "archive/ZipArchive.h"
#include "backup/BackupCommands.h"
#include "backup/BackupNaming.h"
#include "backup/ProjectBackup.h"
#include "backup/ProjectRestore.h"
#include "engine/Table.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "store/PendingOperation.h"
#include "store/ProjectCheck.h"
#include "store/TableLayouts.h"
#include "store/ProjectFolder.h"
#include "store/ProjectList.h"
#include "store/ScratchFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace kyo;
using platform::Answer;

namespace {

const QString kProgramFolder = QStringLiteral(KYO_PROGRAM_DIR);



// The project's kyo*.* files and their hashes, as the user sees the project.
QStringList projectState(const QString& folder)
{
    QStringList files;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("kyo*.*")}, QDir::Files, QDir::Name))
        files << name + QLatin1Char(' ')
                + QString::fromLatin1(QCryptographicHash::hash(test::readFile(folder + name), QCryptographicHash::Md5).toHex());
    return files;
}

void copyProject(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(to).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(to + name);
    for (const QString& name : QDir(from).entryList({QStringLiteral("kyo*.*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(from + name, to + name));
}

// A dBase table whose header counts exactly the whole records the file
// holds, read from the bytes themselves.
::testing::AssertionResult wholeTable(const QByteArray& bytes)
{
    if (bytes.size() < 32)
        return ::testing::AssertionFailure() << "no header";
    const auto u8 = [&](int at) { return static_cast<quint32>(static_cast<unsigned char>(bytes[at])); };
    const quint32 count = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
    const quint32 headerLength = u8(8) | u8(9) << 8;
    const quint32 recordLength = u8(10) | u8(11) << 8;
    const qint64 body = bytes.size() - headerLength;
    const qint64 expected = qint64(count) * recordLength;
    if (body != expected && body != expected + 1)
        return ::testing::AssertionFailure() << count << " records of " << recordLength << " bytes, but " << body
                                             << " bytes after the header";
    for (quint32 r = 0; r < count; ++r) {
        const char flag = bytes[static_cast<qsizetype>(headerLength + r * recordLength)];
        if (flag != ' ' && flag != '*')
            return ::testing::AssertionFailure() << "record " << r << " starts with " << int(flag);
    }
    return ::testing::AssertionSuccess();
}

struct BackupFixture : test::SampleProjectFixture {
    int opened = 0;
    backup::BackupCommands commands { app, dialogs,
        { {}, [this] { ++opened; }, [] { return QDateTime(QDate(2026, 12, 24), QTime(9, 5)); } } };
    QString backups;

    BackupFixture() : test::SampleProjectFixture(kProgramFolder, 300)
    {
        app.projectName = QStringLiteral("Demo");
        app.projectFolder = demo;
        backups = root.path() + QStringLiteral("/backups/");
        QDir().mkpath(backups);
        dialogs.acceptPlainBoxes(true);
    }
    QString backupTo(const QString& name)
    {
        dialogs.answerFile(backups + name);
        // the backups lie on the project's file system in a test
        dialogs.answer(Answer::Yes);
        commands.backup();
        return backups + name;
    }
    // Another sample project beside the demo, different in every table.
    QString otherProject(const QString& name, int vouchers, std::uint64_t seed)
    {
        const QString folder = root.path() + QLatin1Char('/') + name + QLatin1Char('/');
        sample::SampleOptions options;
        options.vouchers = vouchers;
        options.seed = seed;
        sample::writeSampleProject(folder, options);
        return folder;
    }
    QString lastMessage() const { return dialogs.messageTexts().isEmpty() ? QString() : dialogs.messageTexts().last(); }
};

} // namespace

TEST(BackupNaming, ProposesTheNextNameAfterTheLastBackup)
{
    const struct {
        const char* last;
        const char* next;
    } cases[] = {
        {"PROJ03.zip", "PROJ04"}, {"ALPHA00.zip", "ALPHA01"}, {"ALPHA01.zip", "ALPHA02"},
        {"X99.zip", "X00"},       {"ALPHA.zip", "ALP01"},     {"AB-x.zip", "AB01"},
        {"A.zip", "A.zip"},       {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup::nextBackupName(QString::fromLatin1(c.last)), QString::fromLatin1(c.next)) << c.last;
    EXPECT_EQ(backup::firstBackupFile(QStringLiteral("ALPHA")), QStringLiteral("ALPHA00.zip"));
}

TEST(BackupNaming, ReadsTheCommentItWrites)
{
    const QString comment =
        backup::backupComment(QDateTime(QDate(2026, 3, 4), QTime(7, 8)), QStringLiteral("Demo"), QStringLiteral("/p/Demo/"));
    EXPECT_EQ(comment, QStringLiteral("KYO 3.0 2026-03-04 07:08\r\n=Demo\r\n#/p/Demo/"));
    const struct {
        QString comment;
        bool backup;
        const char* name;
        const char* folder;
    } cases[] = {
        {comment, true, "Demo", "/p/Demo/"},
        {QStringLiteral("KYO 3.0 2026-03-04 07:08\r\nDemo\r\n#/p/"), false, "", "/p/"},
        {QStringLiteral("made by zip"), false, "", ""},
        {QStringLiteral("kyo 3.0\r\n=Demo"), false, "Demo", ""},
        {QStringLiteral("KYO 2.0\r\n=Old project\r\n#C:\\KYO\\OLD\\"), true, "Old project", "C:\\KYO\\OLD\\"},
    };
    for (const auto& c : cases) {
        const backup::BackupComment parsed = backup::parseBackupComment(c.comment);
        EXPECT_EQ(parsed.isBackup(), c.backup) << c.comment.toStdString();
        EXPECT_EQ(parsed.projectName, QString::fromUtf8(c.name)) << c.comment.toStdString();
        EXPECT_EQ(parsed.folder, QString::fromUtf8(c.folder)) << c.comment.toStdString();
    }
}

// Left-overs of a writer that was killed, intent files and the files of a
// share check are no part of the project's state.
TEST(BackupNaming, TakesOnlyTheProjectsOwnFiles)
{
    for (const char* name : {"KyoVou.dbf", "KYOMEM.INI", "kyoacc.DBF", "KyoLogo.png"})
        EXPECT_TRUE(backup::isOwnProjectFile(QString::fromLatin1(name))) << name;
    for (const char* name : {"KyoVou.dbf.kyo1234-5.tmp", "KyoOp-restore-host-12-0.ini", "Nix1.dbf", "notes.txt", "Kyo",
                             "KyoShare.dbf", "KyoShare-token.ini", "kyoshare-H-KYOVOU.DBF"})
        EXPECT_FALSE(backup::isOwnProjectFile(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(backup::isIntentFile(QStringLiteral("KyoOp-restore-host-12-0.ini")));
    EXPECT_FALSE(backup::isIntentFile(QStringLiteral("KyoOp-restore-host-12-0.ini.kyo7-1.tmp")));
}

// The menu's Backup then Restore into a new folder gives the same tables, a
// listed project that opens, and the header's record of the backup.
TEST(BackupCommands, BackupThenRestoreGivesTheSameProject)
{
    BackupFixture f;
    const QStringList before = projectState(f.demo);
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    ASSERT_EQ(f.lastMessage(), QStringLiteral("Backup done: ") + archive);
    const auto& save = f.dialogs.records().front().file;
    EXPECT_EQ(save.fileName, QStringLiteral("Demo01"));
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("zip"));
    EXPECT_TRUE(f.dialogs.messageTexts().contains(
        QStringLiteral("Backup to same drive is NOT recommended.\nContinue?")));
    const backup::LastBackup last = backup::lastBackup(f.demo, QStringLiteral("Demo"));
    EXPECT_EQ(last.folder, f.backups);
    EXPECT_EQ(last.file, QStringLiteral("Demo01.zip"));
    const archive::ZipArchive zip(archive);
    EXPECT_EQ(zip.comment(), QStringLiteral("KYO 3.0 2026-12-24 09:05\r\n=Demo\r\n#") + f.demo);

    // the next backup proposes the next name in the folder of the last
    f.dialogs.clear();
    f.dialogs.answerFile(std::nullopt);
    f.commands.backup();
    EXPECT_EQ(f.dialogs.records().front().file.fileName, QStringLiteral("Demo02"));
    EXPECT_EQ(f.dialogs.records().front().file.folder, f.backups);

    f.dialogs.clear();
    const QString target = f.root.path() + QStringLiteral("/restored/Demo/");
    f.dialogs.answerFile(archive);
    f.dialogs.answerText(target);
    f.app.projectName.clear();
    f.commands.restore();
    ASSERT_EQ(f.dialogs.messageTexts(), QStringList{QStringLiteral("Restore done")});
    const auto& prompt = f.dialogs.records()[1].prompt;
    EXPECT_EQ(prompt.text, f.demo);
    EXPECT_TRUE(prompt.label.startsWith(QStringLiteral("KYO 3.0 2026-12-24 09:05\r\n=Demo")));
    EXPECT_EQ(projectState(target), before);
    // the project's files and its operations lock, nothing else
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), before.size() + 1);
    EXPECT_TRUE(QFileInfo::exists(target + QLatin1String(store::kOperationsLockFile)));
    const store::ProjectList list = store::ProjectList::read(f.app.settingsFile);
    ASSERT_EQ(list.indexOf(QStringLiteral("Demo")), 0);
    EXPECT_EQ(list.folders[0], target);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(f.app.projectName, QStringLiteral("Demo"));
    EXPECT_EQ(f.opened, 1);
    // the restored project opens (a user already logged in skips the login)
    f.app.userLevel = 14;
    f.dialogs.clear();
    EXPECT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.app.projectFolder, target);
    f.session->CloseProject();
}

// The backup's questions and refusals: a folder that does not exist, an
// archive that exists already (shown with its comment), a write that fails;
// none of them changes BakPat and BakFil or the older archive.
TEST(BackupCommands, BackupAsksBeforeReplacingAndKeepsTheRecordOnFailure)
{
    BackupFixture f;
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    const QByteArray written = test::readFile(archive);

    f.dialogs.clear();
    f.dialogs.answerFile(f.root.path() + QStringLiteral("/nowhere/Demo02.zip"));
    f.commands.backup();
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList{QStringLiteral("Invalid path")});

    f.dialogs.clear();
    f.dialogs.answerFile(archive);
    f.dialogs.answer(Answer::Yes);
    f.dialogs.answer(Answer::No);
    f.commands.backup();
    ASSERT_EQ(f.dialogs.messageTexts().size(), 2);
    EXPECT_EQ(f.dialogs.messageTexts()[1], QStringLiteral("File Demo01.zip exists already :\nKYO 3.0 2026-12-24 09:05\r\n=Demo\r\n#")
                                               + f.demo + QStringLiteral("\nContinue?"));
    EXPECT_EQ(f.dialogs.messages()[1].helpContext, 118);
    EXPECT_EQ(test::readFile(archive), written);

    // a folder in the way of the archive's name: the archive cannot be put in place
    QDir().mkpath(f.backups + QStringLiteral("Demo05.zip"));
    f.dialogs.clear();
    f.dialogs.answerFile(f.backups + QStringLiteral("Demo05.zip"));
    f.dialogs.answer(Answer::Yes);
    f.dialogs.answer(Answer::Yes);
    f.commands.backup();
    EXPECT_TRUE(f.lastMessage().startsWith(QStringLiteral("Backup failed\n"))) << f.lastMessage().toStdString();
    const backup::LastBackup last = backup::lastBackup(f.demo, QStringLiteral("Demo"));
    EXPECT_EQ(last.file, QStringLiteral("Demo01.zip"));
    EXPECT_EQ(QDir(f.backups).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Demo01.zip")});
}

// Restoring over a project replaces its own files and nothing else; the
// question names the archive and its heading.
TEST(BackupCommands, RestoreOverAProjectKeepsItsOtherFiles)
{
    BackupFixture f;
    const QStringList archived = projectState(f.demo);
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    const QString target = f.otherProject(QStringLiteral("Other"), 40, 7);
    QFile notes(target + QStringLiteral("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("mine");
    notes.close();
    QDir().mkdir(target + QStringLiteral("letters"));
    // files of the user's that share the program's prefix stay too; what
    // belongs to a replaced table (its code page file) goes with it
    QFile::copy(target + QStringLiteral("KyoVou.dbf"), target + QStringLiteral("KyoOld.dbf"));
    QFile extra(target + QStringLiteral("KyoExtra.txt"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("kept");
    extra.close();
    QFile codePage(target + QStringLiteral("KyoVou.cpg"));
    ASSERT_TRUE(codePage.open(QIODevice::WriteOnly));
    codePage.write("437");
    codePage.close();
    const QByteArray old = test::readFile(target + QStringLiteral("KyoOld.dbf"));
    ASSERT_NE(projectState(target), archived);

    f.dialogs.clear();
    f.dialogs.answerFile(archive);
    f.dialogs.answerText(target);
    f.dialogs.answer(Answer::Yes);
    f.commands.restore();
    const QStringList asked = f.dialogs.messageTexts();
    ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(asked[0], QStringLiteral("Confirm restore Demo01.zip\nKYO 3.0 2026-12-24 09:05\r\n=Demo\nContinue?"));
    EXPECT_EQ(asked[1], QStringLiteral("Restore done"));
    QStringList expected = archived;
    expected << QStringLiteral("KyoExtra.txt ") + QString::fromLatin1(QCryptographicHash::hash("kept", QCryptographicHash::Md5).toHex())
             << QStringLiteral("KyoOld.dbf ") + QString::fromLatin1(QCryptographicHash::hash(old, QCryptographicHash::Md5).toHex());
    expected.sort();
    EXPECT_EQ(projectState(target), expected);
    EXPECT_EQ(test::readFile(target + QStringLiteral("notes.txt")), QByteArray("mine"));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("letters")).isDir());
    EXPECT_TRUE(store::pendingOperationFiles(target).isEmpty());
    // "Demo" was listed: its entry now points at the restored folder
    const store::ProjectList list = store::ProjectList::read(f.app.settingsFile);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.folders[list.indexOf(QStringLiteral("Demo"))], target);
}

// An operation caught half-way travels with the backup, so the restored
// project's next opening finishes or undoes it; the old project's
// unfinished operations go with the old project.
TEST(ProjectRestore, IntentFilesTravelWithTheProject)
{
    BackupFixture f;
    const QString caught = QStringLiteral("KyoOp-cancel-elsewhere-77-0.ini");
    QFile intent(f.demo + caught);
    ASSERT_TRUE(intent.open(QIODevice::WriteOnly));
    intent.write("[Operation]\r\nkind=cancel\r\n");
    intent.close();
    QFile leftover(f.demo + QStringLiteral("KyoVou.dbf.kyo99-1.tmp"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    const archive::ExtractResult listing =
        archive::ZipArchive(archive).extractAll(f.root.path() + QStringLiteral("/backups"), QStringLiteral("*.tmp"));
    EXPECT_TRUE(listing.skipped.contains(caught));
    EXPECT_FALSE(listing.skipped.contains(QStringLiteral("KyoVou.dbf.kyo99-1.tmp")));

    const QString target = f.otherProject(QStringLiteral("Other"), 20, 5);
    const QString stale = QStringLiteral("KyoOp-period-close-here-12-3.ini");
    QFile old(target + stale);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Operation]\r\nkind=period-close\r\n");
    old.close();
    const backup::RestoreResult result = backup::restoreArchive(archive, target, kProgramFolder);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(QFile::exists(target + caught));
    EXPECT_FALSE(QFile::exists(target + stale));
    EXPECT_EQ(test::readFile(target + caught), test::readFile(f.demo + caught));
}

// An archive of another program, or a comment that names no project, is no
// backup: nothing is asked and nothing is written.
TEST(BackupCommands, RefusesWhatIsNoKyoBackup)
{
    BackupFixture f;
    const QString source = f.root.path() + QStringLiteral("/loose/");
    QDir().mkpath(source);
    QFile::copy(f.demo + QStringLiteral("KyoVou.dbf"), source + QStringLiteral("KyoVou.dbf"));
    const struct {
        const char* file;
        const char* comment;
    } cases[] = {
        {"foreign.zip", "made by another program"},
        {"noname.zip", "KYO 3.0 2026-12-24 09:05\r\nDemo\r\n#/tmp/"},
        {"nocomment.zip", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        archive::ZipArchive zip(f.backups + QLatin1String(c.file));
        zip.setComment(QString::fromLatin1(c.comment));
        zip.addFiles(source, {QStringLiteral("KyoVou.dbf")});
        f.dialogs.clear();
        f.dialogs.answerFile(zip.fileName());
        f.commands.restore();
        EXPECT_EQ(f.dialogs.messageTexts(), QStringList{QLatin1String(c.file) + QStringLiteral(" is NOT a KYO backup")});
        EXPECT_EQ(f.dialogs.records().size(), 2u);
    }
    QFile text(f.backups + QStringLiteral("text.zip"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("KYO 3.0\r\n=Demo\r\n#/tmp/");
    text.close();
    f.dialogs.clear();
    f.dialogs.answerFile(text.fileName());
    f.commands.restore();
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList{QStringLiteral("text.zip is NOT a KYO backup")});
    EXPECT_EQ(f.opened, 0);
}

// A failed restore leaves the target exactly as it was: no staging folder,
// no intent file, no half of the archive.
TEST(ProjectRestore, FailureLeavesTheTargetAsItWas)
{
    BackupFixture f;
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    const QString target = f.root.path() + QStringLiteral("/Target/");
    copyProject(f.demo, target);
    QFile::remove(target + QStringLiteral("KyoPre.dbf"));
    const QStringList before = test::folderSnapshot(target);

    // the archive damaged in its last entry: the first ones extract before the CRC fails
    QByteArray bytes = test::readFile(archive);
    const qsizetype central = bytes.lastIndexOf("PK\x01\x02");
    const qsizetype lastLocal = bytes.lastIndexOf("PK\x03\x04", central);
    bytes[lastLocal + 60] = static_cast<char>(bytes[lastLocal + 60] ^ 0x55);
    const QString damaged = f.backups + QStringLiteral("damaged.zip");
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    backup::RestoreResult result = backup::restoreArchive(damaged, target, kProgramFolder);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Error extracting files: "))) << result.message.toStdString();
    EXPECT_EQ(test::folderSnapshot(target), before);

    // an archive of tables that are not a project fails the checks
    const QString loose = f.root.path() + QStringLiteral("/loose/");
    QDir().mkpath(loose);
    QFile::copy(f.demo + QStringLiteral("KyoVou.dbf"), loose + QStringLiteral("KyoVou.dbf"));
    archive::ZipArchive partial(f.backups + QStringLiteral("partial.zip"));
    partial.setComment(QStringLiteral("KYO 3.0 2026-12-24 09:05\r\n=Demo\r\n#/tmp/"));
    partial.addFiles(loose, {QStringLiteral("KyoVou.dbf")});
    result = backup::restoreArchive(partial.fileName(), target, kProgramFolder);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("The archive does not hold a sound project"))) << result.message.toStdString();
    EXPECT_EQ(test::folderSnapshot(target), before);

    // a whole project whose accounts table is damaged
    const QString broken = f.root.path() + QStringLiteral("/broken/");
    copyProject(f.demo, broken);
    QFile accounts(broken + QStringLiteral("KyoAcc.dbf"));
    ASSERT_TRUE(accounts.open(QIODevice::ReadWrite));
    accounts.write(QByteArray(40, '\xff'));
    accounts.close();
    archive::ZipArchive damagedTable(f.backups + QStringLiteral("broken.zip"));
    damagedTable.setComment(QStringLiteral("KYO 3.0 2026-12-24 09:05\r\n=Demo\r\n#/tmp/"));
    damagedTable.addMatching(broken, QStringLiteral("kyo*.*"));
    result = backup::restoreArchive(damagedTable.fileName(), target, kProgramFolder);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("The archive does not hold a sound project: KyoAcc.dbf")))
        << result.message.toStdString();
    EXPECT_EQ(test::folderSnapshot(target), before);

    // another copy of KYO has the project open
    store::ScratchFolder other;
    ASSERT_TRUE(other.claim(target));
    const QStringList held = test::folderSnapshot(target);
    result = backup::restoreArchive(archive, target, kProgramFolder);
    EXPECT_EQ(result.message, QStringLiteral("Another user is editing ") + target);
    EXPECT_EQ(test::folderSnapshot(target), held);
    other.release();
    EXPECT_EQ(test::folderSnapshot(target), before);

    // a cancel in the progress window
    result = backup::restoreArchive(archive, target, kProgramFolder, [](double) { return false; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(test::folderSnapshot(target), before);
}

// Another copy appends vouchers all through the backup: every table in
// every archive holds whole records that its header counts.
TEST(ProjectBackup, TablesAreConsistentWhileAnotherProcessAppends)
{
    BackupFixture f;
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        try {
            engine::Table vouchers;
            vouchers.setFolder(f.demo);
            vouchers.setFileName(QStringLiteral("KyoVou.dbf"));
            vouchers.open();
            const int number = vouchers.fieldIndex(u"VOUNUM");
            const int text = vouchers.fieldIndex(u"VOUDES");
            for (int i = 0;; ++i) {
                vouchers.append();
                vouchers.setValue(number, QStringLiteral("%1").arg(90000 + i % 9999, 5, 10, QLatin1Char('0')));
                vouchers.setValue(text, QStringLiteral("appended while a backup reads"));
                vouchers.post();
            }
        } catch (...) {
        }
        _exit(1);
    }
    const QString extracted = f.root.path() + QStringLiteral("/check/");
    QDir().mkpath(extracted);
    qint64 smallest = -1;
    qint64 largest = -1;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        backup::BackupRequest request{f.demo, QStringLiteral("Demo"), f.backups + QStringLiteral("b.zip"),
                                      QDateTime::currentDateTime(), {}};
        backup::writeBackup(request);
        const archive::ExtractResult result = archive::ZipArchive(request.archive).extractAll(extracted);
        ASSERT_EQ(result.code, archive::ExtractCode::Ok) << result.message.toStdString();
        for (const QString& name : QDir(extracted).entryList({QStringLiteral("*.dbf")}, QDir::Files))
            EXPECT_TRUE(wholeTable(test::readFile(extracted + name))) << name.toStdString();
        const qint64 size = QFileInfo(extracted + QStringLiteral("KyoVou.dbf")).size();
        smallest = smallest < 0 ? size : std::min(smallest, size);
        largest = std::max(largest, size);
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_LT(smallest, largest) << "the writer appended nothing while the backups ran";
}

// A restore killed at random moments: afterwards the target holds the old
// project or the restored one, never a mix, once the next restore or
// opening has run the recovery; and the folder stays a project throughout.
TEST(ProjectRestore, KilledAtRandomMomentsLeavesOldOrRestoredProject)
{
    BackupFixture f;
    const QStringList restored = projectState(f.demo);
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    const QString old = f.otherProject(QStringLiteral("Old"), 60, 3);
    const QStringList original = projectState(old);
    const QString target = f.root.path() + QStringLiteral("/Target/");

    // how long one restore takes (the longest of three, the machine may be
    // busy), to spread the kills over it
    qint64 span = 200;
    for (int run = 0; run < 3; ++run) {
        copyProject(old, target);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(backup::restoreArchive(archive, target, kProgramFolder).ok);
        span = std::max<qint64>(span, clock.nsecsElapsed() / 1000);
    }

    std::mt19937 random(test::killSeed());
    int sawOld = 0;
    int sawRestored = 0;
    int completed = 0;
    int finished = 0;
    int undone = 0;
    for (int kill = 0; kill < 150; ++kill) {
        SCOPED_TRACE(kill);
        copyProject(old, target);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ok = backup::restoreArchive(archive, target, kProgramFolder).ok;
            _exit(ok ? 0 : 1);
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<qint64>(0, span * 11 / 10)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(store::CheckProjectFolder(target, kProgramFolder), 0);

        store::PendingRecovery recovery;
        backup::addRestoreRecovery(recovery);
        const QStringList messages = recovery.recover(target);
        const QStringList now = projectState(target);
        EXPECT_TRUE(now == original || now == restored) << now.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(store::pendingOperationFiles(target).isEmpty());
        EXPECT_TRUE(QDir(target).entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
        if (WIFEXITED(status))
            ++completed;
        (now == original ? sawOld : sawRestored)++;
        for (const QString& message : messages) {
            EXPECT_TRUE(message.contains(QStringLiteral("was completed")) || message.contains(QStringLiteral("was undone")));
            (message.contains(QStringLiteral("was completed")) ? finished : undone)++;
        }
    }
    std::printf("150 kills: %d left the old project, %d the restored one; the recovery finished %d and undid %d; "
                "%d restores ended before their kill\n",
                sawOld, sawRestored, finished, undone, completed);
    // the kills landed before, inside and after the switch
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawRestored, 0);
    EXPECT_LT(completed, 150);
}

namespace {

void patchFile(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Where field number field of record number record of the table starts.
qint64 fieldAt(const QString& path, std::uint32_t record, int field)
{
    auto table = engine::DbfFile::open(path);
    return table->headerLength() + static_cast<qint64>(record) * table->recordLength()
        + table->fields()[static_cast<size_t>(field)].offset;
}

} // namespace

// A damaged project in an archive is refused with the project check's
// message, and the sound project in the target stays as it was; kyo
// --check finds the same damage in the folder itself.
TEST(ProjectRestore, ADamagedProjectNeverReplacesASoundOne)
{
    BackupFixture f;
    const QString target = f.otherProject(QStringLiteral("Target"), 40, 9);
    const QStringList before = test::folderSnapshot(target);
    const QString vouchers = QStringLiteral("KyoVou.dbf");
    const auto everyTable = [](const QString& folder, const std::function<void(const QString&)>& change) {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.dbf")}, QDir::Files))
            change(folder + name);
    };
    const struct {
        const char* name;
        std::function<void(const QString& folder)> damage;
        const char* finding;
    } cases[] = {
        {"vouchers cut to half",
         [&](const QString& folder) {
             QFile file(folder + vouchers);
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         "KyoVou.dbf is damaged: its header counts"},
        {"every count 0x7FFFFFFF",
         [&](const QString& folder) {
             everyTable(folder, [](const QString& path) { patchFile(path, 4, QByteArray("\xff\xff\xff\x7f", 4)); });
         },
         "records, the file holds"},
        {"every count 0",
         [&](const QString& folder) {
             everyTable(folder, [](const QString& path) { patchFile(path, 4, QByteArray(4, '\0')); });
         },
         "KyoVou.dbf is damaged: its header counts 0 records, the file holds"},
        {"vouchers in the accounts' layout",
         [&](const QString& folder) {
             QFile::remove(folder + vouchers);
             ASSERT_TRUE(QFile::copy(folder + QStringLiteral("KyoAcc.dbf"), folder + vouchers));
         },
         "KyoVou.dbf is damaged: it has 13 fields where the table has 20"},
        {"garbage over an amount",
         [&](const QString& folder) {
             patchFile(folder + vouchers, fieldAt(folder + vouchers, 5, store::VoucherField::VOUAMT), "x#!?");
         },
         "KyoVou.dbf is damaged: record 6 holds no valid value in its field VOUAMT"},
        {"garbage over a date",
         [&](const QString& folder) {
             patchFile(folder + vouchers, fieldAt(folder + vouchers, 2, store::VoucherField::VOUDAT), "20261399");
         },
         "KyoVou.dbf is damaged: record 3 holds no valid value in its field VOUDAT"},
        {"a deletion flag of neither kind",
         [&](const QString& folder) { patchFile(folder + vouchers, fieldAt(folder + vouchers, 7, 0) - 1, "X"); },
         "KyoVou.dbf is damaged: record 8 has the deletion flag 0x58"},
        {"a header of random bytes",
         [&](const QString& folder) {
             QFile file(folder + QStringLiteral("KyoMem.ini"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             std::mt19937 random(5);
             QByteArray bytes(700, '\0');
             for (char& c : bytes)
                 c = static_cast<char>(random());
             file.write(bytes);
         },
         "The project header is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString broken = f.root.path() + QStringLiteral("/broken/");
        QDir(broken).removeRecursively();
        copyProject(f.demo, broken);
        c.damage(broken);
        const store::ProjectCheckResult check = store::checkProject(broken, kProgramFolder, false);
        EXPECT_FALSE(check.sound);
        EXPECT_TRUE(check.lines.join(QLatin1Char('\n')).contains(QLatin1String(c.finding)))
            << check.lines.join(QLatin1Char('\n')).toStdString();

        archive::ZipArchive zip(f.backups + QStringLiteral("damaged.zip"));
        zip.setComment(QStringLiteral("KYO 3.0 2026-12-24 09:05\r\n=Demo\r\n#/tmp/"));
        zip.addMatching(broken, QStringLiteral("kyo*.*"));
        const backup::RestoreResult result = backup::restoreArchive(zip.fileName(), target, kProgramFolder);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("The archive does not hold a sound project: ")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QLatin1String(c.finding))) << result.message.toStdString();
        EXPECT_EQ(test::folderSnapshot(target), before);
    }
    // the sound project itself passes
    EXPECT_TRUE(store::checkProject(f.demo, kProgramFolder, false).sound);
}

// What a killed backup left beside the archive goes with the next backup
// (a live writer's files stay), and a writer's journal is no project file.
TEST(ProjectBackup, RemovesWhatKilledBackupsLeftAndTakesNoJournal)
{
    BackupFixture f;
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const QStringList leftovers = {QStringLiteral("Demo01.zip.kyo%1-0.tmp").arg(dead),
                                   QStringLiteral("Old.zip.kyo%1-3.tmp.Ab3xYz").arg(dead)};
    const QStringList kept = {QStringLiteral("Demo01.zip.kyo%1-0.tmp").arg(getppid()), QStringLiteral("notes.kyo1-1.tmp.txt")};
    for (const QString& name : leftovers + kept) {
        QFile file(f.backups + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial archive");
    }
    QFile journal(f.demo + QStringLiteral("KyoVou.dbf-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("a live writer's journal");
    journal.close();

    const QString archive = f.backupTo(QStringLiteral("Demo02.zip"));
    ASSERT_TRUE(QFile::exists(archive)) << f.lastMessage().toStdString();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(f.backups + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(f.backups + name)) << name.toStdString();
    const archive::ExtractResult listing = archive::ZipArchive(archive).extractAll(f.backups, QStringLiteral("*.none"));
    EXPECT_FALSE(listing.skipped.contains(QStringLiteral("KyoVou.dbf-journal")));
    EXPECT_TRUE(listing.skipped.contains(QStringLiteral("KyoVou.dbf")));
}

// A backup is one state of the whole project: it waits (within its bound)
// for another copy's operation over several files, and an operation waits
// for a backup being written.
TEST(ProjectBackup, WaitsForOperationsOfOtherCopiesAndTheyWaitForIt)
{
    BackupFixture f;
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        store::PendingOperation operation(f.demo, QStringLiteral("cancel"));
        char c = 1;
        (void)!write(fromChild[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        operation.commit();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    backup::BackupRequest request;
    request.projectFolder = f.demo;
    request.projectName = QStringLiteral("Demo");
    request.archive = f.backups + QStringLiteral("Demo05.zip");
    request.when = QDateTime(QDate(2026, 12, 24), QTime(9, 5));
    request.operationWaitMs = 100;
    try {
        backup::writeBackup(request);
        ADD_FAILURE() << "the backup did not wait for the operation";
    } catch (const archive::ArchiveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("An operation of another copy on the project did not end in time; try "
                                              "the backup again later."));
    }
    EXPECT_FALSE(QFile::exists(request.archive));
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    waitpid(child, nullptr, 0);
    request.operationWaitMs = 60000;
    backup::writeBackup(request);
    EXPECT_TRUE(QFile::exists(request.archive));

    // while a backup reads, an operation waits for it and then gives up
    store::OperationsPause pause;
    ASSERT_TRUE(pause.acquire(f.demo, 0));
    const int wait = store::OperationSlot::waitMs();
    store::OperationSlot::setWaitMs(50);
    try {
        store::PendingOperation operation(f.demo, QStringLiteral("cancel"));
        ADD_FAILURE() << "the operation did not wait for the backup";
    } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A backup of the project is being written; try again when it is done."));
    }
    store::OperationSlot::setWaitMs(wait);
    EXPECT_TRUE(store::pendingOperationFiles(f.demo).isEmpty());
}

// Cancel at every few steps of a backup and of a restore over a project:
// the job ends at the step's next point of stopping, and what it ends with
// is the state before, byte for byte (no archive, or the target's old
// project untouched), or, cancelled only after its last step, the state after.
TEST(BackupCommands, CancelAtAnyStepLeavesTheStateBefore)
{
    BackupFixture f;
    const QString archive = f.backupTo(QStringLiteral("Demo01.zip"));
    ASSERT_EQ(f.lastMessage(), QStringLiteral("Backup done: ") + archive);
    const int backupSteps = f.dialogs.jobs().steps();
    ASSERT_GT(backupSteps, 3);
    EXPECT_EQ(f.dialogs.jobs().titles(), QStringList {QStringLiteral("Backup")});
    EXPECT_EQ(f.dialogs.jobs().texts().back(), QStringLiteral("Backup: Demo01.zip"));
    const QStringList project = test::folderSnapshot(f.demo);
    const QStringList backups = test::folderSnapshot(f.backups);
    for (const int step : {1, 2, backupSteps / 2, backupSteps - 1}) {
        SCOPED_TRACE(step);
        f.dialogs.clear();
        f.dialogs.jobs().stopAtStep(step);
        f.backupTo(QStringLiteral("Demo02.zip"));
        EXPECT_TRUE(f.dialogs.jobs().outcome().stopped());
        EXPECT_EQ(f.dialogs.messageTexts(), QStringList {QStringLiteral("Backup to same drive is NOT recommended.\nContinue?")});
        EXPECT_EQ(test::folderSnapshot(f.demo), project);
        EXPECT_EQ(test::folderSnapshot(f.backups), backups);
    }

    const QString target = f.otherProject(QStringLiteral("Other"), 40, 7);
    const QStringList other = test::folderSnapshot(target);
    f.dialogs.jobs().stopAtStep(0);
    f.dialogs.clear();
    f.dialogs.answerFile(archive);
    f.dialogs.answerText(target);
    f.dialogs.answer(Answer::Yes);
    f.commands.restore();
    ASSERT_EQ(f.lastMessage(), QStringLiteral("Restore done"));
    const int restoreSteps = f.dialogs.jobs().steps();
    ASSERT_GT(restoreSteps, 3);
    const QStringList restored = test::folderSnapshot(target);
    ASSERT_NE(restored, other);
    for (const int step : {1, 2, restoreSteps / 2, restoreSteps - 1, restoreSteps}) {
        SCOPED_TRACE(step);
        // the other project as it was, made again the same
        QDir(target).removeRecursively();
        f.otherProject(QStringLiteral("Other"), 40, 7);
        ASSERT_EQ(test::folderSnapshot(target), other);
        f.dialogs.clear();
        f.dialogs.jobs().stopAtStep(step);
        f.dialogs.answerFile(archive);
        f.dialogs.answerText(target);
        f.dialogs.answer(Answer::Yes);
        f.opened = 0;
        f.commands.restore();
        if (f.lastMessage() == QStringLiteral("Restore done")) {
            // the stop came after the extraction: the restore is whole
            EXPECT_GE(step, restoreSteps - 1);
            EXPECT_EQ(test::folderSnapshot(target), restored);
        } else {
            EXPECT_EQ(test::folderSnapshot(target), other);
            EXPECT_EQ(f.opened, 0);
        }
    }
}
