#include "core/Job.h"

#include "cli/CommandLine.h"
#include "core/EngineMessages.h"
#include "core/Translation.h"
#include "engine/EngineError.h"

#include <new>
#include <system_error>
#include <thread>
#include <stdexcept>

namespace kyo::jobs {

void JobControl::report(double fraction, const QString& text)
{
    Progress now;
    {
        const std::lock_guard lock(mutex_);
        ++latest_.step;
        latest_.fraction = fraction;
        if (!text.isEmpty())
            latest_.text = text;
        now = latest_;
    }
    if (listener_)
        listener_(now);
}

Progress JobControl::latest() const
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

namespace {

thread_local JobControl* running = nullptr;

// The job of this thread while work runs.
class Running {
public:
    explicit Running(JobControl& control) : before_(running) { running = &control; }
    ~Running() { running = before_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    JobControl* before_;
};

} // namespace

JobControl* JobControl::current() { return running; }

Outcome execute(JobControl& control, const Work& work)
{
    using Kind = Outcome::Kind;
    const Running scope(control);
    try {
        work(control);
        return {Kind::Finished, {}};
    } catch (const Stopped&) {
        return {Kind::Stopped, {}};
    } catch (const Failure& e) {
        return {Kind::Failed, e.message()};
    } catch (const engine::EngineError& e) {
        return {Kind::Failed, platform::userMessage(e).text};
    } catch (const std::bad_alloc&) {
        return {Kind::Failed, kyo::tr(N_("Not enough memory"))};
    } catch (const std::exception& e) {
        // the archive's errors and whatever else carries its own text
        return {Kind::Failed, QString::fromUtf8(e.what())};
    }
}

struct Helper::Thread {
    std::thread thread;
    std::exception_ptr error;
};

Helper::Helper() = default;

Helper::~Helper() { wait(); }

Helper::Helper(Helper&& other) noexcept : thread_(std::move(other.thread_)), started_(other.started_)
{
    other.started_ = false;
}

bool Helper::start(std::function<void()> fn)
{
    wait();
    auto t = std::make_unique<Thread>();
    Thread* state = t.get();
    JobControl* job = JobControl::current();
    try {
        t->thread = std::thread([state, job, fn = std::move(fn)] {
            running = job; // the thread's own, new with it
            try {
                fn();
            } catch (...) {
                state->error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    thread_ = std::move(t);
    started_ = true;
    return true;
}

void Helper::wait()
{
    if (thread_ && thread_->thread.joinable())
        thread_->thread.join();
}

void Helper::finish()
{
    wait();
    if (thread_ && thread_->error) {
        std::exception_ptr error = thread_->error;
        thread_->error = nullptr;
        std::rethrow_exception(error);
    }
}

Outcome DirectRunner::run(const JobRequest&, const Work& work)
{
    if (JobControl* outer = JobControl::current())
        return execute(*outer, work);
    JobControl control(listener_);
    return execute(control, work);
}

Outcome TerminalRunner::run(const JobRequest& request, const Work& work)
{
    if (JobControl* outer = JobControl::current())
        return execute(*outer, work);
    cli::TerminalProgress terminal;
    JobControl control([&terminal, &request](const Progress& p) {
        // the last line of the text, after the job's name when it has no words yet
        QString text = p.text.section(QLatin1Char('\n'), -1).trimmed();
        if (text.isEmpty())
            text = request.title;
        if (p.fraction >= 0)
            terminal.show(text, static_cast<long long>(p.fraction * 1000), 1000);
        else
            terminal.show(text);
    });
    const Outcome outcome = execute(control, work);
    terminal.finish();
    return outcome;
}

} // namespace kyo::jobs
