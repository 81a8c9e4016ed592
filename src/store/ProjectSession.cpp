#include "store/ProjectSession.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "store/ProjectDamage.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "core/Dialogs.h"
#include "store/AccountTree.h"
#include "store/ProjectFolder.h"
#include "store/ProjectList.h"
#include "store/TDM1.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>

namespace kyo::store {

ProjectSession::ProjectSession(app::AppState& app, TDM1& dm, platform::Dialogs& dialogs)
    : header(ProjectHeader::defaults(app.today)), app_(app), dm_(dm), dialogs_(dialogs)
{
}

ProjectSession::~ProjectSession() = default;

QString ProjectSession::longFolder(const QString& folder) const
{
    // Folders are kept as absolute paths; "~/" is the user's home. Symbolic
    // links stay as the user named them: a project kept behind a link keeps
    // showing the link.
    QString path = folder;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return engine::Folder::absolute(path).path();
}

bool ProjectSession::ReadHeader()
{
    header = readHeader(app_.projectFolder, app_.today);
    headerAsRead_ = header;
    return true;
}

bool ProjectSession::WriteHeader()
{
    QString error;
    if (writeHeader(app_.projectFolder, header, nullptr, &error, headerAsRead_ ? &*headerAsRead_ : nullptr)) {
        // what other copies changed meanwhile is this copy's header now too
        header = readHeader(app_.projectFolder, app_.today);
        headerAsRead_ = header;
        return true;
    }
    dialogs_.error(kyo::tr("The project header could not be written: ") + error);
    return false;
}

bool ProjectSession::OpenProject()
{
    if (app_.projectName.isEmpty()) {
        app_.userLevel = 0;
        return false;
    }
    bool ok = false;
    try {
        ok = openSteps();
    } catch (const engine::EngineError& e) {
        // a table a later step reads (the currencies, the users) is damaged
        // or held by another user: the opening fails with what went wrong
        dialogs_.engineError(e);
    }
    if (ok) {
        open_ = true;
        if (hooks.updateMainWindow)
            hooks.updateMainWindow();
    } else {
        CloseProject();
    }
    return ok;
}

bool ProjectSession::openSteps()
{
    ProjectList list = ProjectList::read(app_.settingsFile);
    const int index = list.indexOf(app_.projectName);
    QString folder = index < 0 ? QString() : list.folders[index];
    // First of all, so that an unfinished operation of a copy that died is
    // finished or undone before the folder is checked (it may have been
    // replacing files), before the header is read (it may change it) and
    // before any table is bound; handlers name their files by full path.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        const QString full = longFolder(folder);
        if (hooks.admitBeforeRecovery && !hooks.admitBeforeRecovery(full, readHeader(full, app_.today)))
            return false;
        for (const QString& message : recovery.recover(full)) {
            if (hooks.recovered)
                hooks.recovered(message);
            else
                dialogs_.information(message);
        }
    }
    QString problem;
    if (folder.isEmpty()
        || CheckProjectFolder(folder, app_.programFolder, {true, &problem, nullptr}) != 0) {
        dialogs_.error(problem.isEmpty() ? kyo::tr("KYO data files not found in ") + folder : problem);
        app_.projectName.clear();
        return false;
    }
    const QString full = longFolder(folder);
    if (full != folder && index >= 0) {
        list.folders[index] = full;
        QString error;
        if (!list.write(app_.settingsFile, -1, &error))
            dialogs_.warning(kyo::tr("The projects list could not be written: ") + error);
    }
    app_.projectFolder = full;

