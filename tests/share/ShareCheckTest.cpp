// The share check in both roles, in two processes: on one folder every
// guarantee holds; on two folders that a keeper thread of the test holds in
// step (a share that passes files on but not locks) the locks do not, and a
// keeper that spoils one thing more breaks the guarantee that sees it.
#include "share/ShareAdvice.h"
#include "share/ShareCheck.h"
#include "share/ShareFiles.h"

#include "engine/FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace kyo::share;

namespace {

const QString kProgram = QStringLiteral(KYO_SHARE_CHECK);

QString folderOf(const QTemporaryDir& dir)
{
    return dir.path() + QLatin1Char('/');
}

// Short bounds: a test waits for a failure as long as for a success.
ProberOptions quickProber(const QString& folder)
{
    ProberOptions o;
    o.folder = folder;
    o.visibilityBoundMs = 1000;
    o.releaseBoundMs = 1000;
    o.stepTimeoutMs = 30000;
    return o;
}

QStringList checkFilesIn(const QString& folder)
{
    return QDir(folder).entryList({files::kPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
}

std::unique_ptr<QProcess> startHolder(const QString& folder)
{
    auto holder = std::make_unique<QProcess>();
    holder->setProcessChannelMode(QProcess::MergedChannels);
    holder->start(kProgram, {QStringLiteral("--check-share"), folder, QStringLiteral("--hold"), QStringLiteral("--timeout"),
                             QStringLiteral("30")});
    EXPECT_TRUE(holder->waitForStarted());
    return holder;
}

bool waitForFile(const QString& path)
{
    for (int i = 0; i < 3000 && !QFile::exists(path); ++i)
        usleep(2000);
    return QFile::exists(path);
}

QByteArray readAll(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// What the keeper spoils besides the locks, which no copy can pass on.
enum class Spoil { Nothing, StaleTable, TornRename, LowerCaseNames, LingeringLock };

// Keeps folder b in step with folder a, the way a folder synchronised between
// two machines is: the holder's files go from a to b, the prober's answer
// from b to a. A table is written over in place, so an open of it on the b
// side sees the change as it would on a share; the rest is replaced whole.
class Keeper {
public:
    Keeper(const QString& a, const QString& b, Spoil spoil) : a_(a), b_(b), spoil_(spoil)
    {
        thread_ = std::thread([this] {
            while (!stop_.load())
                round();
        });
    }
    ~Keeper()
    {
        stop_.store(true);
        thread_.join();
        if (lockFd_ >= 0)
            ::close(lockFd_);
    }

private:
    void copy(const QString& from, const QString& to, bool inPlace)
    {
        bool ok = false;
        QByteArray bytes = readAll(from, &ok);
        if (!ok)
            return;
        if (spoil_ == Spoil::TornRename && from.endsWith(files::kRename))
            bytes.truncate(bytes.size() / 2);
        bool had = false;
        if (readAll(to, &had) == bytes && had)
            return;
        if (spoil_ == Spoil::StaleTable && had && from.endsWith(files::kTable))
            return;
        if (spoil_ == Spoil::LingeringLock && from.endsWith(files::kToken) && lockFd_ < 0
            && bytes.contains(QByteArray("step=" + files::stepName(files::Step::DeadCopyAlive).toUtf8()))) {
            // a lock the share keeps after its holder died: taken before b
            // learns of the dying copy, never given back
            lockFd_ = ::open(QFile::encodeName(b_ + files::kDeadCopy).constData(), O_RDWR | O_CLOEXEC);
            kyo::engine::FileLock::tryLock(lockFd_, kyo::engine::FileLock::kOpenLockOffset,
                                           kyo::engine::FileLock::Kind::Exclusive);
        }
        if (inPlace) {
            QFile out(to);
            if (out.open(QIODevice::ReadWrite)) {
                out.write(bytes);
                out.resize(bytes.size());
            }
            return;
        }
        const QString temp = to + QStringLiteral(".keeper");
        QFile out(temp);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
            out.close();
            ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData());
        }
    }

    void round()
    {
        QStringList names = checkFilesIn(a_);
        // the token last, so b never hears of a file it does not have yet
        if (names.removeAll(files::kToken) > 0)
            names << files::kToken;
        for (const QString& name : names) {
            if (name == files::kAnswer || name.startsWith(files::kProberNames) || name.endsWith(QLatin1String(".keeper"))
                || (!name.startsWith(files::kHolderNames) && name.contains(QLatin1String(".kyo"))))
                continue;
            QString to = name;
            if (spoil_ == Spoil::LowerCaseNames && name.startsWith(files::kHolderNames))
                to = files::kHolderNames + name.mid(files::kHolderNames.size()).toLower();
            copy(a_ + name, b_ + to, name == files::kTable || name == files::kData);
        }
        copy(b_ + files::kAnswer, a_ + files::kAnswer, false);
        usleep(1000);
    }

    QString a_;
    QString b_;
    Spoil spoil_;
    int lockFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The mark the report gives a guarantee: "held", "held*" or "not held".
QString markOf(const QString& report, const QString& id)
{
    const QString title = guaranteeTitle(id);
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (line.endsWith(title))
            return line.left(line.size() - title.size()).trimmed();
    return {};
}

const char* const kLockIds[] = {"shared-open", "exclusive-open", "append-lock", "read-lock", "record-lock"};

} // namespace

TEST(ShareCheck, AloneOnOneMachineItRunsBothRolesAndEveryGuaranteeHolds)
{
    QTemporaryDir dir;
    ProberOptions o = quickProber(folderOf(dir));
    o.holderProgram = kProgram;
    const ShareReport report = runProber(o, [](const Text&) {});
    ASSERT_TRUE(report.error.isEmpty()) << report.error.toString().toStdString();
    EXPECT_TRUE(report.ranAlone);
    EXPECT_TRUE(report.sameMachine);
    EXPECT_TRUE(report.allHeld()) << reportLines(report).join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(report.guarantees.size(), 10u);
    // the locks need a second machine to be known; the names do not
    for (const char* id : kLockIds)
        EXPECT_TRUE(report.find(QString::fromLatin1(id))->needsSecondMachine) << id;
    EXPECT_FALSE(report.find(QStringLiteral("names"))->needsSecondMachine);
    EXPECT_FALSE(report.find(QStringLiteral("clock"))->needsSecondMachine);
    const QString text = reportLines(report).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("need a second machine")));
    EXPECT_TRUE(text.contains(QStringLiteral("Every guarantee holds.")));
    // both roles clear up after themselves
    EXPECT_EQ(checkFilesIn(folderOf(dir)), QStringList());
}

