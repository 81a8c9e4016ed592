#include "PeriodFixture.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "periods/BalanceRun.h"
#include "platform/JobWindow.h"
#include "platform/QtDialogs.h"
#include "support/GuiTestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QThread>
#include <thread>

using namespace kyo;
using namespace kyo::test;

namespace
{

// A main window to centre over, the windows' runner, and a project of 100
// vouchers on as many value dates, so each voucher asks for a rate of its own.
struct BalanceWindow {
    QWidget main;
    platform::ScriptedDialogs dialogs;
    platform::QtJobRunner runner { [this] { return &main; } };
    BalanceFixture f;

    BalanceWindow()
    {
        main.setGeometry(100, 80, 801, 601);
        main.show();
        f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" } });
        std::vector<Row> rows;
        for (int i = 1; i <= 100; ++i)
            rows.push_back(booking(i, QDate(2005, 3, 1), "USD", 1, 0, "100000", "000000", QDate(2005, 1, 1).addDays(i)));
        f.current(rows);
        f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURCt01-03-0531-03-05")));
    }
    QWidget* window() const { return runner.window(); }
    QString label(const char* name) const { return window()->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
};

// The runner's window as the balance calculation shows it: it appears after
// the short delay, centred over the window that started the job, with the
// three lines and Cancel; Cancel ends the job within twenty vouchers and the
// accounts stay as they were. The result comes back on the window thread.
TEST(TFrmBal, TheRunnersWindowShowsProgressCentredAndCancelsWithinTwentyVouchers)
{
    BalanceWindow w;
    // the worker stops at the 30th voucher's rate until Cancel is pressed
    std::atomic<int> asked { 0 };
    w.f.job.rate = [&asked](QStringView, QDate) {
        if (++asked == 2 * 30)
            while (!jobs::JobControl::current()->stopRequested())
                std::this_thread::yield();
        return 1.0;
    };
    QByteArray before;
    bool checked = false;
    whenModalShown([&](QWidget* modal) {
        ASSERT_EQ(modal, w.window());
        QTRY_COMPARE(w.label("LblRec"), QStringLiteral("Processing voucher 20 / 100"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Calculating Balances"));
        EXPECT_EQ(modal->objectName(), QStringLiteral("TFrmBal"));
        EXPECT_EQ(w.label("LblDat"), QStringLiteral("Date = 31/03/05"));
        EXPECT_EQ(w.label("LblCur"), QStringLiteral("Converting to EUR"));
        EXPECT_TRUE(modal->findChild<QLabel*>(QStringLiteral("LblCur"))->isVisible());
        EXPECT_EQ(modal->findChild<QProgressBar*>(QStringLiteral("PrgJob"))->value(), 200);
        const QRect main = w.main.frameGeometry();
        const QRect own = modal->frameGeometry();
        EXPECT_EQ(own.left(), main.left() + (main.width() - own.width()) / 2);
        EXPECT_EQ(own.top(), main.top() + (main.height() - own.height()) / 2);
        EXPECT_EQ(kyo::platform::helpContextOf(modal), kyo::app::help::kBalanceCalculation);
        // a click on the main window meanwhile goes nowhere
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
        saveScreenshot(modal, QStringLiteral("TFrmBal-progress"));
        before = fileHash(w.f.job.accountsPath);
        auto* cancel = modal->findChild<QPushButton*>(QStringLiteral("BtnEsc"));
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_FALSE(cancel->isEnabled());
        checked = true;
    });
    const periods::BalanceResult r = periods::runBalanceJob(w.runner, w.f.job);
    EXPECT_TRUE(checked);
    EXPECT_EQ(r.outcome, periods::Cancelled);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(w.window(), nullptr);
    EXPECT_EQ(fileHash(w.f.job.accountsPath), before);
}

TEST(TFrmBal, AQuickJobShowsNoWindowAndAnEngineErrorComesBackAsTheResult)
{
    BalanceWindow w;
    w.f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-03-0531-03-05"))); // mode A: no currency line
    const periods::BalanceResult done = periods::runBalanceJob(w.runner, w.f.job);
    EXPECT_EQ(done.outcome, periods::Completed);
    EXPECT_DOUBLE_EQ(w.f.periodAmounts()["0:100000"], -100.0);

    QFile::remove(w.f.folder.file(QStringLiteral("KyoVob.dbf")));
    const periods::BalanceResult r = periods::runBalanceJob(w.runner, w.f.job);
    EXPECT_EQ(r.outcome, periods::Cancelled);
    EXPECT_TRUE(r.error.contains(QLatin1String("KyoVob"))) << r.error.toStdString();
    EXPECT_TRUE(w.dialogs.messageTexts().isEmpty());
}

// A question a job asks from its worker (the account check's repair) is a
// box on the window thread above the job's window, which shows for it at
// once; the box takes the click and the job goes on with the answer.
TEST(JobWindow, AJobsQuestionIsABoxAboveItsWindow)
{
    QWidget main;
    main.setGeometry(100, 80, 801, 601);
    main.show();
    platform::QtDialogs boxes(&main);
    bool onWorker = false;
    platform::Answer answer = platform::Answer::Ok;
    QString under;
    whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        under = box->parentWidget() ? box->parentWidget()->objectName() : QString();
        saveScreenshot(box, QStringLiteral("JobWindow-question"));
        box->escapeButton()->click(); // Cancel
    });
    const jobs::Outcome outcome = boxes.jobRunner().run({ QStringLiteral("Check"), {}, 0, {}, false },
        [&](jobs::JobControl& control) {
            onWorker = QThread::currentThread() != qApp->thread();
            control.report(0.5, QStringLiteral("Checking SubLevels 0"));
            answer = boxes.ask(platform::MessageKind::Warning, QStringLiteral("Level too deep (B1)"), platform::Buttons::OkCancel);
        });
    EXPECT_TRUE(outcome.finished());
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(answer, platform::Answer::Cancel);
    EXPECT_EQ(under, QStringLiteral("FrmJob"));
}

// The closing question as the user sees it; No leaves the period open.
TEST(PeriodQuestions, TheClosingQuestionWarnsBeforeThePeriodsEnd)
{
    platform::QtDialogs boxes;
    PeriodFixture f(false, QDate(2025, 1, 20), 0, &boxes);
    ASSERT_TRUE(f.open());
    QString asked;
    whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        saveScreenshot(box, QStringLiteral("PeriodStep-closing-question"));
        // F1 on the question shows the page of closing a period
        EXPECT_EQ(kyo::platform::helpContextOf(box), kyo::app::help::kPeriodClose);
        box->escapeButton()->click(); // No
    });
    f.stepper->PeriodStep();
    EXPECT_EQ(asked, QStringLiteral("WARNING: The current period is not finished!\n\rDid you enter all vouchers?"));
    EXPECT_FALSE(f.session->header.closed);
}

} // namespace
