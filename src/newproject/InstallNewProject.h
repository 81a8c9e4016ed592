#pragma once

#include "newproject/NewProject.h"
#include "newproject/TFrmNew.h"
#include "platform/OwnedWindow.h"

#include <memory>

class QWidget;

namespace kyo::app {
struct ShellHooks;
}
namespace kyo::periods {
class PeriodsSubsystem;
}

namespace kyo::newproject {

struct NewProjectInstall {
    NewProjectContext context;
    app::ShellHooks& hooks;
    QWidget* mainWindow;
};

// The new-project subsystem as the running program holds it: the rules and
// the window over them.
class NewProjectSubsystem {
public:
    explicit NewProjectSubsystem(const NewProjectInstall& install);
    NewProject& logic() { return logic_; }
    TFrmNew& window() { return *window_; }

private:
    NewProject logic_;
    platform::OwnedWindow<TFrmNew> window_; // the last member: it goes first
};

// Makes the window, fills Project > New, the completion step of the opening
// and registers the recovery of an interrupted making or completion.
std::unique_ptr<NewProjectSubsystem> installNewProject(const NewProjectInstall& install);

} // namespace kyo::newproject
