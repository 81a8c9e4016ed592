#pragma once

#include "definition/ReportDefinition.h"
#include "engine/Value.h"
#include "periods/BalanceCalculation.h"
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

// The spine of every report run: routes a definition to its family's
// builder, runs predefined batches, and offers the builders the services
// they share (period vouchers, the flat layout and its header, the row
// buffer, the page-number text, the accounts cursor).
class ReportRun {
public:
    using Builder = std::function<void(ReportRun& run)>;

    explicit ReportRun(RunContext context);
    ~ReportRun();

    // Family builders by letter; a family without one ends its run with
    // "not available yet".
    void setBuilder(QChar family, Builder builder) { builders_[family] = std::move(builder); }
    // The definition window on the definition string: true when it closed
    // with OK (Preview or Print), setting the output mode.
    std::function<bool(int& outputMode)> definitionDialog;
    // Where finished reports go. Must be set before a run.
    ReportOutput* output = nullptr;
    // The number of currencies of the project (CurCount).
    std::function<int()> currencyCount;
    // The project's currencies (CurList, CurRate), for builders that
    // convert amounts or format them by a currency's decimals.
    currency::Currencies* currencies = nullptr;
    // The balance calculation as the program shows it (its progress window,
    // an error in a box); unset, builders calculate without a window.
    std::function<periods::BalanceResult(periods::BalanceJob job)> runBalances;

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
    // Appends one record to the output table from the row buffer, emptying
    // every entry written.
    void AppendRow();
    std::vector<engine::Value> row = std::vector<engine::Value>(TFrmQ1V::kColumns);
    // The table AppendRow writes to (the flat layout's by default).
    engine::Table* outputTable = nullptr;
    // Binds the shared accounts cursor to the project's KyoAcc.dbf again.
    void ResetAccCursor();

    TFrmQ1V& flat() { return flat_; }
    const ReportDefinition& def() const { return ctx_.definition; }
    RunContext& context() { return ctx_; }

    const QString& printDateText() const { return printDate_; }
    int outputMode = 1;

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
    TFrmQ1V flat_;
    std::map<QChar, Builder> builders_;
    QString printDate_;
    int delivered_ = 0;
    QString failure_;
    bool stopped_ = false; // the user stopped a step of the run
    std::vector<QString> batchesOpen_; // batch letters being run, to stop a batch that leads back to itself
};

} // namespace kyo::reports
