#pragma once

// Stand-ins for the small services the subsystems take at construction, for
// tests that build a subsystem without the rest of the program.

#include "core/CurrencyService.h"
#include "periods/BalanceService.h"

#include <functional>
#include <map>
#include <vector>

namespace kyo::test
{

// The balance calculation: unseen on the calling thread unless a test
// answers in its place; remembers every job it was given. showsErrors says
// whether a failure counts as told to the user already (the program's
// progress window does).
struct FakeBalances : periods::BalanceService {
    std::function<periods::BalanceResult(const periods::BalanceJob&)> answer;
    bool shows = false;
    std::vector<periods::BalanceJob> jobs;

    periods::BalanceResult runBalances(periods::BalanceJob job) override
    {
        jobs.push_back(job);
        return answer ? answer(job) : periods::calculateBalances(job);
    }
    bool showsErrors() const override { return shows; }
};

// A fixed set of currencies: the packed list, the selected one, the starting
// date and a rate per code (1 for any other); counts the questions asked.
struct FakeCurrencies : app::CurrencyService {
    QString list; // "EUR2USD2"
    QString selected;
    QDate start;
    std::map<QString, double> rates;
    mutable int asked = 0;

    int CurCount() const override
    {
        ++asked;
        return int(list.size() / 4);
    }
    double CurRate(QStringView code, QDate) override
    {
        ++asked;
        const auto it = rates.find(code.toString());
        return it == rates.end() ? 1.0 : it->second;
    }
    QString packed() const override
    {
        ++asked;
        return list;
    }
    QString selectedCurrency() const override
    {
        ++asked;
        return selected;
    }
    QDate startDate() const override
    {
        ++asked;
        return start;
    }
};

} // namespace kyo::test
