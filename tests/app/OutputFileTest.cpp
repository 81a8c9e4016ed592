#include "core/OutputFile.h"

#include "engine/EngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using kyo::platform::OutputFile;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes bytes through an OutputFile as every writer of the program does.
bool writeThrough(const QString& target, const QByteArray& bytes, QString* error = nullptr)
{
    return OutputFile::write(target, [&](const QString& path, QString&) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }, error);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct Folder {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};

TEST(OutputFile, ARegularFileIsReplacedWholeAndKeepsItsMode)
{
    Folder f;
    const QString target = f.path("out.csv");
    ASSERT_TRUE(writeThrough(target, "old"));
    ::chmod(QFile::encodeName(target).constData(), 0640);
    ASSERT_TRUE(writeThrough(target, "new contents"));
    EXPECT_EQ(readAll(target), QByteArray("new contents"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // a writer that fails leaves the old file and nothing beside it
    EXPECT_FALSE(OutputFile::write(target, [](const QString& path, QString&) {
        QFile half(path);
        if (half.open(QIODevice::WriteOnly))
            half.write("half");
        return false;
    }, nullptr));
    EXPECT_EQ(readAll(target), QByteArray("new contents"));
    EXPECT_EQ(entries(f.dir.path()), QStringList { QStringLiteral("out.csv") });
}

TEST(OutputFile, ASymbolicLinkIsFollowedAndStaysALink)
{
    Folder f;
    QDir(f.dir.path()).mkdir(QStringLiteral("real"));
    const QString real = f.path("real/data.csv");
    ASSERT_TRUE(writeThrough(real, "old"));
    const QString link = f.path("link.csv");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/data.csv"), link)); // relative, as people make them
    const QString chain = f.path("chain.csv");
    ASSERT_TRUE(QFile::link(link, chain));
    ASSERT_TRUE(writeThrough(chain, "through two links"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("through two links"));
    EXPECT_EQ(entries(f.path("real")), QStringList { QStringLiteral("data.csv") });

    // a link to a file not yet there makes that file
    const QString dangling = f.path("dangling.csv");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/new.csv"), dangling));
    ASSERT_TRUE(writeThrough(dangling, "made"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readAll(f.path("real/new.csv")), QByteArray("made"));
}

TEST(OutputFile, AFifoIsWrittenDirectlyForItsReader)
{
    Folder f;
    const QString fifo = f.path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(OutputFile::writesDirectly(fifo));
    QByteArray received;
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    QByteArray big(300000, 'x'); // more than a pipe holds at once
    big.append("end");
    QString error;
    const bool written = writeThrough(fifo, big, &error);
    reader.join();
    EXPECT_TRUE(written) << error.toStdString();
    EXPECT_EQ(received, big);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)); // still the FIFO
    EXPECT_EQ(entries(f.dir.path()), QStringList { QStringLiteral("pipe") });
}

TEST(OutputFile, ACharacterDeviceAndStandardOutputAreWrittenDirectly)
{
    EXPECT_TRUE(writeThrough(QStringLiteral("/dev/null"), "nothing"));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // "-" is standard output: here a pipe put in its place
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[1]);
    const bool written = writeThrough(QStringLiteral("-"), "to the pipe\n");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    char buffer[64] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    EXPECT_TRUE(written);
    EXPECT_EQ(QByteArray(buffer, int(std::max<ssize_t>(0, n))), QByteArray("to the pipe\n"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("-")));
}

// A stream the process was given by name, as "kyo --csv /dev/stdout >> log"
// gives it: the file behind it is written after what it holds, not replaced.
TEST(OutputFile, AGivenStreamKeepsWhatTheFileBehindItHeld)
{
    Folder f;
    const QString log = f.path("log.csv");
    QFile held(log);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly | QIODevice::Append));
    held.write("earlier\n");
    held.flush();
    const QString given = QStringLiteral("/proc/self/fd/%1").arg(held.handle());
    EXPECT_TRUE(OutputFile::writesDirectly(given));
    ASSERT_TRUE(writeThrough(given, "report\n"));
    held.close();
    EXPECT_EQ(readAll(log), QByteArray("earlier\nreport\n"));
    EXPECT_EQ(entries(f.dir.path()), QStringList { QStringLiteral("log.csv") });
}

TEST(OutputFile, AnythingElseIsRefusedWithAMessage)
{
    Folder f;
    QString error;
    EXPECT_FALSE(writeThrough(f.dir.path(), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("folder"))) << error.toStdString();

    const QString socketPath = f.path("sock");
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    error.clear();
    EXPECT_FALSE(writeThrough(socketPath, "x", &error));
    EXPECT_TRUE(error.contains(socketPath)) << error.toStdString();
    ::close(s);

    error.clear();
    EXPECT_FALSE(writeThrough(f.path("missing/out.csv"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_THROW(OutputFile { QString() }, kyo::engine::EngineError);
}

} // namespace
