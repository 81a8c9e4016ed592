#include "users/InstallUsers.h"

#include "core/CommandRouter.h"
#include "store/ProjectSession.h"
#include "users/TFrmPas.h"

#include <QPointer>

namespace kyo::users
{

std::unique_ptr<platform::OwnedWindow<TFrmPas>> installUsers(const UsersContext& context, const app::ShellPlace& shell)
{
    auto window = std::make_unique<platform::OwnedWindow<TFrmPas>>(
        new TFrmPas(context.app, context.session.header, context.dialogs, shell.mainWindow));
    const QPointer<TFrmPas> users(window->get());
    store::ProjectSession& session = context.session;

    session.hooks.login = [users, &session] {
        if (!users)
            return false;
        const bool admitted = users->run(PasswordMode::Login);
        if (admitted && users->form().entryUpgraded())
            session.WriteHeader();
        return admitted;
    };
    session.hooks.defineFirstUsers = [users, &app = context.app] {
        // nobody is logged in to a project that has no users yet
        app.loggedInUser = 0;
        if (users)
            users->run(PasswordMode::List);
    };
    shell.hooks.usersWindow = [users] {
        if (users)
            users->run(PasswordMode::List);
    };
    return window;
}

} // namespace kyo::users
