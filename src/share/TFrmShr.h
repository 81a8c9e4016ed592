#pragma once

#include "share/ShareCheck.h"

#include <QDialog>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kyo::share {

// The share check of one folder, offered by the project list window: Check
// runs the prober (both roles on this machine when no holder is at work),
// Hold runs the holder for a check from another machine. The check runs on
// a thread of its own; its lines appear as they come. Thin: the check is
// runProber and runHolder.
class TFrmShr : public QDialog {
    Q_OBJECT
public:
    TFrmShr(const QString& folder, QWidget* parent = nullptr);
    ~TFrmShr() override;

    // The program that runs the holder when this machine runs both roles:
    // this program unless a test puts another.
    static void setHolderProgram(const QString& program);

    void retranslate();
    bool running() const { return worker_.joinable() && !finished_; }

public slots:
    // Escape and Close stop a running check first; the window stays until it has.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start(bool hold);
    void said(const Text& line);
    void ended(const std::optional<ShareReport>& report, const Text& last);
    void stop();
    // The log of the run or its report, in the language of the moment.
    void showText();

    QString folder_;
    int languageListener_ = 0;
    QLabel* LblFol;
    QPlainTextEdit* MemRep;
    QPushButton* BtnChk;
    QPushButton* BtnHol;
    QPushButton* BtnCls;
    std::vector<Text> log_;
    std::optional<ShareReport> report_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool finished_ = true;
};

} // namespace kyo::share
