#pragma once

#include "periods/BalanceService.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace kyo::currency
{
class Currencies;
}
namespace kyo::store
{
struct ProjectHeader;
}

namespace kyo::charts
{

enum class ChartKind { Budget, Balances, Rates };

// The name a kind has on the command line and in the settings: budget,
// balances, rates; and back (false for a name that is none).
QString kindName(ChartKind kind);
bool kindOfName(const QString& name, ChartKind& kind);

// What a chart shows. The selection is a summary report's definition: the
// vertical series, the income and expense types, the vertical level, the
// currency and its mode, the period, the option (skip empty lines) and the
// account selection of the vertical text (a tag list or an account filter).
struct ChartRequest {
    ChartKind kind = ChartKind::Budget;
    definition::ReportDefinition definition;
    // Balances: the accounts of the definition's series drawn as lines (at
    // most kMaxLines); with stacked, the children of the first one as one
    // stacked area. Rates: the currencies (none: every currency).
    QStringList codes;
    bool stacked = false;
    // Both valid: the period, exactly (the definition holds two-digit years).
    QDate from;
    QDate until;
};

inline constexpr int kMaxLines = 10;

// One bar pair of the budget chart: an account at the chosen level.
struct BudgetBar {
    QString code;
    QString description;
    double actual = 0; // the period's income or expense, as a positive figure when it is one
    double budget = 0;
    // the share of the budget used, in percent; -1 without a budget
    double share() const { return budget > 0 ? actual * 100.0 / budget : -1; }
    bool over() const { return budget > 0 && actual > budget; }
};

// One line of the balances chart: the balance at each month's end.
struct BalanceLine {
    QString code;
    QString description;
    std::vector<double> values; // one per month end
};

// A step of a currency's rate: it holds from its date until the next step.
struct RateStep {
    QDate date;
    double rate = 0;
};

struct RateLine {
    QString code;
    std::vector<RateStep> steps; // the first at the period's first day
};

// Everything a chart draws and exports.
struct ChartFigures {
    ChartKind kind = ChartKind::Budget;
    QString currency; // the chart's currency (empty for rates)
    QDate from;
    QDate until;
    int series = 0;
    int level = 9;
    // Budget: income and expense apart.
    std::vector<BudgetBar> income;
    std::vector<BudgetBar> expense;
    // Balances.
    std::vector<QDate> monthEnds;
    std::vector<BalanceLine> lines;
    bool stacked = false;
    QString parent; // stacked: the parent's code and description
    QString parentDescription;
    // Rates.
    std::vector<RateLine> rates;
};

// What the figures are read from: the open project (or the one the
// window-less command opened).
struct ChartSource {
    QString projectFolder; // ends with '/'
    QString programFolder;
    std::array<int, 5> seriesCount {};
    const store::ProjectHeader* header = nullptr;
    currency::Currencies* currencies = nullptr;
    QDate today;
    QString dateFormat = QStringLiteral("dd/MM/yy");
    // The calculation (the program's with its progress window); none:
    // calculated here.
    periods::BalanceService* balances = nullptr;
};

// The figures of a chart. An empty error and no figures when the user
// cancelled the calculation; a one-line error when the request cannot be
// met (an unknown account, no currency, an engine error). Only scratch
// tables of the project folder are written.
struct ChartOutcome {
    bool completed = false;
    QString error;
    ChartFigures figures;
};
ChartOutcome computeChart(const ChartSource& source, const ChartRequest& request);

// The last day of each month from the month of from to that of until;
// the last one is until itself.
std::vector<QDate> monthEnds(const QDate& from, const QDate& until);

} // namespace kyo::charts
