#include "FolderState.h"

#include "archive/ZipArchive.h"
#include "store/ProjectList.h"
#include "store/ScratchFolder.h"
#include "tools/sample/SampleProject.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kyo;

namespace {


QStringList tables(const QString& folder)
{
    QStringList files;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.dbf")}, QDir::Files, QDir::Name))
        files << name + QLatin1Char(' ')
                + QString::fromLatin1(QCryptographicHash::hash(test::readFile(folder + name), QCryptographicHash::Md5).toHex());
    return files;
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QStringList errorLines;
};

// The kyo binary in a program folder of its own (its Kyo.ini is the one
// the commands write), beside links to the build's templates and catalogs.
struct CommandLine {
    QTemporaryDir root{QStringLiteral(KYO_TEST_TEMP "/kyo-cli-XXXXXX")};
    QString program;
    QString demo;

    CommandLine()
    {
        program = root.path() + QStringLiteral("/program/");
        QDir().mkpath(program);
        const QString binary = QStringLiteral(KYO_BINARY);
        // a hard link where the file system allows one, else a copy
        if (::link(QFile::encodeName(binary).constData(), QFile::encodeName(program + QStringLiteral("kyo")).constData()) != 0) {
            EXPECT_TRUE(QFile::copy(binary, program + QStringLiteral("kyo")));
        }
        const QDir built(QStringLiteral(KYO_PROGRAM_DIR));
        for (const QString& name : built.entryList({QStringLiteral("Kyo*.*"), QStringLiteral("locale")}, QDir::AllEntries))
            QFile::link(built.filePath(name), program + name);
        demo = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = 120;
        sample::writeSampleProject(demo, options);
        QFile ini(program + QStringLiteral("Kyo.ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Kyo]\r\nsLang=EN\r\n[Prjs]\r\nDemo=" + demo.toUtf8() + "\r\n");
    }
    Outcome run(const QStringList& arguments) const
    {
        QProcess process;
        process.start(program + QStringLiteral("kyo"), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        Outcome outcome;
        outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        outcome.errorLines = errors.isEmpty() ? QStringList() : errors.split(QLatin1Char('\n'));
        return outcome;
    }
};

} // namespace

TEST(CommandLine, BackupWithAndWithoutAnArchiveName)
{
    CommandLine cli;
    const QString backups = cli.root.path() + QStringLiteral("/backups/");
    QDir().mkpath(backups);

    // no archive and no earlier backup: nothing to propose
    Outcome outcome = cli.run({QStringLiteral("--backup"), cli.demo});
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.errorLines.size(), 1);
    EXPECT_TRUE(outcome.errorLines[0].startsWith(QStringLiteral("kyo: No archive given")));

    outcome = cli.run({QStringLiteral("--backup"), cli.demo, backups + QStringLiteral("Demo01.zip")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(outcome.out, QStringLiteral("Backup done: ") + backups + QStringLiteral("Demo01.zip"));
    const archive::ZipArchive first(backups + QStringLiteral("Demo01.zip"));
    EXPECT_TRUE(first.comment().contains(QStringLiteral("\r\n=Demo\r\n#") + cli.demo)) << first.comment().toStdString();

    // the next name in the folder of the last backup
    outcome = cli.run({QStringLiteral("--backup"), cli.demo});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(outcome.out, QStringLiteral("Backup done: ") + backups + QStringLiteral("Demo02.zip"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), backups + QStringLiteral("Demo02.zip")}), 0);

