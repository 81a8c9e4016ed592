#include "store/ProjectFiles.h"
#include "store/ProjectFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo::store;

namespace {

void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A folder with every project file but the one numbered missing (0: none).
QString makeProject(const QTemporaryDir& dir, int missing, bool upperCase = false)
{
    const QString folder = dir.path() + QLatin1Char('/');
    for (int n = 1; n <= kProjectFileCount; ++n) {
        if (n == missing || n == ProjectFile::ImportHistory)
            continue;
        const QString name = projectFileName(n);
        touch(folder + (upperCase ? name.toUpper() : name));
    }
    return folder;
}

} // namespace

TEST(ProjectFolder, NamesTheFirstMissingFile)
{
    QTemporaryDir program;
    touch(program.path() + QStringLiteral("/KyoImp.dbf"), "template");
    for (int missing = 0; missing <= ProjectFile::Header; ++missing) {
        SCOPED_TRACE(missing);
        QTemporaryDir dir;
        const QString folder = makeProject(dir, missing);
        EXPECT_EQ(CheckProjectFolder(folder, program.path() + QLatin1Char('/')), missing);
        // the history template is copied in only into a usable folder
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("KyoImp.dbf")), missing == 0);
    }
}

TEST(ProjectFolder, AFolderWithUpperCaseNamesOrOnlyTheOlderHeaderOpens)
{
    QTemporaryDir program;
    QTemporaryDir dir;
    const QString folder = makeProject(dir, ProjectFile::Header, true);
    EXPECT_EQ(CheckProjectFolder(folder, program.path() + QLatin1Char('/')), ProjectFile::Header);
    touch(folder + QStringLiteral("KYOMEM.MEM"), QByteArray("\x1A"));
    EXPECT_EQ(CheckProjectFolder(folder, program.path() + QLatin1Char('/')), 0);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("KYOMEM.ini")));
}
