#pragma once

#include <QString>
#include <QStringList>

namespace kyo::app
{
struct AppState;
}
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
struct ProjectHeader;
}

namespace kyo::users
{

// The three uses of the users window, chosen by its caller.
enum class PasswordMode {
    Login = 1, // at every opening of a project
    List = 2, // Setup > Users, and the first users of a new project
    Edit = 3, // one user, reached from the list only
};

// Where the keyboard focus goes after an action.
enum class PasswordFocus { List, UserName, Password, Verify, Level, OkButton };

// The texts of the window's four edits. The window writes them before an
// action and shows them again after it.
struct PasswordFields {
    QString userName; // EdtUsr
    QString password; // EdtPwd
    QString verify; // EdtPw2
    QString level; // EdtLev
};

// What the window shows after every action.
struct PasswordView {
    PasswordMode mode = PasswordMode::Login;
    QString caption; // "Login" or "Users"
    bool projectShown = false; // PnlPrj with the project title
    QString projectTitle;
    bool listShown = false; // LstUsr
    QStringList listLines; // one per slot
    int currentSlot = 1; // 1 to 5, selected in the list
    bool userPanelShown = false; // PnlUsr
    bool verifyPanelShown = false; // PnlPw2
    bool levelWarningShown = false; // LblMax
    QString levelWarning;
    QString okCaption; // BtnOK1
    QString cancelCaption; // BtnEsc
    bool cancelEnabled = true;
    bool userNameEnabled = false;
    bool levelEnabled = false;
    PasswordFocus focus = PasswordFocus::UserName;
    bool selectPassword = false; // a refused login: the password text is selected
};

// The rules of the users window TFrmPas without the window: the login, the
// users list with who may open which slot, and the editing of one user. It
// works on the header's five slots and the application state's user; writing
// the header is left to the caller.
class PasswordForm
{
public:
    enum class Outcome { Stay, CloseOk, CloseCancel };

    PasswordForm(app::AppState& app, store::ProjectHeader& header, platform::Dialogs& dialogs);

    // Showing the window in a mode.
    void start(PasswordMode mode);
    const PasswordView& view() const { return view_; }
    // The view's texts again in the language now selected; what the user
    // typed and where the focus is stay.
    void retranslate();
    PasswordFields fields;

    // A click in the list (slot 1 to 5). Only a user who manages all users
    // may move away from the current slot.
    void select(int slot);
    // BtnOK1 (and a double click in the list).
    Outcome ok();
    // BtnEsc and the Escape key.
    Outcome cancel();

    // The highest level among the five slots, and whether the current user
    // may change every slot.
    int highestLevel() const { return highest_; }
    bool managesAllUsers() const { return manages_; }
    // True once the login rewrote its entry in the stored form; the header
    // is then to be written.
    bool entryUpgraded() const { return upgraded_; }

private:
    void layOut();
    Outcome login();
    void loadCurrentSlot();
    Outcome storeUser();
    void upgrade(int slot);

    app::AppState& app_;
    store::ProjectHeader& header_;
    platform::Dialogs& dialogs_;
    PasswordView view_;
    int highest_ = 0;
    bool manages_ = false;
    bool upgraded_ = false;
};

} // namespace kyo::users
