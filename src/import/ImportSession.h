#pragma once

#include "core/Job.h"
#include "core/PrintQueue.h"
#include "import/ImportRun.h"
#include "import/ImportSettings.h"
#include "import/SourceCheck.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kyo::app
{
struct AppState;
}
namespace kyo::currency
{
class Currencies;
}
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
class ProjectSession;
class TDM1;
} // namespace kyo::store

namespace kyo::import
{

enum class ImportMode { History, Setup, Automatic };
enum class PrintChoice { Now, Later, Never };

// What the import window reads of the program.
struct ImportContext {
    app::AppState& app;
    store::TDM1& dm;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Dialogs& dialogs;
    // The voucher print queue (PrintQueue from the entry of a given number).
    app::PrintQueue& printQueue;
};

// The keys of the automatic grid.
enum class TagKey { Space, ShiftSpace, F5, F6 };

// The state and the rules of the import window (TFrmImp), without widgets:
// the window shows what this holds and forwards its events here.
class ImportSession
{
public:
    explicit ImportSession(const ImportContext& context);
    ~ImportSession();

    // The history's last row as settings, Setup mode.
    void open(); // FormActivate
    // Lets go of the tables a prepared run holds.
    void close(); // FormClose

    void selectMode(ImportMode mode); // BtnOptClick
    // Leaving the source field or a range field with the texts typed.
    void leaveSource(const QString& source, const QString& start, const QString& end); // EdtSrcExit
    // Next in the set-up: a source typed into the field counts however the
    // field was left (also toward "Browse...", which keeps it unchecked):
    // when it differs from the stored one it is taken as on leaving the
    // field. False when it was taken and failed its check (already said).
    bool takeTypedSource(const QString& source, const QString& start, const QString& end);
    // The folder the browse dialog starts from: the source field shortened
    // until it names an existing folder.
    static QString browseStart(const QString& source);
    void setSeriesAction(int series, SeriesAction action); // CmbSrChange
    // The text chosen in a detail box: a level, or "code description".
    void setSeriesDetail(int series, const QString& text); // CmbDtChange
    void setSummarize(bool checked); // ChkSumClick
    // The navigator over the history.
    enum class HistoryMove { First, Prior, Next, Last };
    void moveInHistory(HistoryMove move); // NavImpClick
    // Automatic mode: the rows of the known sources with new vouchers;
    // "Nothing to import" when there is none (false).
    bool findAutomaticSources(); // ImpAut
    void tagKey(int row, TagKey key);
    // "&Next" / "&Proceed".
    void proceed(); // BtnGo1Click

    // What the window shows.
    ImportSettings settings;
    ImportMode mode = ImportMode::Setup;
    SourceInfo source;
    std::vector<ImportSettings> automatic; // NixAut
    bool hasHistory = false;
    bool printPanel = false; // PnlPrn shown: the next click proceeds
    bool panelEnabled = true;
    QString countText; // LblCnt
    QString message; // PnlMsg, empty when hidden
    PrintChoice print = PrintChoice::Now;
    bool finished = false; // the import ran: History mode shows it

    int seriesCount(int series) const; // 0: the series' box is hidden
    QString seriesName(int series) const;
    QStringList levelChoices(int series) const;
    QStringList expenseChoices(int series) const;
    // The detail box's current entry, -1 when none matches.
    int detailIndex(int series) const;
    bool nextVisible() const;
    bool nextEnabled() const;
    QString nextCaption() const;
    QString targetEndText() const;
    int historyRow() const { return historyIndex_; }
    QString dateFormat() const;
    int historyCount() const { return static_cast<int>(history_.size()); }

    // Called after every change the window shows.
    std::function<void()> changed;

private:
    void display();
    bool sourcePasses(bool messages); // ChkSrc
    bool prepareRun();
    // The progress window of the conversion and of Proceed.
    jobs::JobRequest importRequest() const;
    void proceedRun();
    void loadHistory();
    // Lets go of the tables a prepared run holds and gives the program's
    // cursors on them back as they were.
    void releaseRun();
    QString folder() const;

    ImportContext c_;
    std::vector<ImportSettings> history_;
    int historyIndex_ = -1;
    std::vector<QStringList> expenses_; // per series, code + " " + description
    std::unique_ptr<ImportRun> run_;
    std::unique_ptr<AccountIndex> accounts_;
    bool vouchersWereOpen_ = false;
    bool historyWasOpen_ = false;
};

// The expense accounts of a series, code + " " + description, in table order.
QStringList expenseAccounts(const QString& accountsPath, int series);

// Automatic mode over a history: the last row of every known source that
// was not summarised, with the range of its vouchers not yet imported; the
// sources without new vouchers are left out.
std::vector<ImportSettings> automaticSources(const std::vector<ImportSettings>& history, const QString& targetFolder,
    const QDate& today);

} // namespace kyo::import
