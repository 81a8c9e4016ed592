#pragma once

#include "newproject/ProjectMaking.h"
#include "periods/BalanceService.h"

#include <QDate>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
class Tones;
}
namespace kyo::store {
class ProjectSession;
}

namespace kyo::newproject {

// What the new-project window needs of the running program.
struct NewProjectContext {
    app::AppState& app;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    platform::Tones& tones;
    // Calculation jobs over the open project for a definition (the series
    // counts and the rates of the open project).
    const periods::BalanceJobs& balanceJobs;
    // Runs one as the user sees it (the progress window).
    periods::BalanceService& balances;
};

// The rules and state of TFrmNew without the window: the four modes, what
// each control shows, the field rules and what OK does in each mode.
class NewProject {
public:
    enum Mode { Describe = 0, Source = 1, Enter = 2, Complete = 3 };
    enum class Outcome { Stay, Next, CloseWithOk };

    explicit NewProject(const NewProjectContext& context);

    // Showing the window in a mode.
    void start(Mode mode);
    Mode mode() const { return mode_; }

    // The fields, as the window shows them.
    QString description;  // EdtDes
    QString folder;       // EdtPat
    QString title;        // EdtPrj
    QString code;         // EdtFos
    QString period;       // EdtPer
    QDate startDate;      // CmbDat
    QString currency;     // EdtCur
    QString decimals;     // EdtDec
    // CmbAcc: the income accounts of series 0, "code padded to 7" + description.
    QStringList accounts;
    int account = -1;     // the chosen line, -1 for none
    // Where the question about a listed folder stands (60 pixels below the
    // window's top); the window sets it.
    std::optional<QPoint> questionTopLeft;

    // The options of the source step, and which of them the user may change.
    bool copyChosen = false;    // RadCop (else RadNew)
    bool copyEnabled = false;   // RadCop: only while a project is open
    bool copyPanelShown = false; // PnlCop
    bool closePeriod = true;    // ChkClo
    bool closeShown = false;    // ChkClo: only while the current period is open
    bool balances = false;      // ChkBal
    bool balancesEnabled = false;
    bool accountsEnabled = false; // CmbAcc

    // The pending error of modes 0 and 1 (GrpErr with LblErr); empty: none.
    const QString& error() const { return error_; }
    // The field the completion moved the focus to after a refusal.
    enum class Field { None, Title, Currency };
    Field focus() const { return focus_; }
    bool projectOpen() const;
    // The user's long date format, for the starting date.
    QString longDateFormat() const;

    // Field rules on leaving each field.
    void leaveDescription();
    void leaveTitle();
    void leaveCode();
    void leavePeriod();
    void leaveDate();
    void leaveCurrency();
    void leaveDecimals();
    // BtnBrw: the folder picker on the nearest existing folder.
    void browse();
    // RadCop, ChkClo, RadNew, ChkBal clicked.
    void chooseCopy();
    void chooseNew();
    void toggleClose(bool checked);
    void toggleBalances(bool checked);

    // OK (BtnOK1) in the current mode.
    Outcome accept();

private:
    Outcome acceptDescribe();
    Outcome acceptSource();
    Outcome enter(bool copied, const MakeJob* job);
    bool acceptComplete();
    void fillAccounts();
    void setView();
    bool computeBalances(const QString& accountsPath);

    NewProjectContext c_;
    Mode mode_ = Describe;
    QString error_;
    Field focus_ = Field::None;
    QString folderFull_;
};

} // namespace kyo::newproject