    // an archive of that name is replaced only on request
    const QByteArray second = test::readFile(backups + QStringLiteral("Demo02.zip"));
    outcome = cli.run({QStringLiteral("--backup"), cli.demo, backups + QStringLiteral("Demo02.zip")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errorLines, QStringList{QStringLiteral("kyo: ") + backups
                                              + QStringLiteral("Demo02.zip exists already; give --replace to replace it")});
    EXPECT_EQ(test::readFile(backups + QStringLiteral("Demo02.zip")), second);
    outcome = cli.run({QStringLiteral("--backup"), cli.demo, backups + QStringLiteral("Demo02.zip"), QStringLiteral("--replace")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();

    // a last backup of a short name gets a next name that is new, never itself
    for (const char* last : {"b.zip", "ab.zip", "X9.zip"}) {
        SCOPED_TRACE(last);
        outcome = cli.run({QStringLiteral("--backup"), cli.demo, backups + QLatin1String(last), QStringLiteral("--replace")});
        ASSERT_EQ(outcome.exitCode, 0);
        const QByteArray lastBytes = test::readFile(backups + QLatin1String(last));
        outcome = cli.run({QStringLiteral("--backup"), cli.demo});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();
        const QString name = QString::fromLatin1(last).chopped(4);
        EXPECT_EQ(outcome.out, QStringLiteral("Backup done: ") + backups + name + QStringLiteral("01.zip"));
        EXPECT_EQ(test::readFile(backups + QLatin1String(last)), lastBytes);
    }
    // the next name is taken: the one after it
    outcome = cli.run({QStringLiteral("--backup"), cli.demo, backups + QStringLiteral("Demo05.zip")});
    ASSERT_EQ(outcome.exitCode, 0);
    QFile::copy(backups + QStringLiteral("Demo05.zip"), backups + QStringLiteral("Demo06.zip"));
    outcome = cli.run({QStringLiteral("--backup"), cli.demo});
    EXPECT_EQ(outcome.out, QStringLiteral("Backup done: ") + backups + QStringLiteral("Demo07.zip"));

    const QString nothing = cli.root.path() + QStringLiteral("/nothing/");
    QDir().mkpath(nothing);
    outcome = cli.run({QStringLiteral("--backup"), nothing, backups + QStringLiteral("x.zip")});
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.errorLines.size(), 1);
    EXPECT_EQ(outcome.errorLines[0], QStringLiteral("kyo: KYO data files not found in ") + nothing);
    EXPECT_FALSE(QFile::exists(backups + QStringLiteral("x.zip")));
}

TEST(CommandLine, RestoreIntoANewFolderAndRefusals)
{
    CommandLine cli;
    const QString archive = cli.root.path() + QStringLiteral("/Demo01.zip");
    ASSERT_EQ(cli.run({QStringLiteral("--backup"), cli.demo, archive}).exitCode, 0);

    const QString target = cli.root.path() + QStringLiteral("/new/place/Demo/");
    Outcome outcome = cli.run({QStringLiteral("--restore"), archive, target});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tables(target), tables(cli.demo));
    const store::ProjectList list = store::ProjectList::read(cli.program + QStringLiteral("Kyo.ini"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.folders[0], target);

    // nobody is asked: a project in the folder is replaced only on request
    outcome = cli.run({QStringLiteral("--restore"), archive, target});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errorLines,
              QStringList{QStringLiteral("kyo: ") + target + QStringLiteral(" holds a project already; give --replace to replace it")});
    outcome = cli.run({QStringLiteral("--restore"), archive, target, QStringLiteral("--replace")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();

    // another copy has the project open
    store::ScratchFolder other;
    ASSERT_TRUE(other.claim(target));
    outcome = cli.run({QStringLiteral("--restore"), archive, target, QStringLiteral("--replace")});
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.errorLines.size(), 1);
    EXPECT_EQ(outcome.errorLines[0], QStringLiteral("kyo: Another user is editing ") + target);
    other.release();

    // an archive of another program
    const QString foreign = cli.root.path() + QStringLiteral("/foreign.zip");
    QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-qj"), foreign, cli.demo + QStringLiteral("KyoVou.dbf")});
    outcome = cli.run({QStringLiteral("--restore"), foreign, cli.root.path() + QStringLiteral("/other/")});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.errorLines, QStringList{QStringLiteral("kyo: foreign.zip is NOT a KYO backup")});

    // without a folder: a usage error, said with the usage
    outcome = cli.run({QStringLiteral("--restore"), archive});
    EXPECT_EQ(outcome.exitCode, 2);
    ASSERT_FALSE(outcome.errorLines.isEmpty());
    EXPECT_EQ(outcome.errorLines[0], QStringLiteral("kyo: FOLDER is missing"));

    // a backup that lacks tables: refused, and the folder made for it goes again
    archive::ZipArchive partial(cli.root.path() + QStringLiteral("/partial.zip"));
    partial.setComment(QStringLiteral("KYO 3.0 2026-12-24 09:05\r\n=Demo\r\n#/tmp/"));
    partial.addFiles(cli.demo, {QStringLiteral("KyoVou.dbf"), QStringLiteral("KyoMem.ini")});
    const QString fresh = cli.root.path() + QStringLiteral("/fresh/");
    outcome = cli.run({QStringLiteral("--restore"), partial.fileName(), fresh});
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.errorLines.size(), 1);
    EXPECT_EQ(outcome.errorLines[0],
              QStringLiteral("kyo: The archive does not hold a sound project: the table is missing: KyoAcc.dbf"));
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

// A restore onto a file system with less room than the archive needs fails
// with a clear message and leaves the old project as it was. The small file
// system is a tmpfs mounted in a mount namespace of the test's own.
TEST(CommandLine, RestoreOntoANearlyFullFileSystemKeepsTheOldProject)
{
    CommandLine cli;
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    const QString archive = cli.root.path() + QStringLiteral("/Demo01.zip");
    ASSERT_EQ(cli.run({QStringLiteral("--backup"), cli.demo, archive}).exitCode, 0);
    const QString old = cli.root.path() + QStringLiteral("/Old/");
    sample::SampleOptions options;
    options.vouchers = 5;
    sample::writeSampleProject(old, options);
    const QString mount = cli.root.path() + QStringLiteral("/small");
    QDir().mkpath(mount);
    const QString script = QStringLiteral(
        "set -e; mount -t tmpfs -o size=4m none '%1'; mkdir '%1/Target'; cp '%2'Kyo* '%1/Target/';"
        "(cd '%1/Target' && md5sum Kyo*) > '%4/before.txt';"
        "dd if=/dev/zero of='%1/filler' bs=4k 2>/dev/null || true; truncate -s -24K '%1/filler';"
        "set +e; '%3kyo' --restore '%5' '%1/Target' --replace 2> '%4/error.txt'; echo $? > '%4/rc.txt';"
        "(cd '%1/Target' && md5sum Kyo*; ls -A | grep -v '^.kyo-operations$') > '%4/after.txt'")
                               .arg(mount, old, cli.program, cli.root.path(), archive);
    ASSERT_EQ(QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script}), 0);
    EXPECT_EQ(test::readFile(cli.root.path() + QStringLiteral("/rc.txt")).trimmed(), QByteArray("1"));
    const QString error = QString::fromLocal8Bit(test::readFile(cli.root.path() + QStringLiteral("/error.txt"))).trimmed();
    EXPECT_TRUE(error.startsWith(QStringLiteral("kyo: Error extracting files: "))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1Char('\n')));
    // the same files with the same bytes, and nothing else (no staging folder, no intent file)
    QByteArray expected = test::readFile(cli.root.path() + QStringLiteral("/before.txt"));
    for (const QString& name : QDir(old).entryList({QStringLiteral("Kyo*")}, QDir::Files, QDir::Name))
        expected += name.toUtf8() + '\n';
    EXPECT_EQ(test::readFile(cli.root.path() + QStringLiteral("/after.txt")), expected);
}

