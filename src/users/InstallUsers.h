#pragma once

#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"

#include <memory>

namespace kyo::app
{
struct AppState;
} // namespace kyo::app
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
class ProjectSession;
}

namespace kyo::users
{

class TFrmPas;

// What the users subsystem needs of the running program.
struct UsersContext {
    app::AppState& app;
    store::ProjectSession& session; // its header holds the five users
    platform::Dialogs& dialogs;
};

// Makes the users window (owned by the main window) and fills the hooks:
// the login at every opening of a project and the first users of a new one
// (ProjectSession::hooks), and Setup > Users (ShellHooks::usersWindow; the
// shell writes the header afterwards). A login that rewrote an older entry
// in the stored form writes the header at once.
// The main window is the users window's parent and anchor.
std::unique_ptr<platform::OwnedWindow<TFrmPas>> installUsers(const UsersContext& context, const app::ShellPlace& shell);

} // namespace kyo::users
