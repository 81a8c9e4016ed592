#pragma once

#include "core/ShellPlace.h"
#include "newproject/NewProject.h"
#include "newproject/TFrmNew.h"
#include "platform/OwnedWindow.h"

#include <memory>

namespace kyo::newproject {

// The new-project subsystem as the running program holds it: the rules and
// the window over them.
class NewProjectSubsystem {
public:
    NewProjectSubsystem(const NewProjectContext& context, QWidget* mainWindow);
    NewProject& logic() { return logic_; }
    TFrmNew& window() { return *window_; }

private:
    NewProject logic_;
    platform::OwnedWindow<TFrmNew> window_; // the last member: it goes first
};

// Makes the window, fills Project > New, the completion step of the opening
// and registers the recovery of an interrupted making or completion.
std::unique_ptr<NewProjectSubsystem> installNewProject(const NewProjectContext& context, const app::ShellPlace& shell);

} // namespace kyo::newproject
