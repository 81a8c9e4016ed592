
#include "PeriodFixture.h"
#include "support/FolderState.h"

#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;
using namespace kyo::test;
using platform::Answer;

namespace
{

TEST(PeriodStep, ClosesThePeriodThenOpensTheNextWithEveryVoucherArchived)
{
    PeriodFixture f(false, QDate(2025, 2, 10));
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.session->period.lastDay, QDate(2025, 1, 31));

    f.dialogs.answer(Answer::Yes);
    f.stepper->PeriodStep();
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QStringLiteral("Did you enter all vouchers?") });
    EXPECT_EQ(standOf(MoveState::read(f.project), false), Stand::After);
    EXPECT_TRUE(f.session->header.closed);
    EXPECT_EQ(f.session->reportDefinition.stored(), QStringLiteral("Z00000000AAAAC01-01-2501-02-25."));

    f.dialogs.clear();
    f.dialogs.answer(Answer::Yes);
    // a window had the current vouchers open: the step gives them back
    f.dm->TblVou.open();
    f.stepper->PeriodStep();
    EXPECT_TRUE(f.dm->TblVou.isOpen());
    EXPECT_TRUE(f.dm->TblVou.isEmpty());
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QStringLiteral("Have you finished the Setup?") });
    EXPECT_EQ(standOf(MoveState::read(f.project), true), Stand::After);
    EXPECT_EQ(f.session->reportDefinition.stored(), QStringLiteral("Z00000000AAAAC01-02-2501-02-25."));
    EXPECT_FALSE(f.session->header.closed);
    EXPECT_EQ(f.session->header.setupState, 0);
    EXPECT_EQ(f.session->period.firstDay, QDate(2025, 2, 1));
    EXPECT_EQ(f.session->period.lastDay, QDate(2025, 2, 28));
    EXPECT_EQ(f.session->period.workingDate, QDate(2025, 2, 1));
    EXPECT_EQ(f.session->period.name, QStringLiteral("February-2025")); // the short format puts the day first

    // the next opening finds the numbering where the archive ends
    f.session->CloseProject();
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.dm->state.lastVoucherNumber, MoveProject::kArchived + MoveProject::kCurrent);
    EXPECT_EQ(f.session->period.firstDay, QDate(2025, 2, 1));
    EXPECT_FALSE(f.session->header.closed);
}

