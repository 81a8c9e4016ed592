#include "newproject/InstallNewProject.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "store/ProjectSession.h"

namespace kyo::newproject {

NewProjectSubsystem::NewProjectSubsystem(const NewProjectInstall& install)
    : logic_(install.context), window_(new TFrmNew(logic_, install.mainWindow))
{
}

std::unique_ptr<NewProjectSubsystem> installNewProject(const NewProjectInstall& install)
{
    auto subsystem = std::make_unique<NewProjectSubsystem>(install);
    TFrmNew* window = &subsystem->window();
    install.hooks.newProject = [window] { return window->run(NewProject::Describe); };
    store::ProjectSession& session = install.context.session;
    session.hooks.completeNewProject = [window] { return window->run(NewProject::Complete); };
    registerNewProjectRecovery(session.recovery, install.context.app.today);
    return subsystem;
}

} // namespace kyo::newproject
