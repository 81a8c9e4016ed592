#pragma once

#include <vector>

namespace kyo::sample
{

// The chart of accounts, lists and currencies the sample projects are made
// of. Texts are UTF-8 and fit their fields.

struct ChartEntry {
    char series;
    char type; // I, T, E
    const char* code;
    const char* parent; // "" for a top account
    const char* name;
    const char* currency;
    double budget; // 0: none
    char quickKey; // 0: none
};

struct ListEntry {
    const char* code;
    const char* text;
};

struct CurrencyEntry {
    const char* code;
    int decimals;
    double rate; // value of one unit in the reference currency at the start
    double volatility; // relative change per month, at most
};

struct SeriesEntry {
    const char* matchCode;
    const char* name;
};

const std::vector<ChartEntry>& sampleAccounts();
const std::vector<ListEntry>& samplePayers();
const std::vector<ListEntry>& sampleDescriptions();
// The reference currency first.
const std::vector<CurrencyEntry>& sampleCurrencies();
const std::vector<SeriesEntry>& sampleSeries();

} // namespace kyo::sample