TEST(PeriodStep, RefusalsAndAnswersOtherThanYesChangeNothing)
{
    struct Case {
        const char* name;
        bool closed;
        QDate today;
        int queued;
        std::vector<Answer> answers;
        bool cancelCalculation;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        { "opening on the last day", true, { 2025, 1, 31 }, 0, {}, false,
            { QStringLiteral("Can NOT open period before 01 February 2025 ") } },
        { "queued print-outs", false, { 2025, 2, 10 }, 2, {}, false,
            { QStringLiteral("There are still 2 vouchers to be printed") } },
        { "closing early, answered No", false, { 2025, 1, 20 }, 0, { Answer::No }, false,
            { QStringLiteral("WARNING: The current period is not finished!\n\rDid you enter all vouchers?") } },
        { "opening, reports not done", true, { 2025, 2, 10 }, 0, { Answer::No }, false,
            { QStringLiteral("Have you finished the Setup?") } },
        { "calculation cancelled", true, { 2025, 2, 10 }, 0, { Answer::Yes }, true,
            { QStringLiteral("Have you finished the Setup?") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeriodFixture f(c.closed, c.today, c.queued);
        ASSERT_TRUE(f.open());
        const auto before = f.hashes();
        for (Answer a : c.answers)
            f.dialogs.answer(a);
        if (c.cancelCalculation)
            f.dialogs.jobs().stopAtStep(1);
        f.dialogs.acceptPlainBoxes(true);
        f.stepper->PeriodStep();
        EXPECT_EQ(f.dialogs.messageTexts(), c.texts);
        EXPECT_EQ(f.hashes(), before);
        EXPECT_EQ(f.session->header.closed, c.closed);
    }
}

TEST(PeriodStep, AnotherUserHoldingTheVouchersGetsTryLater)
{
    PeriodFixture f(true, QDate(2025, 2, 10));
    ASSERT_TRUE(f.open());
    const auto before = f.hashes();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::dup2(fds[1], 1);
        const std::string program = KYO_PERIOD_MOVER;
        const std::string table = QString(f.project + QStringLiteral("KyoVou.dbf")).toStdString();
        ::execl(program.c_str(), program.c_str(), "hold", table.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char held[5];
    ASSERT_EQ(::read(fds[0], held, 5), 5);

    f.dialogs.answer(Answer::Yes);
    f.dialogs.acceptPlainBoxes(true);
    f.stepper->PeriodStep();
    EXPECT_EQ(f.dialogs.messageTexts(),
        (QStringList { QStringLiteral("Have you finished the Setup?"), QStringLiteral("Another user is editing TblVou \r\nTry later") }));
    EXPECT_EQ(f.hashes(), before);
    EXPECT_TRUE(f.session->header.closed);
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
    ::close(fds[0]);
}

TEST(PeriodStep, TheOpeningFinishesAMoveItsCopyLeftAndSaysSo)
{
    PeriodFixture f(true, QDate(2025, 2, 10));
    const pid_t mover = ::fork();
    if (mover == 0) {
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        const std::string program = KYO_PERIOD_MOVER;
        const std::string folder = f.project.toStdString();
        ::execl(program.c_str(), program.c_str(), "die-at", "balances", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(mover, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    f.app.projectName = QStringLiteral("Move");
    f.app.userLevel = 14;
    f.dialogs.acceptPlainBoxes(true);
    ASSERT_TRUE(f.session->OpenProject());
    EXPECT_EQ(f.dialogs.messageTexts(),
        QStringList { QStringLiteral("The interrupted opening of the period was completed: 2025-February") });
    EXPECT_FALSE(f.session->header.closed);
    EXPECT_EQ(f.session->period.firstDay, QDate(2025, 2, 1));
    // the opening moves the working date on towards today, inside the new period
    MoveState state = MoveState::read(f.project);
    EXPECT_GE(state.workingDate, store::dayNumber(QDate(2025, 2, 1)));
    EXPECT_LE(state.workingDate, store::dayNumber(QDate(2025, 2, 10)));
    state.workingDate = store::dayNumber(QDate(2025, 2, 1));
    EXPECT_EQ(standOf(state, true), Stand::After);
}

TEST(PeriodStep, ShiftBalancesCarriesThePeriodAmountForward)
{
    Folder f;
    const QString path = f.file(QStringLiteral("KyoAcc.dbf"));
    writeAccounts(path, { { "0", "S", "000000", "" }, { "0", "T", "100000", "" }, { "1", "T", "100000", "" } });
    std::vector<Row> rows = readTable(path);
    rows[1][store::AccountField::ACCPER] = 12.3456;
    rows[2][store::AccountField::ACCPER] = -7.5;
    rows[2][store::AccountField::ACCBAL] = 99.0;
    writeTable(path, store::accountLayout(), rows);
    periods::ShiftBalances(path);
    const std::vector<Row> after = readTable(path);
    ASSERT_EQ(after.size(), 3u);
    const double expected[] = { 0.0, 12.3456, -7.5 };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(after[i][store::AccountField::ACCBAL].toDouble(), expected[i]);
        EXPECT_DOUBLE_EQ(after[i][store::AccountField::ACCPER].toDouble(), 0.0);
        EXPECT_EQ(after[i][store::AccountField::ACCCOD], rows[i][store::AccountField::ACCCOD]);
    }
}

} // namespace

// Cancel at each step of the calculation that closes a period and of the
// one that opens the next (while the archive already grows): the project
// is byte for byte as before, and a stop after the calculation's last test
// for one comes too late: the step is made whole.
TEST(PeriodStep, CancelAtAnyStepLeavesTheProjectAsItWas)
{
    for (const bool closed : { false, true }) {
        SCOPED_TRACE(closed ? "opening" : "closing");
        int steps = 0;
        {
            PeriodFixture f(closed, QDate(2025, 2, 10));
            ASSERT_TRUE(f.open());
            f.dialogs.answer(Answer::Yes);
            f.stepper->PeriodStep();
            ASSERT_TRUE(f.dialogs.jobs().outcome().finished());
            EXPECT_EQ(f.dialogs.jobs().titles().last(), QStringLiteral("Calculating Balances"));
            steps = f.dialogs.jobs().steps();
            ASSERT_GE(steps, 4);
        }
        for (const int step : { 1, 2, 3, steps / 2, steps - 1, steps }) {
            SCOPED_TRACE(step);
            PeriodFixture f(closed, QDate(2025, 2, 10));
            ASSERT_TRUE(f.open());
            const QStringList before = test::folderSnapshot(f.project);
            f.dialogs.answer(Answer::Yes);
            f.dialogs.jobs().stopAtStep(step);
            f.stepper->PeriodStep();
            EXPECT_TRUE(f.dm->TblAcc.isOpen());
            // the calculation tests for a stop every twenty vouchers; one asked
            // for after its last test comes too late
            if (step <= steps / 2) {
                EXPECT_TRUE(f.dialogs.jobs().outcome().stopped());
            }
            if (f.dialogs.jobs().outcome().stopped()) {
                EXPECT_EQ(test::folderSnapshot(f.project), before);
                EXPECT_EQ(f.session->header.closed, closed);
                EXPECT_EQ(standOf(MoveState::read(f.project), closed), Stand::Before);
            } else {
                EXPECT_TRUE(f.dialogs.jobs().outcome().finished());
                EXPECT_EQ(f.session->header.closed, !closed);
                EXPECT_EQ(standOf(MoveState::read(f.project), closed), Stand::After);
            }
        }
    }
}

// The period step reads the currencies and runs the calculation through the
// services it was given: its jobs count and convert with the currency
// service, and a failure the balance service has not shown is shown here.
TEST(PeriodStep, JobsAndCalculationsGoThroughTheGivenServices)
{
    PeriodFixture f(false, QDate(2026, 3, 9));
    ASSERT_TRUE(f.open());
    f.dialogs.acceptPlainBoxes(true);
    test::FakeCurrencies currencies;
    currencies.list = QStringLiteral("EUR2USD2JPY0");
    currencies.rates = { { QStringLiteral("USD"), 0.9 }, { QStringLiteral("JPY"), 0.006 } };
    test::FakeBalances balances;
    balances.answer = [](const periods::BalanceJob&) {
        periods::BalanceResult r;
        r.outcome = periods::Cancelled;
        r.error = QStringLiteral("the disk is full");
        return r;
    };
    periods::PeriodStepper stepper({ f.app, *f.dm, *f.session, f.dialogs, currencies, balances });

    periods::BalanceJob job = stepper.jobFor(definition::ReportDefinition::fromStored(QStringLiteral("L0")));
    EXPECT_EQ(job.currencyCount, 3);
    ASSERT_TRUE(job.rate);
    EXPECT_EQ(job.rate(u"USD", QDate(2026, 1, 1)), 0.9);
    EXPECT_EQ(job.rate(u"EUR", QDate(2026, 1, 1)), 1.0);

    for (bool shown : { true, false }) {
        SCOPED_TRACE(shown);
        f.dialogs.clear();
        balances.shows = shown;
        const periods::BalanceResult result = stepper.run(job);
        EXPECT_EQ(result.outcome, periods::Cancelled);
        EXPECT_EQ(f.dialogs.messageTexts(),
            shown ? QStringList {} : QStringList { QStringLiteral("the disk is full") });
    }
    EXPECT_EQ(balances.jobs.size(), 2u);
}
