#pragma once

#include "core/HelpContexts.h"
#include "charts/ChartFigures.h"
#include "charts/ChartOutput.h"

#include <QDate>
#include <QString>
#include <functional>

namespace kyo::app
{
struct AppState;
}
namespace kyo::store
{
class TDM1;
class ProjectSession;
} // namespace kyo::store

namespace kyo::charts
{

// What the Charts window shows and the user sets: the kind and a summary
// report's selection.
struct ChartView {
    ChartKind kind = ChartKind::Budget;
    int series = 0;
    bool income = true;
    bool expense = true;
    int level = 9;
    QString currency;
    QChar mode = QLatin1Char('C'); // C convert, S select
    int dateKind = 0; // 0 current period, 1 on voucher date, 2 on value date
    QDate from;
    QDate until;
    QString accounts; // balances: account codes; rates: currency codes; comma separated
    bool stacked = false;
    // the accounts of a budget chart, as the summary reports take them: an
    // account filter, or a tag list ("@TAG" and eight characters an account)
    // taken from a predefined report
    QString filter;
    bool tagged() const { return filter.startsWith(QLatin1String("@T")); }
    int taggedCount() const { return tagged() ? int((filter.size() - 4 + 7) / 8) : 0; } // the last code may lack its padding
    QString error; // why the chart cannot be drawn; empty when it can
};

// The chart's settings in the user's settings file (section Kyo): the kind,
// the selection as a report definition, the codes and the stacking.
struct ChartSettings {
    QString kind; // sChrKnd
    QString definition; // sChrDef
    QString codes; // sChrAcc
    bool stacked = false; // sChrStk
};
ChartSettings readChartSettings(const QString& settingsFile);
bool writeChartSettings(const QString& settingsFile, const ChartSettings& settings, QString* error = nullptr);

// The Charts window's rules, without widgets: the view filled from the
// settings and the open project, checked on every change, turned into a
// request, computed and laid out.
class ChartSelection
{
public:
    struct Context {
        app::AppState& app;
        store::TDM1& dm;
        store::ProjectSession& session;
        currency::Currencies& currencies;
        // the calculation (the program's shows its progress window)
        periods::BalanceService& balances;
    };
    explicit ChartSelection(const Context& context);

    static constexpr int kHelpTopic = app::help::kCharts;

    ChartView view;
    // Reads the settings and the project's period and currencies.
    void activate();
    // Sets view.error; true when the chart can be drawn.
    bool check();
    ChartRequest request() const;
    // The definition the view stands for.
    definition::ReportDefinition definition() const;
    // Keeps the view in the user's settings.
    bool save(QString* error = nullptr) const;
    // The figures, calculated through the balance service.
    ChartOutcome compute() const;
    ChartHeader header(const ChartFigures& figures) const;
    QStringList currencyCodes() const;
    // The user's short date format with the year in full, for the date fields.
    QString dateFormat() const;
    // The predefined summary reports (families S, A, L, O): letter and description.
    std::vector<std::pair<QChar, QString>> predefined() const;
    // Takes the selection of the predefined report under the letter; false
    // when there is none.
    bool takePredefined(QChar letter);
    QStringList seriesNames() const; // "0 name" ... for the series that hold accounts

private:
    void applyDefinition(const definition::ReportDefinition& definition);
    Context c_;
};

} // namespace kyo::charts