    QString error;
    if (!scratch_.claim(app_.projectFolder, &error)) {
        dialogs_.error(error);
        return false;
    }
    // a header that is none would log in to a project without users
    if (const std::optional<QString> damaged = damagedHeaderMessage(app_.projectFolder)) {
        dialogs_.error(*damaged);
        return false;
    }
    ReadHeader();
    // A new project is completed before any table is bound: the completion
    // rewrites the accounts, vouchers and currencies as one operation. The
    // opening goes on only when it closed with OK; without the window there
    // is nobody to complete it, and a project without currencies and period
    // cannot be worked in.
    if (header.setupState > 2) {
        if (!hooks.completeNewProject) {
            dialogs_.error(kyo::tr(N_("This new project is not complete yet: open it once in the program to complete it.")));
            return false;
        }
        if (!hooks.completeNewProject())
            return false;
        ReadHeader();
    }
    try {
        dm_.BindProjectTables();
    } catch (const engine::EngineError& e) {
        dialogs_.engineError(e);
        return false;
    }
    // a table cut short, of another layout or with bytes beyond its count
    // is damaged: working on would hide the loss (binding has undone what
    // killed writers left, so what remains is damage)
    if (const QStringList damage = projectDamage(app_.projectFolder, DamageScan::Structure); !damage.isEmpty()) {
        dialogs_.error(damage.join(QLatin1Char('\n')));
        return false;
    }
    reportDefinition = definition::ReportDefinition();

    if (header.setupState == 2) {
        if (hooks.defineFirstUsers)
            hooks.defineFirstUsers();
        // The first users and the end of the set-up are stored together, and
        // before the login: a login given up must not leave the project
        // asking the next person who opens it to define its users. A project
        // still without any user stays in that state.
        const bool anyUser = std::any_of(header.users.cbegin(), header.users.cend(),
                                         [](const QString& slot) { return !slot.trimmed().isEmpty(); });
        if (anyUser) {
            header.setupState = 1;
            if (!WriteHeader())
                return false;
        }
    }

    try {
        dm_.CheckVoucherSequence(QStringLiteral("Vob"));
        dm_.CheckVoucherSequence(QStringLiteral("Vou"));
        dm_.CountSeries(header.series);
        dm_.TblAc2.close();
        dm_.TblAc2.setFolder(app_.projectFolder);
        dm_.TblAc2.setFileName(projectFileName(ProjectFile::Accounts));
        dm_.TblAc2.open();
        const int tree = dm_.CheckAccountTree(-1, true);
        dm_.TblAc2.close();
        if (tree == TreeFault::Cancelled)
            return false;
    } catch (const engine::EngineError& e) {
        dm_.TblAc2.close();
        dialogs_.engineError(e);
        return false;
    }

    if (app_.userLevel < 10 && !(hooks.login && hooks.login()))
        return false;
    if (app_.userLevel > 9)
        app_.userLevel -= 9;

    if (header.setupState != 3) {
        startDate = hooks.loadCurrencies ? hooks.loadCurrencies() : QDate();
        app::PeriodScheme scheme;
        scheme.monthsPerPeriod = header.monthsPerPeriod;
        scheme.startDate = startDate;
        scheme.yearFirst = app_.dateFormats.yearFirst();
        period = app::ComputePeriodBounds(dateOfDayNumber(header.workingDate), app_.today, scheme);
        // a working date moved towards today is the project's, not this
        // copy's: the next opening and every other copy start from it
        if (!readOnly && period.workingDate.isValid() && dayNumber(period.workingDate) != header.workingDate) {
            header.workingDate = dayNumber(period.workingDate);
            WriteHeader();
        }
    }
    return true;
}

void ProjectSession::CloseProject()
{
    dm_.closeAll();
    if (open_ && !readOnly) {
        WriteHeader();
    }
    // Only this copy's scratch files go, and those of copies that crashed:
    // another copy working on the project keeps its own.
    scratch_.release();
    open_ = false;
    app_.projectName.clear();
    header.title.clear();
    app_.userLevel = 0;
    dm_.state.seriesInUse = 0;
    if (hooks.clearCurrencies)
        hooks.clearCurrencies();
    if (hooks.updateMainWindow)
        hooks.updateMainWindow();
}

} // namespace kyo::store
