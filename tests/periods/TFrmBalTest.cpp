#include "PeriodFixture.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "periods/TFrmBal.h"
#include "platform/QtDialogs.h"
#include "support/GuiTestSupport.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <thread>

using namespace kyo;
using namespace kyo::test;

namespace
{

// A main window to centre over, and a project of 100 vouchers on as many
// value dates, so each voucher asks for a rate of its own.
struct BalanceWindow {
    QWidget main;
    platform::ScriptedDialogs dialogs;
    BalanceFixture f;
    std::unique_ptr<periods::TFrmBal> window;

    BalanceWindow()
    {
        main.setGeometry(100, 80, 801, 601);
        main.show();
        window = std::make_unique<periods::TFrmBal>(dialogs, &main);
        f.accounts({ { "0", "S", "000000", "" }, { "0", "T", "100000", "" } });
        std::vector<Row> rows;
        for (int i = 1; i <= 100; ++i)
            rows.push_back(booking(i, QDate(2005, 3, 1), "USD", 1, 0, "100000", "000000", QDate(2005, 1, 1).addDays(i)));
        f.current(rows);
        f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURCt01-03-0531-03-05")));
    }
    QString label(const char* name) const { return window->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
};

TEST(TFrmBal, ShowsProgressCentredAndCancelsWithinTwentyVouchers)
{
    BalanceWindow w;
    // the worker stops at the 30th voucher's rate until the window is cancelled
    std::atomic<int> asked { 0 };
    periods::TFrmBal* window = w.window.get();
    w.f.job.rate = [&asked, window](QStringView, QDate) {
        if (++asked == 2 * 30)
            while (!window->stopRequested())
                std::this_thread::yield();
        return 1.0;
    };
    w.window->start(w.f.job);
    QTRY_COMPARE(w.label("LblRec"), QStringLiteral("Processing voucher 20 / 100"));
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("Calculating Balances"));
    EXPECT_EQ(w.label("LblDat"), QStringLiteral("Date = 31/03/05"));
    EXPECT_EQ(w.label("LblCur"), QStringLiteral("Converting to EUR"));
    EXPECT_TRUE(w.window->findChild<QLabel*>(QStringLiteral("LblCur"))->isVisible());
    const QRect main = w.main.frameGeometry();
    const QRect own = w.window->frameGeometry();
    EXPECT_EQ(own.left(), main.left() + (main.width() - own.width()) / 2);
    EXPECT_EQ(own.top(), main.top() + (main.height() - own.height()) / 2);
    saveScreenshot(w.window.get(), QStringLiteral("TFrmBal-progress"));
    EXPECT_EQ(kyo::platform::helpContextOf(w.window.get()), kyo::app::help::kBalanceCalculation);

    const QByteArray before = fileHash(w.f.job.accountsPath);
    QTest::mouseClick(w.window->findChild<QPushButton*>(QStringLiteral("BtnEsc")), Qt::LeftButton);
    QTRY_VERIFY(w.window->finished());
    EXPECT_EQ(w.window->result().outcome, periods::Cancelled);
    EXPECT_EQ(w.window->QDialog::result(), periods::Cancelled);
    EXPECT_EQ(fileHash(w.f.job.accountsPath), before);
}

TEST(TFrmBal, ClosesWithNineWhenDoneAndReportsAnEngineErrorAfterClosing)
{
    BalanceWindow w;
    w.f.job.select(definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURAt01-03-0531-03-05"))); // mode A: no currency line
    w.window->start(w.f.job);
    QTRY_VERIFY(w.window->finished());
    EXPECT_EQ(w.window->result().outcome, periods::Completed);
    EXPECT_EQ(w.window->QDialog::result(), periods::Completed);
    EXPECT_FALSE(w.window->findChild<QLabel*>(QStringLiteral("LblCur"))->isVisibleTo(w.window.get()));
    EXPECT_DOUBLE_EQ(w.f.periodAmounts()["0:100000"], -100.0);

    QFile::remove(w.f.folder.file(QStringLiteral("KyoVob.dbf")));
    w.dialogs.acceptPlainBoxes(true);
    const periods::BalanceResult r = w.window->run(w.f.job);
    EXPECT_EQ(r.outcome, periods::Cancelled);
    ASSERT_EQ(w.dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(w.dialogs.messageTexts().front().contains(QLatin1String("KyoVob"))) << w.dialogs.messageTexts().front().toStdString();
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
