#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace kyo::jobs {

// Long work (a balance calculation, a backup, an import, a report's
// preparation) runs as a job: a function that is given a JobControl, tells
// it how far it has come and asks it, at the points where stopping leaves
// the state before, whether the user wants it to stop. Who runs the job
// decides where: the window's runner on a worker thread behind a progress
// window with Cancel, a command on its own thread with a line on the
// terminal, a test on its thread with a stop at a chosen step.

// How far a job has come: a fraction of the whole (0 to 1; negative while
// the job cannot tell) and a text in the user's language. The text may hold
// several lines; a progress window shows one below the other.
struct Progress {
    int step = 0; // how many reports came before, this one included
    double fraction = -1;
    QString text;
};

// Thrown by JobControl::checkStop at a point where the job may end: the
// state before (or the undo of a pending operation) holds there.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

// Thrown by a job with a message for the user (already translated).
class Failure : public std::exception {
public:
    explicit Failure(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return "job failed"; }

private:
    QString message_;
};

// What a running job speaks to; every member may be called from any thread.
class JobControl {
public:
    // Called on the job's thread at every report, after it is recorded; it
    // must not wait for anything. A runner shows the progress from here, a
    // test requests the stop at a chosen step.
    using Listener = std::function<void(const Progress&)>;

    explicit JobControl(Listener listener = {}) : listener_(std::move(listener)) {}
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    // One step of progress: the fraction and the text (an empty text keeps
    // the one before).
    void report(double fraction, const QString& text = {});
    // The fraction only, for work that counts without words.
    void advance(double fraction) { report(fraction); }
    // A callback of the kind the archive and the copies take: each call
    // reports the share done with text, and it returns false once a stop
    // was requested, which ends that work at its next safe point.
    std::function<bool(double done)> shareCallback(const QString& text)
    {
        return [this, text](double done) {
            report(done, text);
            return !stopRequested();
        };
    }

    // The user asked the job to stop (or a test did).
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // Throws Stopped when a stop was requested.
    void checkStop() const
    {
        if (stopRequested())
            throw Stopped();
    }
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    // The flag itself, for work that takes a plain flag to test.
    const std::atomic<bool>* stopFlag() const { return &stop_; }

    // The last report.
    Progress latest() const;

    // Runs fn on the thread that started the job and returns once it has
    // run: for the few steps that must touch what the windows share (a
    // session's header, a message). The runner of the windows hands it over
    // to the window thread; the others run it here.
    using Dispatcher = std::function<void(const std::function<void()>& fn)>;
    void setDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
    void onStartingThread(const std::function<void()>& fn) const
    {
        if (dispatcher_)
            dispatcher_(fn);
        else
            fn();
    }

    // The control of the job running on this thread, else nullptr. A job
    // that runs another (a report's balance calculation) runs it inside its
    // own: every runner runs work on the calling thread with this control
    // when there is one, so the progress and the stop stay one.
    static JobControl* current();

private:
    Listener listener_;
    Dispatcher dispatcher_;
    std::atomic<bool> stop_ { false };
    mutable std::mutex mutex_;
    Progress latest_;
};

using Work = std::function<void(JobControl&)>;

// fn on the thread that started the job running on this one (see
// JobControl::onStartingThread); without a job, here.
inline void onStartingThread(const std::function<void()>& fn)
{
    if (JobControl* control = JobControl::current())
        control->onStartingThread(fn);
    else
        fn();
}

// How a job ended.
struct Outcome {
    enum class Kind { Finished, Stopped, Failed };
    Kind kind = Kind::Finished;
    QString error; // for Failed: what the user is told
    bool finished() const { return kind == Kind::Finished; }
    bool stopped() const { return kind == Kind::Stopped; }
    bool failed() const { return kind == Kind::Failed; }
};

// Runs work on the calling thread: Stopped thrown by it is a stop, Failure
// and the errors of the table engine, the archive and the standard library
// are a failure with their message; work that returns has finished, even
// when a stop came too late to end it.
Outcome execute(JobControl& control, const Work& work);

// A thread that helps the work running on this one (the gathering of the
// balance calculation, its walkers, the archive growing while a period
// opens): it runs fn with the job of the starting thread as its own
// (JobControl::current()), so a stop and the progress stay that job's, and
// keeps what fn throws for finish() to throw again. start() returns false
// when no thread can be had: the caller then does the work itself.
class Helper {
public:
    Helper();
    ~Helper();
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    Helper(Helper&& other) noexcept;
    Helper& operator=(Helper&&) = delete;

    bool start(std::function<void()> fn);
    bool started() const { return started_; }
    // Waits for fn to end.
    void wait();
    // Waits, then throws again what fn threw.
    void finish();

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
    bool started_ = false;
};

// What the progress window of a job shows and is called.
struct JobRequest {
    QString title; // the window's caption, translated
    QString name; // the window's objectName ("FrmJob" when empty)
    int helpContext = 0;
    // When not empty, the progress text's lines go to labels of these
    // objectNames, one each; an empty line hides its label. Else one label.
    QStringList lineNames;
    // The window opens at once instead of after the short delay that keeps
    // a quick job from flashing one.
    bool showAtOnce = false;
};

// Runs jobs. A runner runs one job at a time and returns when it has ended.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    virtual Outcome run(const JobRequest& request, const Work& work) = 0;
};

// The runner of a job without any window: on the calling thread, each
// report handed to listener (when set).
class DirectRunner : public JobRunner {
public:
    explicit DirectRunner(JobControl::Listener listener = {}) : listener_(std::move(listener)) {}
    Outcome run(const JobRequest& request, const Work& work) override;

private:
    JobControl::Listener listener_;
};

// The runner of the window-less commands: on the calling thread, the
// progress as one line on the terminal (when the error stream is one),
// rewritten in place and blanked at the end.
class TerminalRunner : public JobRunner {
public:
    Outcome run(const JobRequest& request, const Work& work) override;
};

// The result of a job that computes a value: the value when it finished.
template <class T>
struct Result {
    Outcome outcome;
    std::optional<T> value;
    bool finished() const { return outcome.finished() && value.has_value(); }
};

// Runs f(control) through runner and keeps what it returns.
template <class F>
auto run(JobRunner& runner, const JobRequest& request, F&& f)
{
    using T = std::invoke_result_t<F&, JobControl&>;
    if constexpr (std::is_void_v<T>) {
        return runner.run(request, [&f](JobControl& control) { f(control); });
    } else {
        Result<T> result;
        result.outcome = runner.run(request, [&f, &result](JobControl& control) { result.value.emplace(f(control)); });
        if (!result.outcome.finished())
            result.value.reset();
        return result;
    }
}

} // namespace kyo::jobs
