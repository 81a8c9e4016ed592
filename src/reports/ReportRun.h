#pragma once

#include "definition/ReportDefinition.h"
#include "engine/Value.h"
#include "periods/BalanceService.h"
#include "reports/TFrmQ1V.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kyo::app {
struct AppState;
}
namespace kyo::currency {
class Currencies;
}
namespace kyo::engine {
class EngineError;
}
namespace kyo::platform {
class Dialogs;
}
namespace kyo::store {
class ProjectSession;
class TDM1;
} // namespace kyo::store
namespace kyo::reportengine {
class PreparedReport;
}


namespace kyo::reports {

using definition::ReportDefinition;

// Where a prepared report goes at the end of a run: the preview window or
// the printer in the program, a file in a window-less run.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // outputMode 1 preview, 2 print. Returns false when the output failed;
    // the output has told the user why.
    virtual bool deliver(reportengine::Report& report, reportengine::PreparedReport& prepared, const QString& caption,
        int outputMode) = 0;
    // The help page of the report being delivered (F1 in the preview), 0 for
    // the page of whatever window is behind it.
    int helpTopic = 0;
};

// The help page of a report family's definition and preview ("VBSALOECQP"),
// 0 for any other letter.
int reportHelpTopic(QChar family);

// Prepares a report's pages (make: reportengine::Prepare or a layout's own)
// as a job behind the progress window; nullopt when the user stopped it. An
// error of the table engine is thrown again on the calling thread.
std::optional<reportengine::PreparedReport> prepareReport(platform::Dialogs& dialogs, const QString& title,
    int helpTopic, const std::function<reportengine::PreparedReport()>& make);

// What a run reads and asks.
struct RunContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    ReportDefinition& definition; // the process-wide report definition
};

// The definition window as a run asks it: shown on the run's definition,
// true when it closed with OK (Preview or Print), setting the output mode.
// The program shows TFrmRpt; a window-less run checks the definition instead.
class DefinitionWindow {
public:
    virtual ~DefinitionWindow() = default;
    virtual bool confirm(int& outputMode) = 0;
};

class ReportRun;
using ReportBuilder = std::function<void(ReportRun& run)>;
// The builders of the report families by letter; a family without one ends
// its run with "not available yet".
using ReportBuilders = std::map<QChar, ReportBuilder>;

// The services a run is given: where finished reports go, the definition
// window, the balance calculation (the program's shows its progress window)
// and the project's currencies (CurList, CurRate, CurCount) for builders that
// convert amounts or format them by a currency's decimals; without
// currencies nothing is converted and the project counts as having one.
struct RunServices {
    ReportOutput& output;
    DefinitionWindow& definitionWindow;
    periods::BalanceService& balances;
    currency::Currencies* currencies = nullptr;
};

// One record of an output table being filled: a builder sets the fields it
// has (field i from entry i), then the record is appended and every entry
// emptied.
class RowBuffer {
public:
    engine::Value& operator[](std::size_t field) { return values_[field]; }
    std::size_t size() const { return values_.size(); }
    // Appends one record to the table from the buffer, emptying every entry
    // written.
    void appendTo(engine::Table& table);

private:
    std::vector<engine::Value> values_ = std::vector<engine::Value>(TFrmQ1V::kColumns);
};

// The spine of every report run: routes a definition to its family's
// builder, runs predefined batches, and offers the builders the services
// they share (period vouchers, the flat layout and its header, the row
// buffer, the page-number text, the accounts cursor, the balance
// calculation, the currencies).
class ReportRun {
public:
    using Builder = ReportBuilder;

    ReportRun(RunContext context, RunServices services, ReportBuilders builders);
    ~ReportRun();

    // StartReport: the definition window, then RunReport on OK.
    void StartReport();
    // RunReport: the print-date text, then the family's builder (P: the
    // batch). An error of the table engine is shown and ends the run; the
    // accounts cursor is bound to the project's accounts again on every
    // way out.
    void RunReport();
    // The batch of family P over the letters from position 33 on.
    void RunPredefined();

    // The title of a family letter ("--" for any other), translated.
    static QString ReportTitle(QChar family);
    QString ReportTitle() const { return ReportTitle(def().family); }
    // "over period " + the current period's name, or From " to " Until in
    // the user's short date format; " Val" for value dates.
    QString PeriodText() const;
    // The definition's currency as a report's header names it.
    QString CurrencyText() const;
    // What an export of the report says above its table: project, period,
    // currency, print date.
    void fillExportInfo(reportengine::Report& report) const;
    // The page-number expression for a report of n pages.
    static QString PageCountExpr(int pages);

    // Fills Nix1.dbf (an empty copy of the voucher template the caller has
    // made) with the period's archived, then current vouchers; condition,
    // when longer than one character, begins with " AND ".
    void FillPeriodVouchers(const QString& condition);
    // The flat layout's page header.
    void SetFlatHeader(const QString& reportName, const QString& filterText);
    // Prepares the flat layout once, gives XprPag the page count, and hands
    // it to the output; closes the layout's table and resets the accounts
    // cursor.
    void ShowFlatReport();
    // prepareReport under the report's title: nullopt when the user
    // stopped it, and nothing is delivered then.
    std::optional<reportengine::PreparedReport> prepare(const std::function<reportengine::PreparedReport()>& make);
    // Hands a prepared report of any layout to the output in the run's
    // output mode, counting it; false (and the run's failure) when the
    // output refused it.
    bool Deliver(reportengine::Report& report, reportengine::PreparedReport& prepared, const QString& caption);
    // The row buffer the builders fill, and AppendRow: one record of the
    // flat layout's table from it, emptying every entry written.
    RowBuffer& row() { return row_; }
    void AppendRow();
    // The balance calculation through the run's service. A failure the
    // service has not shown itself ends the run as an engine error (thrown);
    // a cancelled one comes back with its outcome.
    periods::BalanceResult calculateBalances(periods::BalanceJob job);
    // The project's currencies; nullptr when the run was given none.
    currency::Currencies* currencies() const { return services_.currencies; }
    // CurCount: 1 without currencies.
    int currencyCount() const;
    // Binds the shared accounts cursor to the project's KyoAcc.dbf again.
    void ResetAccCursor();

    TFrmQ1V& flat() { return flat_; }
    const ReportDefinition& def() const { return ctx_.definition; }
    RunContext& context() { return ctx_; }

    const QString& printDateText() const { return printDate_; }
    // 1 preview, 2 print: what the definition window chose last.
    int outputMode() const { return outputMode_; }
    void setOutputMode(int mode) { outputMode_ = mode; }

    // For window-less runs: how many reports reached the output, and the
    // first failure (an engine error, an unavailable family, a refused
    // output); empty when none.
    int delivered() const { return delivered_; }
    const QString& failure() const { return failure_; }

private:
    void fail(const QString& message);
    void fail(const engine::EngineError& error);
    void runBatch(std::vector<QString>& open);

    RunContext ctx_;
    RunServices services_;
    ReportBuilders builders_;
    TFrmQ1V flat_;
    RowBuffer row_;
    int outputMode_ = 1;
    QString printDate_;
    int delivered_ = 0;
    QString failure_;
    bool stopped_ = false; // the user stopped a step of the run
    std::vector<QString> batchesOpen_; // batch letters being run, to stop a batch that leads back to itself
};

} // namespace kyo::reports
