#include "app/TerminalProject.h"

#include "app/Recoveries.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "core/EngineMessages.h"
#include "currency/CurrencyHooks.h"
#include "engine/EngineError.h"
#include "reports/PredefinedReports.h"
#include "store/ProjectDamage.h"
#include "users/PasswordForm.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace kyo::app {

namespace {

bool logsIn(AppState& app, store::ProjectHeader& header, platform::Dialogs& dialogs, const QString& user,
            const QString& password)
{
    users::PasswordForm form(app, header, dialogs);
    form.start(users::PasswordMode::Login);
    form.fields.userName = user;
    form.fields.password = password;
    return form.ok() == users::PasswordForm::Outcome::CloseOk;
}

} // namespace

TerminalProject::TerminalProject(const QString& programFolder)
    : dm(app, dialogs)
    , session(app, dm, dialogs)
    , currencies(dm.TblCur, session.header.currency)
{
    app.programFolder = programFolder;
    app.settingsFile = settings::locateSettingsFile(programFolder);
    ReadSettings(app);
    app.today = QDate::currentDate();
    session.readOnly = true;
    addEveryRecovery(session.recovery, app.today);
    currency::connectProjectHooks(session.hooks, currencies, dialogs);
}

TerminalProject::~TerminalProject()
{
    close();
}

QString TerminalProject::open(const QString& folder, const QString& user, const QString& password)
{
    if (!settings_.isValid())
        return kyo::tr(N_("no temporary folder"));
    app.settingsFile = settings_.path() + QStringLiteral("/Kyo.ini");
    {
        QFile ini(app.settingsFile);
        if (!ini.open(QIODevice::WriteOnly))
            return kyo::tr(N_("no temporary folder"));
        ini.write("[Prjs]\r\nReport=" + QFileInfo(folder).absoluteFilePath().toUtf8() + "\r\n");
    }
    app.projectName = QStringLiteral("Report");
    app.userLevel = 0;

    bool refused = false;
    QString reason;
    session.hooks.completeNewProject = [] { return false; };
    session.hooks.defineFirstUsers = [&refused] { refused = true; };
    // nothing is finished for a caller the header as it stands refuses
    session.hooks.admitBeforeRecovery = [&](const QString& projectFolder, const store::ProjectHeader& header) {
        if (const std::optional<QString> damaged = store::damagedHeaderMessage(projectFolder)) {
            reason = *damaged;
            return false;
        }
        // a project without users yet is refused later, with its own reason
        if (std::all_of(header.users.cbegin(), header.users.cend(), [](const QString& slot) { return slot.trimmed().isEmpty(); }))
            return true;
        store::ProjectHeader asItStands = header;
        if (logsIn(app, asItStands, dialogs, user, password))
            return true;
        reason = kyo::tr(N_("wrong user name or password"));
        return false;
    };
    session.hooks.recovered = [this](const QString& message) { recovered << message; };
    session.hooks.login = [&] { return !refused && logsIn(app, session.header, dialogs, user, password); };
    if (session.OpenProject()) {
        tellRecovered();
        return {};
    }
    if (!reason.isEmpty())
        return reason.simplified();
    if (refused)
        return kyo::tr(N_("the project has no users yet"));
    const QString first = firstMessage();
    return first.isEmpty() ? kyo::tr(N_("wrong user name or password")) : first;
}

void TerminalProject::close()
{
    if (session.isOpen())
        session.CloseProject();
}

QString TerminalProject::firstMessage() const
{
    return dialogs.messages().value(0).simplified();
}

void TerminalProject::tellRecovered() const
{
    for (const QString& message : recovered)
        std::fprintf(stderr, "kyo: %s\n", message.toLocal8Bit().constData());
}

std::optional<QString> TerminalProject::predefinedDefinition(QChar letter, QString& error)
{
    std::optional<QString> stored;
    try {
        stored = reports::PredefinedReports::definition(dm.TblPre, letter);
    } catch (const engine::EngineError& e) {
        error = platform::engineReason(e.message());
        return std::nullopt;
    }
    // a stored row shorter than a definition's fixed part holds none
    if (!stored || stored->size() <= 30) {
        error = kyo::tr(N_("no predefined report under the letter ")) + letter;
        return std::nullopt;
    }
    return stored;
}

} // namespace kyo::app
