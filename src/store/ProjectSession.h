#pragma once

#include "core/Periods.h"
#include "definition/ReportDefinition.h"
#include "store/PendingOperation.h"
#include "store/ProjectHeader.h"
#include "store/ScratchFolder.h"

#include <QDate>
#include <QString>
#include <optional>
#include <functional>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}

namespace kyo::store {

class TDM1;

// What the opening of a project asks of other subsystems. Each is optional:
// a step whose subsystem is not there is skipped, except the login, without
// which only a user already logged in (a level of 10 and more) gets in.
struct ProjectHooks {
    // The new-project window in completion mode; true when it closed with OK.
    std::function<bool()> completeNewProject;
    // The users window in first-users mode.
    std::function<void()> defineFirstUsers;
    // The users window in login mode; true when the login succeeded (it sets
    // the user's level in the application state).
    std::function<bool()> login;
    // A window-less caller's login, checked against the header as it stands
    // before any unfinished operation is finished: a caller it refuses
    // changes nothing. The login hook still runs after the recovery.
    std::function<bool(const QString& folder, const ProjectHeader&)> admitBeforeRecovery;
    // Hears what the recovery of unfinished operations did (without it the
    // messages are shown as information).
    std::function<void(const QString&)> recovered;
    // Loads the currency list; returns the project's starting date.
    std::function<QDate()> loadCurrencies;
    // Forgets the currency list when the project closes.
    std::function<void()> clearCurrencies;
    // The main window applies its enabling rules and shows the project.
    std::function<void()> updateMainWindow;
};

// Opening and closing the project named in the application state, with the
// header, the checks of the tables, the login and the current period.
class ProjectSession {
public:
    ProjectSession(app::AppState& app, TDM1& dm, platform::Dialogs& dialogs);
    ~ProjectSession();

    ProjectHooks hooks;
    // Each subsystem whose operations span several tables or files adds the
    // handler that finishes or undoes one its copy left unfinished.
    PendingRecovery recovery;

    ProjectHeader header;
    app::PeriodBounds period;
    QDate startDate;
    // The process-wide report definition: the opening resets it, the report
    // commands reshape it, the definition window writes it, the runs read it.
    definition::ReportDefinition reportDefinition;
    // Set for a window-less run that only reads the project: neither the
    // opening (a working date moved on) nor the closing writes the header.
    bool readOnly = false;

    // OpenProject: true when the project named in the application state is
    // open and the user logged in. On failure the project is closed again.
    bool OpenProject();
    // CloseProject: writes the header, closes the tables and drops this
    // copy's scratch files.
    void CloseProject();
    bool isOpen() const { return open_; }

    bool ReadHeader();
    bool WriteHeader();

private:
    bool openSteps();
    QString longFolder(const QString& folder) const;

    app::AppState& app_;
    TDM1& dm_;
    platform::Dialogs& dialogs_;
    ScratchFolder scratch_;
    bool open_ = false;
    // The header as this copy last read or wrote it: a write changes only
    // the keys that differ from it, so the other copies' changes stay.
    std::optional<ProjectHeader> headerAsRead_;
};

} // namespace kyo::store
