// Kills a process making or completing a new project at random write system
// calls (some of them torn in half) and checks what it leaves: the new folder
// is absent from the list or a project that opens, the source project is
// untouched or closed with the copy whole, and a completion is either done or
// undone so that it runs again from the start to the same result.
#include "KillSeed.h"
#include "NewProjectFixture.h"

#include "engine/AtomicFile.h"
#include "store/PendingOperation.h"
#include "store/ProjectFolder.h"

#include <QDirIterator>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kyo::test
{
namespace
{

int g_calls = 0;
int g_killAt = 0;

int countCalls(engine::AtomicFile::IoCall, size_t&)
{
    ++g_calls;
    return 0;
}

// At the chosen call: an odd one is torn (half written, then the process
// dies at the next call), an even one never happens.
int killAtCall(engine::AtomicFile::IoCall call, size_t& size)
{
    ++g_calls;
    if (g_calls == g_killAt + 1)
        ::raise(SIGKILL);
    if (g_calls == g_killAt) {
        if (call == engine::AtomicFile::IoCall::Write && size > 1 && g_killAt % 2 == 1)
            size /= 2;
        else
            ::raise(SIGKILL);
    }
    return 0;
}

int countWrites(const std::function<void()>& work)
{
    g_calls = 0;
    engine::AtomicFile::setFaultHook(countCalls);
    work();
    engine::AtomicFile::setFaultHook(nullptr);
    return g_calls;
}

// Runs work in a child killed at write call `at`; true when it was killed.
bool killedAt(int at, const std::function<void()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_calls = 0;
        g_killAt = at;
        engine::AtomicFile::setFaultHook(killAtCall);
        try {
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "child ended with " << WEXITSTATUS(status);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

store::PendingRecovery recoveryFor(const QDate& today)
{
    store::PendingRecovery recovery;
    newproject::registerNewProjectRecovery(recovery, today);
    return recovery;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(from + name, to + name));
}

bool projectFilesPresent(const QString& folder)
{
    for (int number = 1; number <= store::ProjectFile::Header; ++number)
        if (QFileInfo::exists(folder + store::projectFileName(number)))
            return true;
    return false;
}

// Every table of a made project opens and reads whole, and its header says
// it waits for its completion.
void expectWholeProject(const QString& folder, const QString& programFolder, const QDate& today)
{
    EXPECT_EQ(store::CheckProjectFolder(folder, programFolder, { false, nullptr, nullptr }), 0);
    EXPECT_EQ(store::readHeader(folder, today).setupState, 3);
    for (int number = 1; number <= store::kRequiredTables; ++number)
        EXPECT_NO_THROW(readTable(folder + store::projectFileName(number))) << number;
}

int listed(const QString& settingsFile, const QString& name)
{
    return store::ProjectList::read(settingsFile).indexOf(name);
}

TEST(NewProjectKill, MakingFromTemplatesEndsListedWholeOrAbsent)
{
    NewProjectFixture f(QDate(2025, 1, 20), true);
    const QString program = f.app.programFolder;
    int n = 0;
    const auto jobFor = [&](const QString& folder, const QString& name) {
        newproject::MakeJob job;
        job.folder = folder;
        job.sourceFolder = job.programFolder = program;
        job.header = store::readHeader(program, f.app.today);
        job.settingsFile = f.app.settingsFile;
        job.name = name;
        return job;
    };
    const QString probe = f.folder("probe");
    QDir().mkpath(probe);
    const int writes = countWrites([&] { newproject::makeProject(jobFor(probe, QStringLiteral("probe"))); });
    ASSERT_GT(writes, 10);
    std::mt19937 random(kyo::test::killSeed());
    int kills = 0;
    for (; kills < 60 && n < 400; ++n) {
        const QString folder = f.folder("made") + QString::number(n) + QLatin1Char('/');
        QDir().mkpath(folder);
        const int at = std::uniform_int_distribution<int>(1, writes)(random);
        SCOPED_TRACE("write call " + std::to_string(at));
        const newproject::MakeJob job = jobFor(folder, QStringLiteral("P%1").arg(n));
        if (!killedAt(at, [&] { newproject::makeProject(job); }))
            continue;
        ++kills;
        if (listed(f.app.settingsFile, job.name) >= 0)
            expectWholeProject(folder, program, f.app.today);
        recoveryFor(f.app.today).recover(folder);
        EXPECT_TRUE(store::pendingOperationFiles(folder).isEmpty());
        if (projectFilesPresent(folder))
            expectWholeProject(folder, program, f.app.today);
        else
            EXPECT_LT(listed(f.app.settingsFile, job.name), 0);
    }
    EXPECT_GE(kills, 50);
}

TEST(NewProjectKill, CopyWithBalancesClosesTheSourceOnlyAfterTheCopyIsWhole)
{
    NewProjectFixture f(QDate(2025, 1, 20), true);
    const QString program = f.app.programFolder;
    const QString pristine = f.folder("pristine");
    copyFolder(f.source, pristine);
    const QByteArray sourceAccounts = fileHash(f.source + QStringLiteral("KyoAcc.dbf"));
    const QDate today = f.app.today;
    const auto jobFor = [&](const QString& folder, const QString& name) {
        newproject::MakeJob job;
        job.folder = folder;
        job.sourceFolder = f.source;
        job.programFolder = program;
        job.copied = true;
        job.header = store::readHeader(f.source, today);
        job.header.title.clear();
        job.header.projectCode = QStringLiteral("*400000");
        job.header.closed = true;
        job.settingsFile = f.app.settingsFile;
        job.name = name;
        job.balances = [&, today](const QString& accounts) {
            periods::BalanceJob b;
            b.projectFolder = f.source;
            b.programFolder = program;
            b.accountsPath = accounts;
            b.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAC02-02-2531-01-25  ")));
            b.seriesCount = { 5, 1, 0, 0, 0 };
            b.rate = [](QStringView, QDate) { return 1.0; };
            b.today = today;
            b.gatherVouchers = false;
            return periods::calculateBalances(b).outcome == periods::Completed;
        };
        job.sourceHeader = [&, today] {
            store::ProjectHeader h = store::readHeader(f.source, today);
            h.closed = true;
            h.workingDate = store::dayNumber(QDate(2025, 1, 31));
            return store::writeHeader(f.source, h);
        };
        return job;
    };
    const auto resetSource = [&] {
        QFile::remove(f.source + QStringLiteral("KyoMem.ini"));
        QFile::copy(pristine + QStringLiteral("KyoMem.ini"), f.source + QStringLiteral("KyoMem.ini"));
    };
    const QString probe = f.folder("probe");
    QDir().mkpath(probe);
    const int writes = countWrites([&] { newproject::makeProject(jobFor(probe, QStringLiteral("probe"))); });
    const auto period100000 = [](const QString& folder) {
        return rowsBy(folder + QStringLiteral("KyoAcc.dbf"), store::AccountField::ACCCOD)
            .at(QStringLiteral("100000:0"))[store::AccountField::ACCPER]
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(period100000(probe), -150.0);
    std::mt19937 random(kyo::test::killSeed());
    int kills = 0;
    for (int n = 0; kills < 60 && n < 400; ++n) {
        resetSource();
        const QString folder = f.folder("copy") + QString::number(n) + QLatin1Char('/');
        QDir().mkpath(folder);
        const int at = std::uniform_int_distribution<int>(1, writes)(random);
        SCOPED_TRACE("write call " + std::to_string(at));
        const QString name = QStringLiteral("C%1").arg(n);
        const newproject::MakeJob job = jobFor(folder, name);
        if (!killedAt(at, [&] { newproject::makeProject(job); }))
            continue;
        ++kills;
        EXPECT_EQ(fileHash(f.source + QStringLiteral("KyoAcc.dbf")), sourceAccounts);
        const bool sourceClosed = store::readHeader(f.source, today).closed;
        const bool inList = listed(f.app.settingsFile, name) >= 0;
        if (inList) {
            EXPECT_TRUE(sourceClosed);
        }
        if (sourceClosed) {
            expectWholeProject(folder, program, today);
            EXPECT_DOUBLE_EQ(period100000(folder), -150.0);
        }
        recoveryFor(today).recover(folder);
        EXPECT_TRUE(store::pendingOperationFiles(folder).isEmpty());
        if (projectFilesPresent(folder)) {
            expectWholeProject(folder, program, today);
            EXPECT_DOUBLE_EQ(period100000(folder), -150.0);
        } else {
            EXPECT_FALSE(sourceClosed);
        }
    }
    EXPECT_GE(kills, 50);
}

TEST(NewProjectKill, InterruptedCompletionRunsAgainFromTheStart)
{
    NewProjectFixture f(QDate(2025, 1, 20), true);
    const QDate today = f.app.today;
    // a copy with its balances, waiting for its completion
    const QString made = f.folder("made");
    QDir().mkpath(made);
    {
        newproject::MakeJob job;
        job.folder = made;
        job.sourceFolder = f.source;
        job.programFolder = f.app.programFolder;
        job.copied = true;
        job.header = store::readHeader(f.source, today);
        job.header.projectCode = QStringLiteral("*400000");
        job.settingsFile = f.app.settingsFile;
        job.name = QStringLiteral("Made");
        job.balances = [&](const QString& accounts) {
            periods::BalanceJob b;
            b.projectFolder = f.source;
            b.programFolder = f.app.programFolder;
            b.accountsPath = accounts;
            b.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAC02-02-2531-01-25  ")));
            b.seriesCount = { 5, 1, 0, 0, 0 };
            b.rate = [](QStringView, QDate) { return 1.0; };
            b.today = today;
            b.gatherVouchers = false;
            return periods::calculateBalances(b).outcome == periods::Completed;
        };
        ASSERT_EQ(newproject::makeProject(job), newproject::MakeOutcome::Made);
    }
    const QString pristine = f.folder("pristine");
    copyFolder(made, pristine);
    newproject::Completion completion;
    completion.title = QStringLiteral("NEW");
    completion.code = QStringLiteral("N1");
    completion.months = 1;
    completion.startDate = QDate(2025, 1, 1);
    completion.currency = QStringLiteral("USD");
    completion.decimals = 2;
    const QStringList tables { QStringLiteral("KyoAcc.dbf"), QStringLiteral("KyoVou.dbf"), QStringLiteral("KyoCur.dbf") };
    const auto contents = [&](const QString& folder) {
        std::vector<std::vector<Row>> out;
        for (const QString& t : tables)
            out.push_back(readTable(folder + t));
        return out;
    };
    const auto before = contents(pristine);
    const QString folder = f.folder("complete");
    copyFolder(pristine, folder);
    const int writes = countWrites([&] { newproject::completeProject(folder, completion, today); });
    const auto after = contents(folder);
    ASSERT_EQ(after[1].size(), 1u); // the one opening voucher
    ASSERT_NE(before, after);

    std::mt19937 random(kyo::test::killSeed());
    int kills = 0;
    int undone = 0;
    for (int n = 0; kills < 60 && n < 400; ++n) {
        copyFolder(pristine, folder);
        const int at = std::uniform_int_distribution<int>(1, writes)(random);
        SCOPED_TRACE("write call " + std::to_string(at));
        if (!killedAt(at, [&] { newproject::completeProject(folder, completion, today); }))
            continue;
        ++kills;
        recoveryFor(today).recover(folder);
        EXPECT_TRUE(store::pendingOperationFiles(folder).isEmpty());
        EXPECT_EQ(QDir(folder).entryList({ QStringLiteral("*journal"), QStringLiteral("*.tmp"), QStringLiteral("KyoOp-*") },
                      QDir::Files | QDir::Hidden),
            QStringList());
        const int state = store::readHeader(folder, today).setupState;
        ASSERT_TRUE(state == 3 || state == 2) << state;
        if (state == 2) {
            EXPECT_EQ(contents(folder), after);
            continue;
        }
        ++undone;
        EXPECT_EQ(contents(folder), before);
        newproject::completeProject(folder, completion, today);
        EXPECT_EQ(contents(folder), after);
        EXPECT_EQ(store::readHeader(folder, today).setupState, 2);
    }
    EXPECT_GE(kills, 50);
    EXPECT_GT(undone, 0);
}

} // namespace
} // namespace kyo::test
