// The intent file of an operation over several files: what a copy that dies
// at any moment leaves, and what the next opening does with it.
#include "KillSeed.h"
#include "store/PendingOperation.h"

#include "engine/EngineError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo::store;

namespace {

QString folderOf(const QTemporaryDir& dir) { return dir.path() + QLatin1Char('/'); }

// A toy operation over two files: "a" is written, then "b"; the handler
// finishes it (writes whichever is missing) when the first step is recorded,
// and undoes it (removes "a") otherwise.
void runTwoFileOperation(const QString& folder)
{
    PendingOperation op(folder, QStringLiteral("twofiles"), {{QStringLiteral("value"), QStringLiteral("x y=z%")}});
    QFile a(folder + QStringLiteral("a"));
    a.open(QIODevice::WriteOnly);
    a.write("new");
    a.close();
    op.step(QStringLiteral("a written"));
    QFile b(folder + QStringLiteral("b"));
    b.open(QIODevice::WriteOnly);
    b.write("new");
    b.close();
    op.commit();
}

QString recoverTwoFiles(const PendingRecord& r)
{
    const QString folder = QFileInfo(r.path).absolutePath() + QLatin1Char('/');
    EXPECT_EQ(r.facts.value(QStringLiteral("value")), QStringLiteral("x y=z%"));
    if (r.steps.contains(QStringLiteral("a written"))) {
        QFile b(folder + QStringLiteral("b"));
        b.open(QIODevice::WriteOnly);
        b.write("new");
        return QStringLiteral("finished");
    }
    QFile::remove(folder + QStringLiteral("a"));
    return QStringLiteral("undone");
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

TEST(PendingOperation, CommittedLeavesNoIntentFile)
{
    QTemporaryDir dir;
    runTwoFileOperation(folderOf(dir));
    EXPECT_TRUE(pendingOperationFiles(folderOf(dir)).isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("KyoOp*")}, QDir::Files).isEmpty());
}

TEST(PendingOperation, ALiveOperationIsLeftAloneAndAnAbandonedOneRecovered)
{
    QTemporaryDir dir;
    PendingRecovery recovery;
    int calls = 0;
    recovery.add(QStringLiteral("twofiles"), [&](const PendingRecord&) {
        ++calls;
        return QStringLiteral("done");
    });
    {
        PendingOperation live(folderOf(dir), QStringLiteral("twofiles"));
        live.step(QStringLiteral("one"));
        EXPECT_TRUE(recovery.recover(folderOf(dir)).isEmpty());
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(filesNeededByPendingOperations(folderOf(dir)).size(), 1);
    } // destroyed without commit: as if the copy had died
    EXPECT_EQ(recovery.recover(folderOf(dir)), QStringList{QStringLiteral("done")});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(pendingOperationFiles(folderOf(dir)).isEmpty());
}

TEST(PendingOperation, AFailingOrUnknownRecoveryKeepsTheFileAndSaysSo)
{
    QTemporaryDir dir;
    { PendingOperation op(folderOf(dir), QStringLiteral("mystery"), {{QStringLiteral("keep"), QStringLiteral("NixA.dbf;NixB.dbf")}}); }
    PendingRecovery recovery;
    recovery.add(QStringLiteral("other"), [](const PendingRecord&) { return QString(); });
    EXPECT_EQ(recovery.recover(folderOf(dir)).size(), 1);
    recovery.add(QStringLiteral("mystery"), [](const PendingRecord&) -> QString {
        throw kyo::engine::EngineError(QStringLiteral("disk gone"), QStringLiteral("KyoVou.dbf"));
    });
    const QStringList messages = recovery.recover(folderOf(dir));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("disk gone")));
    EXPECT_EQ(pendingOperationFiles(folderOf(dir)).size(), 1);
    const QStringList needed = filesNeededByPendingOperations(folderOf(dir));
    EXPECT_TRUE(needed.contains(QStringLiteral("NixA.dbf")) && needed.contains(QStringLiteral("NixB.dbf")));
}

TEST(PendingOperation, AKillAtAnyMomentEndsBeforeOrAfterOnceRecovered)
{
    std::mt19937 random(kyo::test::killSeed());
    PendingRecovery recovery;
    recovery.add(QStringLiteral("twofiles"), recoverTwoFiles);
    int killedMidway = 0;
    for (int round = 0; round < 200; ++round) {
        QTemporaryDir dir;
        const QString folder = folderOf(dir);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                QFile::remove(folder + QStringLiteral("a"));
                QFile::remove(folder + QStringLiteral("b"));
                runTwoFileOperation(folder);
            }
        }
        usleep(std::uniform_int_distribution<int>(200, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!pendingOperationFiles(folder).isEmpty())
            ++killedMidway;
        recovery.recover(folder);
        EXPECT_TRUE(pendingOperationFiles(folder).isEmpty());
        const QByteArray a = contents(folder + QStringLiteral("a"));
        const QByteArray b = contents(folder + QStringLiteral("b"));
        // the loop removes a, then b, before each run: "b without a" is the
        // state between two runs, which is also whole
        const bool whole = (a == b) || (a == "<none>" && b == "new");
        EXPECT_TRUE(whole) << "round " << round << ": a=" << a.constData() << " b=" << b.constData();
    }
    EXPECT_GT(killedMidway, 10) << "the kills should land inside operations";
}