TEST(ShareCheck, HolderAndProberStartedApartAgreeAndExitZero)
{
    QTemporaryDir dir;
    auto holder = startHolder(folderOf(dir));
    ASSERT_TRUE(waitForFile(folderOf(dir) + files::kToken));
    QProcess prober;
    prober.start(kProgram, {QStringLiteral("--check-share"), folderOf(dir)});
    ASSERT_TRUE(prober.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(prober.readAllStandardOutput());
    EXPECT_EQ(prober.exitCode(), 0) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("not held")));
    EXPECT_TRUE(out.contains(QStringLiteral("Holder: ")));
    ASSERT_TRUE(holder->waitForFinished(60000));
    EXPECT_EQ(holder->exitCode(), 0) << holder->readAll().toStdString();
    EXPECT_EQ(checkFilesIn(folderOf(dir)), QStringList());
}

TEST(ShareCheck, TwoCopiesKeptInStepDoNotShareTheirLocksAndTheCheckExitsNonZero)
{
    QTemporaryDir a;
    QTemporaryDir b;
    auto holder = startHolder(folderOf(a));
    Keeper keeper(folderOf(a), folderOf(b), Spoil::Nothing);
    ASSERT_TRUE(waitForFile(folderOf(b) + files::kToken));
    QProcess prober;
    prober.start(kProgram, {QStringLiteral("--check-share"), folderOf(b)});
    ASSERT_TRUE(prober.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(prober.readAllStandardOutput());
    EXPECT_EQ(prober.exitCode(), 1) << out.toStdString();
    for (const char* id : kLockIds)
        EXPECT_EQ(markOf(out, QString::fromLatin1(id)), QStringLiteral("not held")) << id << out.toStdString();
    // refused for the right reason: the other copy was granted what the holder held
    EXPECT_TRUE(out.contains(QStringLiteral("an exclusive open was granted to this side as well")));
    EXPECT_TRUE(out.contains(QStringLiteral("the record's edit lock was granted to this side as well")));
    EXPECT_TRUE(out.contains(QStringLiteral("Advice: ")));
    // what the copies do pass on still holds
    EXPECT_EQ(markOf(out, QStringLiteral("writes")), QStringLiteral("held*"));
    EXPECT_EQ(markOf(out, QStringLiteral("rename")), QStringLiteral("held*"));
    EXPECT_EQ(markOf(out, QStringLiteral("dead-copy")), QStringLiteral("not held"));
    EXPECT_TRUE(holder->waitForFinished(60000));
}

// One share for each guarantee the keeper can break.
TEST(ShareCheck, EachSpoiltShareBreaksTheGuaranteeThatSeesIt)
{
    const struct {
        Spoil spoil;
        const char* broken;
        const char* seen;
    } cases[] = {
        {Spoil::StaleTable, "writes", "records seen"},
        {Spoil::TornRename, "rename", "torn"},
        {Spoil::LowerCaseNames, "names", "not listed as written"},
        {Spoil::LingeringLock, "dead-copy", "still held"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken);
        QTemporaryDir a;
        QTemporaryDir b;
        auto holder = startHolder(folderOf(a));
        Keeper keeper(folderOf(a), folderOf(b), c.spoil);
        ASSERT_TRUE(waitForFile(folderOf(b) + files::kToken));
        const ShareReport report = runProber(quickProber(folderOf(b)), [](const Text&) {});
        ASSERT_TRUE(report.error.isEmpty()) << report.error.toString().toStdString();
        const Guarantee* g = report.find(QString::fromLatin1(c.broken));
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(g->held);
        EXPECT_TRUE(g->detail.toString().contains(QString::fromLatin1(c.seen))) << g->detail.toString().toStdString();
        EXPECT_FALSE(report.advice(*g).isEmpty());
        EXPECT_FALSE(report.allHeld());
        EXPECT_TRUE(holder->waitForFinished(60000));
    }
}

TEST(ShareCheck, AClockOffTheSharesIsNotHeld)
{
    QTemporaryDir dir;
    ProberOptions o = quickProber(folderOf(dir));
    o.holderProgram = kProgram;
    o.clock = [] { return systemClock() - 90 * 1000; };
    const ShareReport report = runProber(o, [](const Text&) {});
    ASSERT_TRUE(report.error.isEmpty()) << report.error.toString().toStdString();
    const Guarantee* clock = report.find(QStringLiteral("clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_FALSE(clock->held);
    EXPECT_TRUE(clock->detail.toString().contains(QStringLiteral("90.0 s"))) << clock->detail.toString().toStdString();
    EXPECT_TRUE(report.advice(*clock).contains(QStringLiteral("NTP")));
    EXPECT_EQ(report.guarantees.size(), 10u);
    for (const Guarantee& g : report.guarantees)
        EXPECT_TRUE(g.held || g.id == QLatin1String("clock")) << g.id.toStdString();
}

TEST(ShareCheck, TheTokenOfAKilledCheckIsClearedAndTheCheckRunsAlone)
{
    QTemporaryDir dir;
    files::writeKeyValues(folderOf(dir) + files::kToken, {{QStringLiteral("session"), QStringLiteral("dead")},
                                                          {QStringLiteral("step"), QStringLiteral("writes")}});
    QFile(folderOf(dir) + files::kTable).open(QIODevice::WriteOnly);
    ProberOptions o = quickProber(folderOf(dir));
    o.holderProgram = kProgram;
    o.staleAfterMs = 300;
    QStringList said;
    const ShareReport report = runProber(o, [&](const Text& line) { said << line.toString(); });
    EXPECT_TRUE(report.ranAlone);
    EXPECT_TRUE(report.allHeld()) << reportLines(report).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.join(QLatin1Char('\n')).contains(QStringLiteral("ended without clearing up")));
    EXPECT_EQ(checkFilesIn(folderOf(dir)), QStringList());
}

TEST(ShareCheck, AHolderThatEndsAtOnceEndsTheCheckAtOnce)
{
    QTemporaryDir dir;
    ProberOptions o = quickProber(folderOf(dir));
    o.holderProgram = QStringLiteral("/bin/false");
    QElapsedTimer timer;
    timer.start();
    const ShareReport report = runProber(o, [](const Text&) {});
    EXPECT_LT(timer.elapsed(), o.stepTimeoutMs);
    EXPECT_TRUE(report.error.toString().contains(QStringLiteral("has ended"))) << report.error.toString().toStdString();
    EXPECT_FALSE(report.allHeld());
}

TEST(ShareCheck, AHolderNobodyAnswersGivesUpAndClearsUp)
{
    QTemporaryDir dir;
    QProcess holder;
    holder.start(kProgram, {QStringLiteral("--check-share"), folderOf(dir), QStringLiteral("--hold"), QStringLiteral("--timeout"),
                            QStringLiteral("1")});
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(holder.readAllStandardOutput()).contains(QStringLiteral("No prober answered")));
    EXPECT_EQ(checkFilesIn(folderOf(dir)), QStringList());
}

TEST(ShareCheck, BadCommandLinesExitTwoAndMissingFoldersOne)
{
    const QList<std::pair<QStringList, int>> lines = {
        {{QStringLiteral("--check-share")}, 2},
        {{QStringLiteral("--check-share"), QStringLiteral("/tmp"), QStringLiteral("--timeout"), QStringLiteral("soon")}, 2},
        {{QStringLiteral("--check-share"), QStringLiteral("/tmp"), QStringLiteral("--bogus")}, 2},
        {{QStringLiteral("--check-share"), QStringLiteral("/nonexistent/kyo-share")}, 1},
        {{QStringLiteral("--check-share"), QStringLiteral("/nonexistent/kyo-share"), QStringLiteral("--hold")}, 1},
    };
    for (const auto& [line, status] : lines) {
        QProcess p;
        p.start(kProgram, line);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), status) << line.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(ShareCheck, TheAdviceNamesTheMountOptionThatBreaksTheLocks)
{
    const struct {
        const char* type;
        const char* options;
        const char* named;
    } cases[] = {
        {"nfs", "rw,vers=3,nolock", "nolock"},
        {"nfs4", "rw,vers=4.2,local_lock=all", "local_lock=all"},
        {"cifs", "rw,vers=3.1.1,nobrl,cache=strict", "nobrl"},
        {"fuse.sshfs", "rw,user_id=0", "sshfs"},
    };
    for (const auto& c : cases) {
        files::MountInfo mount{QString::fromLatin1(c.type), QString::fromLatin1(c.options), QStringLiteral("/mnt")};
        EXPECT_TRUE(adviceFor(QStringLiteral("record-lock"), mount).contains(QString::fromLatin1(c.named))) << c.type;
    }
    const files::MountInfo nfs{QStringLiteral("nfs4"), QStringLiteral("rw,local_lock=none"), QStringLiteral("/mnt")};
    EXPECT_FALSE(adviceFor(QStringLiteral("shared-open"), nfs).contains(QStringLiteral("local_lock=none,")));
    EXPECT_TRUE(adviceFor(QStringLiteral("writes"), nfs).contains(QStringLiteral("actimeo")));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
