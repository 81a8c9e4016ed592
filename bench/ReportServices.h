#pragma once

// What a benchmark's report run is given besides the project: the balance
// calculation on the calling thread and a definition window that takes the
// definition as it stands (the benchmarks run RunReport directly).

#include "periods/BalanceService.h"
#include "reports/ReportRun.h"

namespace kyo::bench {

struct AsItStands : reports::DefinitionWindow {
    bool confirm(int& outputMode) override
    {
        outputMode = 1;
        return true;
    }
};

struct ReportServices {
    AsItStands definitionWindow;
    periods::DirectBalances balances;
    reports::RunServices to(reports::ReportOutput& output, currency::Currencies* currencies = nullptr)
    {
        return { output, definitionWindow, balances, currencies };
    }
};

} // namespace kyo::bench