// A private project stays private through a backup and a restore: the
// archive is no more readable than the project's header, a restore into a
// new folder no more than the archive, and a restored file keeps the mode
// of the file it replaces.
TEST(CommandLine, BackupAndRestoreKeepAPrivateProjectPrivate)
{
    CommandLine cli;
    const auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    ASSERT_EQ(::chmod(QFile::encodeName(cli.demo).constData(), 0700), 0);
    for (const QString& name : QDir(cli.demo).entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(cli.demo + name).constData(), 0600), 0);
    const QString archive = cli.root.path() + QStringLiteral("/Demo01.zip");
    ASSERT_EQ(cli.run({QStringLiteral("--backup"), cli.demo, archive}).exitCode, 0);
    EXPECT_EQ(mode(archive), 0600u);
    // an older archive of that name readable by all does not widen the new one
    ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), 0644), 0);
    ASSERT_EQ(cli.run({QStringLiteral("--backup"), cli.demo, archive, QStringLiteral("--replace")}).exitCode, 0);
    EXPECT_EQ(mode(archive), 0600u);

    const QString target = cli.root.path() + QStringLiteral("/Restored/");
    Outcome outcome = cli.run({QStringLiteral("--restore"), archive, target});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(mode(target), 0700u);
    for (const QString& name : QDir(target).entryList(QDir::Files))
        EXPECT_EQ(mode(target + name), 0600u) << name.toStdString();

    // over a project whose files are of another mode, those modes stay
    ASSERT_EQ(::chmod(QFile::encodeName(target + QStringLiteral("KyoVou.dbf")).constData(), 0640), 0);
    outcome = cli.run({QStringLiteral("--restore"), archive, target, QStringLiteral("--replace")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(mode(target + QStringLiteral("KyoVou.dbf")), 0640u);
    EXPECT_EQ(mode(target + QStringLiteral("KyoMem.ini")), 0600u);
}
