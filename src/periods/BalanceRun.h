#pragma once

#include "core/Job.h"
#include "periods/BalanceCalculation.h"

namespace kyo::periods
{

// The progress window of a balance calculation: "Calculating Balances" with
// the date (LblDat), the target currency (LblCur, only in mode C) and the
// voucher counter (LblRec).
jobs::JobRequest balanceRequest();

// calculateBalances inside a running job: its display steps become the
// job's progress (the three lines of the window, the share of the vouchers
// walked) and the job's stop request is its stop.
BalanceResult calculateBalances(jobs::JobControl& control, BalanceJob job);

// A balance calculation as a job of its own through runner: outcome 9 when
// it ran to its end, 2 on a stop or an error (whose message is in error).
BalanceResult runBalanceJob(jobs::JobRunner& runner, const BalanceJob& job);

} // namespace kyo::periods
