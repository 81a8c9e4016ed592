#pragma once

#include "periods/BalanceCalculation.h"

#include <QDialog>
#include <atomic>
#include <mutex>
#include <thread>

class QLabel;
class QPushButton;
class QTimer;

namespace kyo::platform
{
class Dialogs;
}

namespace kyo::periods
{

// "Calculating Balances": runs a balance calculation on a worker thread
// while it shows the date, the target currency and the voucher counter, and
// offers Cancel. The worker never waits for this window: it leaves its
// latest texts, which the window picks up twenty times a second.
class TFrmBal : public QDialog
{
    Q_OBJECT
public:
    TFrmBal(platform::Dialogs& dialogs, QWidget* mainWindow);
    ~TFrmBal() override;

    // Shows the window modally over the main window and runs the job;
    // the result's outcome is 9 when it ran to its end, 2 on Cancel or an
    // error, whose message is shown after the window closes.
    BalanceResult run(BalanceJob job);
    // The same without waiting (tests): the window opens and the worker
    // starts; finished() gives the result once the window has closed.
    void start(BalanceJob job);
    bool finished() const { return !isVisible() && !worker_.joinable(); }
    const BalanceResult& result() const { return result_; }
    // Cancel was pressed (the worker sees it within twenty vouchers).
    bool stopRequested() const { return stop_.load(); }

    void retranslate();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTexts();
    void workerEnded();

    platform::Dialogs& dialogs_;
    QWidget* mainWindow_;
    QLabel* LblDat;
    QLabel* LblCur;
    QLabel* LblRec;
    QPushButton* BtnEsc;
    QTimer* refresh_;

    BalanceJob job_;
    BalanceResult result_;
    BalanceResult workerResult_; // written by the worker, read after joining it
    std::thread worker_;
    std::atomic<bool> stop_ { false };
    bool started_ = false;

    // What the worker has last shown, taken by the window on its timer.
    struct Texts {
        QString date;
        QString currency;
        bool currencyShown = false;
        QString voucher;
        bool changed = false;
    };
    std::mutex textsMutex_;
    Texts texts_;
    int languageListener_ = 0;
};

} // namespace kyo::periods
