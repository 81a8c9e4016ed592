#include "engine/DbfFile.h"
#include "store/PendingOperation.h"
#include "store/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;

namespace {
const engine::FieldList kFields = {engine::FieldDef::character(QStringLiteral("A"), 3)};
}

TEST(ScratchFolder, TwoCopiesOnOneProjectKeepTheirScratchTablesApart)
{
    QTemporaryDir dir;
    const QString project = dir.path() + QLatin1Char('/');
    // a scratch folder a crashed copy left behind
    QDir(project).mkpath(QStringLiteral(".nix-oldhost-1"));
    QFile stale(project + QStringLiteral(".nix-oldhost-1/Nix1.dbf"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    if (other == 0) {
        store::ScratchFolder mine;
        bool ok = mine.claim(project);
        engine::DbfFile::create(project + QStringLiteral("Nix1.dbf"), kFields);
        char c = 1;
        ok = write(ready[1], &c, 1) == 1 && ok;
        ok = read(done[0], &c, 1) == 1 && ok;
        // the other copy's scratch table is still there after the first copy closed
        ok = QFileInfo::exists(mine.path() + QStringLiteral("Nix1.dbf")) && ok;
        _exit(ok ? 0 : 1);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    {
        store::ScratchFolder mine;
        ASSERT_TRUE(mine.claim(project));
        engine::DbfFile::create(project + QStringLiteral("Nix1.dbf"), kFields);
        EXPECT_TRUE(QFileInfo::exists(mine.path() + QStringLiteral("Nix1.dbf")));
        EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("Nix1.dbf")));
        mine.release();
        EXPECT_FALSE(QFileInfo::exists(mine.path()));
    }
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral(".nix-oldhost-1")));
    EXPECT_EQ(QDir(project).entryList({QStringLiteral(".nix-*")}, QDir::Dirs | QDir::Hidden).size(), 1);

    c = 1;
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // once the other copy ends its folder counts as abandoned
    EXPECT_EQ(store::ScratchFolder::removeAbandoned(project), 1);
}

TEST(ScratchFolder, TheLastCopyToCloseRemovesStrayScratchFilesButNotThoseAnUnfinishedOperationNeeds)
{
    QTemporaryDir dir;
    const QString project = dir.path() + QLatin1Char('/');
    for (const char* name : {"Nix1.dbf", "NIXVB.DBF", "NixImp.Zip", "KyoVou.dbf"}) {
        QFile f(project + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // an operation a crashed copy left unfinished still needs its copy
    { store::PendingOperation left(project, QStringLiteral("test"), {{QStringLiteral("keep"), QStringLiteral("NixImp.Zip")}}); }

    // a second copy holds the project: nothing of the folder itself goes
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    if (other == 0) {
        store::ScratchFolder theirs;
        bool ok = theirs.claim(project);
        char c = 1;
        ok = write(ready[1], &c, 1) == 1 && ok;
        ok = read(done[0], &c, 1) == 1 && ok;
        theirs.release();
        _exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    {
        store::ScratchFolder mine;
        ASSERT_TRUE(mine.claim(project));
        mine.release();
    }
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("Nix1.dbf")));
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("Nix1.dbf")));
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("NIXVB.DBF")));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("NixImp.Zip")));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("KyoVou.dbf")));
}
