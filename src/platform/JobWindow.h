#pragma once

#include "core/Job.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kyo::platform
{

// The one progress window of long work: the job's caption, its progress
// text (one label, or one label for each line the job names), a bar while
// the job can tell its share, and Cancel. Cancel, Escape and the close box
// ask the job to stop; the window stays until the job has ended, at a point
// where the state before holds.
class JobWindow : public QDialog
{
    Q_OBJECT
public:
    JobWindow(const jobs::JobRequest& request, QWidget* parent);

    void showProgress(const jobs::Progress& progress);
    // The user asked for the stop (the button is disabled then).
    bool cancelled() const { return cancelled_; }
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* over_;
    std::vector<QLabel*> lines_;
    QProgressBar* PrgJob;
    QPushButton* BtnEsc;
    bool cancelled_ = false;
    std::function<void()> onCancel_;
    friend class QtJobRunner;
};

// The runner of the windows: the job runs on a worker thread while the
// window thread goes on painting; the progress window appears over the
// window that started the job after a short delay (a quick job shows none)
// and is modal: no window takes a click or a key before the job has ended,
// so nothing else can start on the project meanwhile. run() returns on the
// window thread once the job has ended, with its outcome.
class QtJobRunner : public jobs::JobRunner
{
public:
    // parent gives the window the job belongs to when it starts.
    explicit QtJobRunner(std::function<QWidget*()> parent);

    jobs::Outcome run(const jobs::JobRequest& request, const jobs::Work& work) override;

    // Milliseconds before the window appears (KYO_JOB_WINDOW_DELAY, else 400).
    static int delayMs();
    // The window of the job running now (tests), else nullptr.
    JobWindow* window() const { return window_; }

private:
    std::function<QWidget*()> parent_;
    QPointer<JobWindow> window_;
};

} // namespace kyo::platform
