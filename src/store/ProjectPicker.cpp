#include "store/ProjectPicker.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "engine/FolderPath.h"
#include "core/Dialogs.h"
#include "store/ProjectDamage.h"
#include "store/ProjectFolder.h"
#include "store/ProjectSession.h"

namespace kyo::store {

ProjectPicker::ProjectPicker(app::AppState& app, ProjectSession& session, platform::Dialogs& dialogs)
    : app_(app), session_(session), dialogs_(dialogs)
{
}

void ProjectPicker::start(Mode mode)
{
    mode_ = mode;
    list_ = ProjectList::read(app_.settingsFile);
    pendingError_.clear();
    selected_ = list_.size() > 0 ? 0 : -1;
    showSelected();
}

void ProjectPicker::showSelected()
{
    folderText_ = selected_ >= 0 ? list_.folders[selected_] : QString();
}

void ProjectPicker::select(int index)
{
    if (index < 0 || index >= list_.size())
        return;
    selected_ = index;
    pendingError_.clear();
    showSelected();
}

void ProjectPicker::writeList(int selectedFirst)
{
    QString error;
    if (!list_.write(app_.settingsFile, selectedFirst, &error))
        dialogs_.error(error);
}

ProjectPicker::Outcome ProjectPicker::accept()
{
    return mode_ == Open ? open() : (deleteSelected(), Outcome::StayOpen);
}

ProjectPicker::Outcome ProjectPicker::open()
{
    if (selected_ < 0)
        return Outcome::StayOpen;
    if (session_.isOpen())
        session_.CloseProject();
    app_.projectName = list_.names[selected_];
    const QString folder = engine::FolderPath::withSlash(folderText_.trimmed());
    if (!folder.isEmpty() && CheckProjectFolder(folder, app_.programFolder) == 0) {
        // another folder typed for the entry: one whose files are damaged
        // is taken only when the user says so, knowing what is wrong
        if (folder != engine::FolderPath::withSlash(list_.folders[selected_])) {
            const QString damage = damageOf(folder);
            if (!damage.isEmpty()
                && !confirmDefaultNo(damage + QLatin1Char('\n')
                    + kyo::tr("Point [%s] at this folder all the same?").replace(QStringLiteral("%s"), list_.names[selected_]))) {
                app_.projectName.clear();
                return Outcome::StayOpen;
            }
        }
        app_.projectFolder = folder;
        list_.folders[selected_] = folder;
        writeList(selected_);
        return Outcome::CloseWithOk;
    }
    pendingError_ = kyo::tr("KYO data files not found in ") + folderText_ + QLatin1Char('\n');
    app_.projectName.clear();
    deleteSelected();
    return Outcome::StayOpen;
}

void ProjectPicker::deleteSelected()
{
    if (selected_ < 0)
        return;
    const QString name = list_.names[selected_];
    const QString question = pendingError_ + kyo::tr("Delete [%s] from the Projects List?").replace(QStringLiteral("%s"), name);
    pendingError_.clear();
    // a slip of Enter must not drop an entry: No is the default
    if (!confirmDefaultNo(question))
        return;
    if (session_.isOpen() && app_.projectName.compare(name, Qt::CaseInsensitive) == 0)
        session_.CloseProject();
    list_.remove(selected_);
    writeList();
    selected_ = list_.size() == 0 ? -1 : std::max(0, selected_ - 1);
    showSelected();
}

bool ProjectPicker::confirmDefaultNo(const QString& question)
{
    platform::MessageRequest request;
    request.kind = platform::MessageKind::Confirmation;
    request.text = question;
    request.buttons = platform::Buttons::YesNo;
    request.defaultAnswer = platform::Answer::No;
    return dialogs_.message(request) == platform::Answer::Yes;
}

QString ProjectPicker::damageOf(const QString& folder) const
{
    return projectDamage(folder, DamageScan::Structure).join(QLatin1Char('\n'));
}

void ProjectPicker::rename(const QString& typed)
{
    // an emptied edit is a rename given up; a name that cleans to nothing is not
    if (selected_ < 0 || typed.isEmpty())
        return;
    const QString name = ProjectList::cleanName(typed);
    if (const QString problem = ProjectList::nameProblem(name); !problem.isEmpty()) {
        dialogs_.error(problem);
        return;
    }
    const QString before = list_.names[selected_];
    list_.names[selected_] = name;
    QString error;
    if (!list_.write(app_.settingsFile, -1, &error)) {
        list_.names[selected_] = before;
        dialogs_.error(kyo::tr("The projects list could not be written: ") + error);
    }
}

void ProjectPicker::finish()
{
    list_ = ProjectList();
    selected_ = -1;
    folderText_.clear();
    pendingError_.clear();
}

} // namespace kyo::store
