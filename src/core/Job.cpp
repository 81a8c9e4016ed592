#include "core/Job.h"

#include "cli/CommandLine.h"
#include "core/EngineMessages.h"
#include "core/Translation.h"
#include "engine/EngineError.h"

#include <new>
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
