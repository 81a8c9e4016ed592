#include "core/Job.h"
#include "engine/EngineError.h"

#include <gtest/gtest.h>
#include <thread>

using namespace kyo;

// How a job ends, for each way work can end: what it returns, a stop at a
// point of stopping, a failure with its message, an error of the engine or
// of the standard library; a stop requested after the work's last point
// still lets it finish.
TEST(Job, EachWayOfEndingIsItsOutcome)
{
    struct Case {
        const char* what;
        jobs::Work work;
        jobs::Outcome::Kind kind;
        QString error;
    };
    const std::vector<Case> cases {
        {"returns", [](jobs::JobControl&) {}, jobs::Outcome::Kind::Finished, {}},
        {"stops", [](jobs::JobControl& c) { c.requestStop(); c.checkStop(); }, jobs::Outcome::Kind::Stopped, {}},
        {"stop too late", [](jobs::JobControl& c) { c.requestStop(); }, jobs::Outcome::Kind::Finished, {}},
        {"fails", [](jobs::JobControl&) { throw jobs::Failure(QStringLiteral("Disk full")); }, jobs::Outcome::Kind::Failed,
         QStringLiteral("Disk full")},
        {"engine", [](jobs::JobControl&) { throw engine::EngineError(QStringLiteral("cannot open"), QStringLiteral("/p/KyoAcc.dbf")); },
         jobs::Outcome::Kind::Failed, {}},
        {"library", [](jobs::JobControl&) { throw std::runtime_error("bad entry"); }, jobs::Outcome::Kind::Failed,
         QStringLiteral("bad entry")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jobs::DirectRunner runner;
        const jobs::Outcome outcome = runner.run({}, c.work);
        EXPECT_EQ(outcome.kind, c.kind);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(outcome.error, c.error);
        }
        EXPECT_EQ(outcome.error.isEmpty(), c.kind != jobs::Outcome::Kind::Failed);
    }
}

// Reports are counted and keep the last text; the listener sees each on the
// job's thread, where the running control is at hand; a job run inside
// another shares its control, so its steps go on counting and its stop is
// the outer one.
TEST(Job, ReportsCountOnAndAJobInsideAnotherSharesItsControl)
{
    std::vector<jobs::Progress> seen;
    jobs::DirectRunner runner([&seen](const jobs::Progress& p) {
        seen.push_back(p);
        EXPECT_NE(jobs::JobControl::current(), nullptr);
        if (p.step == 3)
            jobs::JobControl::current()->requestStop();
    });
    jobs::DirectRunner inner;
    int afterStop = 0;
    const jobs::Result<int> result = jobs::run(runner, {}, [&](jobs::JobControl& c) {
        c.report(0.1, QStringLiteral("Reading"));
        c.advance(0.2);
        const jobs::Outcome nested = inner.run({}, [&](jobs::JobControl& n) {
            EXPECT_EQ(&n, &c);
            n.report(0.5, QStringLiteral("Sorting"));
            n.checkStop();
            ++afterStop;
        });
        EXPECT_TRUE(nested.stopped());
        c.checkStop();
        return 7;
    });
    EXPECT_TRUE(result.outcome.stopped());
    EXPECT_FALSE(result.value.has_value());
    EXPECT_EQ(afterStop, 0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, QStringLiteral("Reading"));
    EXPECT_DOUBLE_EQ(seen[1].fraction, 0.2);
    EXPECT_EQ(seen[2].step, 3);
    EXPECT_EQ(seen[2].text, QStringLiteral("Sorting"));
    EXPECT_EQ(jobs::JobControl::current(), nullptr);

    const jobs::Result<int> done = jobs::run(inner, {}, [](jobs::JobControl&) { return 7; });
    ASSERT_TRUE(done.finished());
    EXPECT_EQ(*done.value, 7);
}

// The share callback of the archive's kind stops its work once a stop is asked for.
TEST(Job, TheShareCallbackTurnsFalseOnAStop)
{
    jobs::JobControl control;
    const auto share = control.shareCallback(QStringLiteral("Backup: A.zip"));
    EXPECT_TRUE(share(0.25));
    EXPECT_EQ(control.latest().text, QStringLiteral("Backup: A.zip"));
    std::thread([&control] { control.requestStop(); }).join();
    EXPECT_FALSE(share(0.5));
    EXPECT_DOUBLE_EQ(control.latest().fraction, 0.5);
}

// A helper thread works for the job of the thread that started it: it sees
// that job's control (its stop, its progress), and what it throws comes
// back where the job waits for it.
TEST(Job, AHelperThreadWorksForTheJobThatStartedIt)
{
    jobs::DirectRunner runner;
    const jobs::Outcome outcome = runner.run({}, [](jobs::JobControl& control) {
        jobs::Helper helper;
        jobs::JobControl* seen = nullptr;
        ASSERT_TRUE(helper.start([&seen] {
            seen = jobs::JobControl::current();
            seen->report(0.5, QStringLiteral("helping"));
        }));
        helper.finish();
        EXPECT_EQ(seen, &control);
        EXPECT_EQ(control.latest().text, QStringLiteral("helping"));

        jobs::Helper failing;
        ASSERT_TRUE(failing.start([] { throw jobs::Failure(QStringLiteral("Disk full")); }));
        failing.finish();
    });
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.error, QStringLiteral("Disk full"));
}
