#include "newproject/InstallNewProject.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "store/ProjectSession.h"

namespace kyo::newproject {

NewProjectSubsystem::NewProjectSubsystem(const NewProjectContext& context, QWidget* mainWindow)
    : logic_(context), window_(new TFrmNew(logic_, mainWindow))
{
}

std::unique_ptr<NewProjectSubsystem> installNewProject(const NewProjectContext& context, const app::ShellPlace& shell)
{
    auto subsystem = std::make_unique<NewProjectSubsystem>(context, shell.mainWindow);
    TFrmNew* window = &subsystem->window();
    shell.hooks.newProject = [window] { return window->run(NewProject::Describe); };
    store::ProjectSession& session = context.session;
    session.hooks.completeNewProject = [window] { return window->run(NewProject::Complete); };
    registerNewProjectRecovery(session.recovery, context.app.today);
    return subsystem;
}

} // namespace kyo::newproject
