#pragma once

#include "definition/ReportDefinition.h"
#include "periods/BalanceCalculation.h"
#include "periods/BalanceRun.h"

namespace kyo::periods
{

// The balance calculation as a subsystem asks for it: the program runs it
// behind its progress window (the periods subsystem), a window-less command
// or a test on the calling thread. The reports, the charts, the new project
// and the period step take one at construction.
class BalanceService
{
public:
    virtual ~BalanceService() = default;

    // Runs the calculation and gives back its result.
    virtual BalanceResult runBalances(BalanceJob job) = 0;
    // True when a failure has been told to the user already (the progress
    // window shows it in a box); otherwise the caller reports
    // BalanceResult::error as it reports its own failures.
    virtual bool showsErrors() const = 0;
};

// Calculation jobs over the open project for a definition: its folders,
// series counts and rates (the period step makes them).
class BalanceJobs
{
public:
    virtual ~BalanceJobs() = default;
    virtual BalanceJob jobFor(const definition::ReportDefinition& definition) const = 0;
};

// The calculation on the calling thread, unseen: what the window-less
// commands and the tests give. Inside a running job it is part of that job
// (its progress and its stop, see core/Job.h).
class DirectBalances final : public BalanceService
{
public:
    BalanceResult runBalances(BalanceJob job) override
    {
        if (jobs::JobControl* control = jobs::JobControl::current())
            return calculateBalances(*control, std::move(job));
        return calculateBalances(job);
    }
    bool showsErrors() const override { return false; }
};

} // namespace kyo::periods
