#include "TestFolder.h"

#include "engine/Folder.h"
#include "engine/FolderPath.h"

#include <QDir>

using kyo::engine::Folder;
using kyo::test::TestFolder;

TEST(Folder, EndsInOneSlashHoweverItWasWritten)
{
    struct Case {
        const char* typed;
        const char* path;
    };
    const Case cases[] = {
        {"/data/kyo/Firma", "/data/kyo/Firma/"},
        {"/data/kyo/Firma/", "/data/kyo/Firma/"},
        {"Firma", "Firma/"},  // relative stays relative
        {"./Firma/", "./Firma/"},
        {"../x", "../x/"},
        {"/", "/"},
        {"", ""},  // no folder
        {"/data/Müller & Söhne 2024", "/data/Müller & Söhne 2024/"},
        {"/data/a b/#1 (copy)", "/data/a b/#1 (copy)/"},
        {"/data/v1.2", "/data/v1.2/"},  // a dot is no extension here
        {"C:/Users/x", "C:/Users/x/"},  // a stored Windows path is kept as it stands
    };
    for (const Case& c : cases) {
        const Folder f(QString::fromUtf8(c.typed));
        EXPECT_EQ(f.path(), QString::fromUtf8(c.path)) << c.typed;
        EXPECT_EQ(f.isEmpty(), *c.path == 0) << c.typed;
        // a folder made of a folder's path is the same folder
        EXPECT_EQ(Folder(f.path()), f) << c.typed;
        if (!f.isEmpty()) {
            EXPECT_EQ(f.exactly(QStringLiteral("KyoVou.dbf")), QString::fromUtf8(c.path) + QStringLiteral("KyoVou.dbf"));
        }
    }
    EXPECT_EQ(Folder(QStringLiteral("/a/b")).folder(QStringLiteral("c d")).path(), QStringLiteral("/a/b/c d/"));
    EXPECT_TRUE(Folder(QStringLiteral("/Data/KYO")).sameAs(Folder(QStringLiteral("/data/kyo/"))));
    EXPECT_FALSE(Folder(QStringLiteral("/data/kyo")).sameAs(Folder(QStringLiteral("/data/kyo2"))));
    EXPECT_FALSE(Folder(QStringLiteral("/data/kyo")) == Folder(QStringLiteral("/Data/kyo")));
}

TEST(Folder, OfAFileAndAbsolute)
{
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(Folder::of(QStringLiteral("/data/kyo/KyoVou.dbf")).path(), QStringLiteral("/data/kyo/"));
    EXPECT_EQ(Folder::of(QStringLiteral("KyoVou.dbf")).path(), cwd + QLatin1Char('/'));
    EXPECT_EQ(Folder::of(QStringLiteral("sub/KyoVou.dbf")).path(), cwd + QStringLiteral("/sub/"));
    EXPECT_EQ(Folder::absolute(QStringLiteral("/data/./kyo/../other/")).path(), QStringLiteral("/data/other/"));
    EXPECT_EQ(Folder::absolute(QStringLiteral("rel")).path(), cwd + QStringLiteral("/rel/"));
    EXPECT_EQ(Folder::absolute(QStringLiteral("/")).path(), QStringLiteral("/"));
    EXPECT_TRUE(Folder::absolute(QString()).isEmpty());
}

TEST(Folder, FindsFilesWithoutRegardToCaseAndScratchTablesInTheScratchFolder)
{
    TestFolder dir;
    TestFolder scratch;
    const QString odd = QStringLiteral("Projekt Müller #2");
    ASSERT_TRUE(QDir(dir.path()).mkdir(odd));
    const QString plain = dir.path() + odd;
    for (const QString& withSlash : QStringList {plain, plain + QLatin1Char('/')}) {
        const Folder project(withSlash);
        QFile made(project.exactly(QStringLiteral("KYOVOU.DBF")));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        // an existing file keeps its spelling; a new one gets the one asked for
        EXPECT_EQ(project.file(QStringLiteral("KyoVou.dbf")), dir.path() + odd + QStringLiteral("/KYOVOU.DBF"));
        EXPECT_EQ(project.file("KyoAcc.dbf"), dir.path() + odd + QStringLiteral("/KyoAcc.dbf"));
        EXPECT_EQ(project.exactly(QStringLiteral("KyoVou.dbf")), dir.path() + odd + QStringLiteral("/KyoVou.dbf"));
        EXPECT_TRUE(project.hasFile("kyovou.dbf"));
        EXPECT_FALSE(project.hasFile("KyoAcc.dbf"));
        EXPECT_FALSE(Folder(dir.path()).hasFile(odd));  // a folder is no file

        kyo::engine::FolderPath::setScratchFolder(project.path(), scratch.path());
        EXPECT_EQ(project.file(QStringLiteral("Nix1.dbf")), scratch.path() + QStringLiteral("Nix1.dbf"));
        EXPECT_EQ(project.file(QStringLiteral("KyoAcc.dbf")), dir.path() + odd + QStringLiteral("/KyoAcc.dbf"));
        kyo::engine::FolderPath::clearScratchFolder(project.path());
        EXPECT_EQ(project.file(QStringLiteral("Nix1.dbf")), dir.path() + odd + QStringLiteral("/Nix1.dbf"));
        QFile::remove(made.fileName());
    }
    // no folder is the working folder
    EXPECT_EQ(Folder().file(QStringLiteral("x.dbf")), QStringLiteral("./x.dbf"));
}
