#pragma once

#include <QStringList>

#include "engine/Dataset.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "store/BatchMove.h"
#include "store/ProjectState.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace kyo::app
{
struct AppState;
}
namespace kyo::platform
{
class Dialogs;
}

namespace kyo::store
{

// The data module that owns every table object of the program: created
// first at start, living until the end, shared by every window. Until a
// project is opened the project tables are bound to no folder and none is
// opened; each opening of a project binds them again (BindProjectTables).
// The record rules of accounts, currencies and payers hang on its tables'
// events; the subsystems that own those rules attach them.
class TDM1
{
public:
    // status: the main window's status bar; none in tests and window-less runs.
    TDM1(app::AppState& app, platform::Dialogs& dialogs, StatusCallback status = {});
    ~TDM1();
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    // Tables of the project folder (the field dictionary and the flat voucher
    // layout of the program folder).
    engine::Table TblVou { QStringLiteral("TblVou") }; // current vouchers
    engine::Table TblVo1 { QStringLiteral("TblVo1") }; // second voucher cursor, rebound by browser and reports
    engine::Table TblAcc { QStringLiteral("TblAcc") }; // account look-ups by code
    engine::Table TblAc1 { QStringLiteral("TblAc1") }; // account editing (carries the account rules)
    engine::Table TblAc2 { QStringLiteral("TblAc2") }; // tree check and series editor
    engine::Table TblCur { QStringLiteral("TblCur") }; // currencies (carries the currency rules)
    engine::Table TblPyr { QStringLiteral("TblPyr") }; // payers/payees and descriptions
    engine::Table TblVpr { QStringLiteral("TblVpr") }; // print queue
    engine::Table TblPre { QStringLiteral("TblPre") }; // predefined reports
    engine::Table TblImp { QStringLiteral("TblImp") }; // import history
    engine::Table TblV1u { QStringLiteral("TblV1u") }; // flat voucher layout (program folder)
    engine::Table TblDic { QStringLiteral("TblDic") }; // field dictionary (program folder)
    engine::Table TblTmp { QStringLiteral("TblTmp") }; // general cursor, rebound per use

    engine::Query QryVou { QStringLiteral("QryVou") }; // voucher browsing
    engine::Query QryAcc { QStringLiteral("QryAcc") }; // account lists (live, updatable)
    engine::Query QryQr1 { QStringLiteral("QryQr1") }; // report statements (one-directional)
    engine::Query QryTmp { QStringLiteral("QryTmp") }; // auxiliary statements

    BatchMove bMvAll { QStringLiteral("bMvAll") }; // whole-table copies

    engine::DataSource dsVou { QStringLiteral("dsVou"), &TblVou };
    engine::DataSource dsAcc { QStringLiteral("dsAcc"), &TblAcc };
    engine::DataSource dsAc1 { QStringLiteral("dsAc1"), &TblAc1 };
    engine::DataSource dsCur { QStringLiteral("dsCur"), &TblCur };
    engine::DataSource dsTmp { QStringLiteral("dsTmp"), &TblTmp };
    engine::DataSource dsQr1 { QStringLiteral("dsQr1"), &QryQr1 };

    // The shared state of the open project.
    ProjectState state;

    // Shows a text in the main window's status bar (on yellow while busy);
    // nothing without one.
    void showStatus(const QString& text, bool busy = false) const
    {
        if (status_)
            status_(text, busy);
    }

    // Screens that follow a cursor: the voucher browser follows QryVou while
    // the screen tag is "QVou", the filter builder follows TblTmp while it is
    // "FFlt".
    std::function<void()> onVoucherBrowserScroll;
    std::function<void()> onFilterBuilderScroll;

    // Binds every project table to the current project folder and repairs
    // what the folder needs: drops a stale account index, and upgrades an
    // import history of an older layout keeping its rows. EngineError when a
    // project file cannot be opened.
    // With repair (every opening), a stale index of another program goes and
    // an import history of the older layout is upgraded; each change is
    // described in changes. Without it (kyo --check) nothing is written.
    void BindProjectTables(bool repair = true, QStringList* changes = nullptr);
    // Checks "KYO" + suffix + ".dbf" ("Vob", then "Vou") and records the
    // highest voucher number.
    // Warns when the numbers have a gap; false then.
    bool CheckVoucherSequence(const QString& suffix);
    // Series statistics from TblAcc and the five series definitions of the
    // header (h_Cod0 to h_Cod4).
    void CountSeries(const std::array<QString, kSeriesCount>& seriesDefinitions);
    // The account-tree check on TblAc2 (bound and opened by the caller).
    int CheckAccountTree(int series, bool ask);

    // Closes every table and query of the module.
    void closeAll();

    // Every table and query object, for loops over them.
    std::vector<engine::Table*> tables();
    std::vector<engine::Query*> queries();

    // The folder for the engine's own temporary files: TMPDIR, else /tmp.
    const QString& workingFolder() const { return workingFolder_; }

    app::AppState& appState() { return app_; }
    platform::Dialogs& dialogs() { return dialogs_; }

private:
    void upgradeImportHistory();

    app::AppState& app_;
    platform::Dialogs& dialogs_;
    StatusCallback status_;
    QString workingFolder_;
};

} // namespace kyo::store
