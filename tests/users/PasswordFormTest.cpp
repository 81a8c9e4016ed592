#include "users/PasswordForm.h"
#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectHeader.h"
#include "users/PasswordCode.h"
#include "users/UserEntry.h"

#include <gtest/gtest.h>

using namespace kyo;
using users::PasswordFocus;
using users::PasswordForm;
using users::PasswordMode;

namespace
{

const QString kTitle = QStringLiteral("KYO TEST PROJECT");

QString stored(const char* name, int level, const char* password)
{
    return users::storedEntry(QString::fromUtf8(name), level, QString::fromUtf8(password), kTitle).value_or(QString());
}

// A project header with users of every kind, and the form working on it.
struct FormFixture {
    app::AppState app;
    store::ProjectHeader header;
    platform::ScriptedDialogs dialogs;
    PasswordForm form { app, header, dialogs };

    FormFixture()
    {
        header.title = kTitle;
        header.users = {
            stored("Admin", 5, "secret"),
            stored("McGregor", 3, "pw3"),
            QString(),
            users::userEntry(QStringLiteral("Zero"), 0, 55, kTitle, QStringLiteral("pw0")),
            users::userEntry(QStringLiteral("Old"), 4, 123, kTitle, QStringLiteral("oldpw")),
        };
    }

    PasswordForm::Outcome login(const QString& name, const QString& password)
    {
        form.start(PasswordMode::Login);
        form.fields.userName = name;
        form.fields.password = password;
        return form.ok();
    }

    // Logged in as that slot's user, with the list shown.
    void openList(int loggedInSlot, int level)
    {
        app.loggedInUser = loggedInSlot;
        app.userLevel = level;
        form.start(PasswordMode::List);
    }
};

} // namespace

TEST(Login, AdmitsTheUserWhoseNameAndPasswordFitASlot)
{
    struct Case {
        const char* what;
        const char* name;
        const char* password;
        int slot; // 0: refused
        int level;
    };
    const Case cases[] = {
        { "name and password", "Admin", "secret", 1, 5 },
        { "name in another letter case", "aDMIN", "secret", 1, 5 },
        { "name typed with blanks around it", "  Admin ", "secret", 1, 5 },
        { "mixed-case name typed in capitals", "MCGREGOR", "pw3", 2, 3 },
        { "wrong password", "Admin", "Secret", 0, 0 },
        { "another user's password", "Admin", "pw3", 0, 0 },
        { "a name no slot holds", "Nobody", "secret", 0, 0 },
        { "empty name while a slot is free", "", "", 0, 0 },
        { "empty name with a password", "", "secret", 0, 0 },
        { "level 0 with its right password", "Zero", "pw0", 0, 0 },
        { "older entry, wrong password", "Old", "oldpw!", 0, 0 },
    };
    for (const Case& c : cases) {
        FormFixture f;
        const std::array<QString, 5> before = f.header.users;
        const auto outcome = f.login(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_EQ(f.app.loggedInUser, c.slot) << c.what;
        EXPECT_EQ(f.app.userLevel, c.level) << c.what;
        EXPECT_EQ(f.app.userName, QString::fromUtf8(c.name).trimmed()) << c.what;
        EXPECT_EQ(f.header.users, before) << c.what;
        EXPECT_FALSE(f.form.entryUpgraded()) << c.what;
        if (c.slot == 0) {
            // refused in silence, on the password, with its text selected
            EXPECT_EQ(outcome, PasswordForm::Outcome::Stay) << c.what;
            EXPECT_EQ(f.form.view().focus, PasswordFocus::Password) << c.what;
            EXPECT_TRUE(f.form.view().selectPassword) << c.what;
            EXPECT_EQ(f.form.fields.password, QString::fromUtf8(c.password)) << c.what;
            EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << c.what;
        } else {
            EXPECT_EQ(outcome, PasswordForm::Outcome::CloseOk) << c.what;
        }
    }
}

TEST(Login, AnOlderEntryLogsInOnceAndIsRewrittenInTheStoredForm)
{
    FormFixture f;
    const QString legacy = f.header.users[4];
    EXPECT_EQ(f.login(QStringLiteral("old"), QStringLiteral("oldpw")), PasswordForm::Outcome::CloseOk);
    EXPECT_EQ(f.app.loggedInUser, 5);
    EXPECT_EQ(f.app.userLevel, 4);
    EXPECT_TRUE(f.form.entryUpgraded());
    const QString upgraded = f.header.users[4];
    EXPECT_EQ(users::entryForm(upgraded), users::EntryForm::Stored);
    EXPECT_EQ(upgraded.left(16), legacy.left(16));

    // the next login is checked by the hash and changes nothing
    EXPECT_EQ(f.login(QStringLiteral("Old"), QStringLiteral("oldpw")), PasswordForm::Outcome::CloseOk);
    EXPECT_FALSE(f.form.entryUpgraded());
    EXPECT_EQ(f.header.users[4], upgraded);
    EXPECT_EQ(f.login(QStringLiteral("Old"), QStringLiteral("other")), PasswordForm::Outcome::Stay);
}

TEST(Login, ALevelDigitEditedInTheFileIsRefused)
{
    FormFixture f;
    f.header.users[1][15] = QLatin1Char('5');
    EXPECT_EQ(f.login(QStringLiteral("McGregor"), QStringLiteral("pw3")), PasswordForm::Outcome::Stay);
    EXPECT_EQ(f.app.userLevel, 0);
}

TEST(Login, ShowsTheProjectAndStartsOnThePasswordWhenAUserNameIsKnown)
{
    FormFixture f;
    f.app.loggedInUser = 2;
    f.form.start(PasswordMode::Login);
    EXPECT_EQ(f.app.loggedInUser, 0);
    EXPECT_EQ(f.form.view().caption, QStringLiteral("Login"));
    EXPECT_TRUE(f.form.view().projectShown);
    EXPECT_EQ(f.form.view().projectTitle, kTitle);
    EXPECT_TRUE(f.form.view().userPanelShown);
    EXPECT_FALSE(f.form.view().listShown);
    EXPECT_FALSE(f.form.view().verifyPanelShown);
    EXPECT_TRUE(f.form.view().userNameEnabled);
    EXPECT_EQ(f.form.view().focus, PasswordFocus::UserName);

    f.app.userName = QStringLiteral("Admin");
    f.form.start(PasswordMode::Login);
    EXPECT_EQ(f.form.fields.userName, QStringLiteral("Admin"));
    EXPECT_TRUE(f.form.fields.password.isEmpty());
    EXPECT_EQ(f.form.view().focus, PasswordFocus::Password);

    // Cancel fails the login
    EXPECT_EQ(f.form.cancel(), PasswordForm::Outcome::CloseCancel);
    EXPECT_EQ(f.app.userLevel, 0);
}

TEST(UsersList, TheHighestLevelUserOpensAnySlotOthersOnlyTheirOwn)
{
    FormFixture f;
    f.openList(1, 5);
    EXPECT_EQ(f.form.view().caption, QStringLiteral("Users"));
    EXPECT_EQ(f.form.view().okCaption, QStringLiteral("&Edit"));
    EXPECT_EQ(f.form.view().cancelCaption, QStringLiteral("&Close"));
    ASSERT_EQ(f.form.view().listLines.size(), 5);
    EXPECT_EQ(f.form.view().listLines[1], QStringLiteral("2. McGregor       3"));
    EXPECT_EQ(f.form.view().currentSlot, 1);
    EXPECT_EQ(f.form.view().focus, PasswordFocus::List);
    EXPECT_TRUE(f.form.managesAllUsers());
    f.form.select(4);
    EXPECT_EQ(f.form.view().currentSlot, 4);
    f.form.ok();
    EXPECT_EQ(f.form.view().mode, PasswordMode::Edit);
    EXPECT_EQ(f.form.fields.userName, QStringLiteral("Zero"));
    EXPECT_EQ(f.form.fields.level, QStringLiteral("0"));
    EXPECT_TRUE(f.form.view().userNameEnabled);
    EXPECT_TRUE(f.form.view().levelEnabled);
    EXPECT_EQ(f.form.view().focus, PasswordFocus::Password);

    // level 3, not the highest: the list stays on their own slot, and there
    // only the password can change, whatever the window sends
    FormFixture g;
    g.openList(2, 3);
    EXPECT_FALSE(g.form.managesAllUsers());
    EXPECT_EQ(g.form.view().currentSlot, 2);
    g.form.select(1);
    EXPECT_EQ(g.form.view().currentSlot, 2);
    g.form.ok();
    EXPECT_FALSE(g.form.view().userNameEnabled);
    EXPECT_FALSE(g.form.view().levelEnabled);
    g.form.fields = { QStringLiteral("Hacker"), QStringLiteral("new"), QStringLiteral("new"), QStringLiteral("5") };
    g.form.ok();
    EXPECT_EQ(g.form.view().mode, PasswordMode::List);
    EXPECT_EQ(g.header.users[1].left(16), QStringLiteral("McGregor       3"));
    EXPECT_EQ(users::checkPassword(g.header.users[1], QStringLiteral("new"), kTitle), users::PasswordCheck::Admitted);
    EXPECT_EQ(g.app.userLevel, 3);
}

TEST(UsersList, EditingNormalisesTheLevelAndStoresOnlyAConfirmedPassword)
{
    struct Case {
        const char* what;
        const char* level;
        const char* password;
        const char* verify;
        const char* storedPrefix; // nullptr: nothing stored
        const char* levelShown;
        PasswordFocus focus;
    };
    const Case cases[] = {
        { "level 3", "3", "pw", "pw", "Eve            3", "3", PasswordFocus::List },
        { "level 7 becomes 5", "7", "pw", "pw", "Eve            5", "5", PasswordFocus::List },
        { "first character counts", "42", "pw", "pw", "Eve            4", "4", PasswordFocus::List },
        { "a letter counts as 0", "x", "pw", "pw", nullptr, "0", PasswordFocus::Level },
        { "level 0", "0", "pw", "pw", nullptr, "0", PasswordFocus::Level },
        { "empty level", "", "pw", "pw", nullptr, "0", PasswordFocus::Level },
        { "verify differs", "3", "pw", "pW", nullptr, "3", PasswordFocus::Verify },
        { "no verify", "3", "pw", "", nullptr, "3", PasswordFocus::Verify },
        { "no password", "3", "", "", nullptr, "3", PasswordFocus::Password },
    };
    for (const Case& c : cases) {
        FormFixture f;
        f.openList(1, 5);
        f.form.select(3);
        f.form.ok();
        f.form.fields = { QStringLiteral(" Eve "), QString::fromUtf8(c.password), QString::fromUtf8(c.verify),
            QString::fromUtf8(c.level) };
        EXPECT_EQ(f.form.ok(), PasswordForm::Outcome::Stay) << c.what;
        EXPECT_EQ(f.app.userName, QStringLiteral("Eve")) << c.what;
        EXPECT_EQ(f.form.view().focus, c.focus) << c.what;
        if (c.storedPrefix) {
            EXPECT_EQ(f.form.view().mode, PasswordMode::List) << c.what;
            EXPECT_EQ(f.header.users[2].left(16), QString::fromUtf8(c.storedPrefix)) << c.what;
            EXPECT_EQ(
                users::checkPassword(f.header.users[2], QStringLiteral("pw"), kTitle), users::PasswordCheck::Admitted)
                << c.what;
            EXPECT_EQ(f.form.view().listLines[2], QStringLiteral("3. ") + QString::fromUtf8(c.storedPrefix)) << c.what;
        } else {
            EXPECT_EQ(f.form.view().mode, PasswordMode::Edit) << c.what;
            EXPECT_TRUE(f.header.users[2].isEmpty()) << c.what;
            EXPECT_EQ(f.form.fields.level, QString::fromUtf8(c.levelShown)) << c.what;
        }
    }
}

TEST(UsersList, AnEmptyNameFreesTheSlotAndCancelLeavesItUntouched)
{
    FormFixture f;
    f.openList(1, 5);
    f.form.select(2);
    f.form.ok();
    f.form.fields.userName.clear();
    f.form.ok();
    EXPECT_TRUE(f.header.users[1].isEmpty());
    EXPECT_EQ(f.form.view().focus, PasswordFocus::UserName);

    f.form.cancel();
    EXPECT_EQ(f.form.view().mode, PasswordMode::List);
    f.form.select(5);
    f.form.ok();
    const QString before = f.header.users[4];
    f.form.fields = { QStringLiteral("Renamed"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("2") };
    EXPECT_EQ(f.form.cancel(), PasswordForm::Outcome::Stay);
    EXPECT_EQ(f.form.view().mode, PasswordMode::List);
    EXPECT_EQ(f.header.users[4], before);
    EXPECT_EQ(f.form.cancel(), PasswordForm::Outcome::CloseCancel);
}

TEST(UsersList, ClosesOnlyWithALevelFiveUser)
{
    // a new project's first users: every slot free, whoever is at the
    // keyboard manages them
    FormFixture f;
    f.header.users = {};
    f.header.setupState = 2;
    f.app.userLevel = 0;
    f.form.start(PasswordMode::List);
    EXPECT_TRUE(f.form.managesAllUsers());
    EXPECT_FALSE(f.form.view().cancelEnabled);
    EXPECT_TRUE(f.form.view().levelWarningShown);
    EXPECT_EQ(f.form.view().levelWarning, QStringLiteral("At least one user must have level 5"));
    EXPECT_EQ(f.form.cancel(), PasswordForm::Outcome::Stay);

    f.form.ok();
    EXPECT_EQ(f.form.view().focus, PasswordFocus::UserName);
    f.form.fields = { QStringLiteral("Boss"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("4") };
    f.form.ok();
    EXPECT_EQ(f.form.highestLevel(), 4);
    EXPECT_FALSE(f.form.view().cancelEnabled);
    f.form.ok();
    f.form.fields.password = f.form.fields.verify = QStringLiteral("pw");
    f.form.fields.level = QStringLiteral("5");
    f.form.ok();
    EXPECT_TRUE(f.form.view().cancelEnabled);
    EXPECT_FALSE(f.form.view().levelWarningShown);
    EXPECT_EQ(f.form.cancel(), PasswordForm::Outcome::CloseCancel);
}

TEST(UsersList, TheLoggedInUserLoweringTheirOwnLevelLosesItAtOnce)
{
    FormFixture f;
    f.header.users[3] = stored("Second", 5, "pw");
    f.openList(1, 5);
    f.form.ok();
    f.form.fields.password = f.form.fields.verify = QStringLiteral("secret");
    f.form.fields.level = QStringLiteral("2");
    f.form.ok();
    EXPECT_EQ(f.app.userLevel, 2);
    EXPECT_FALSE(f.form.managesAllUsers());
    f.form.select(4);
    EXPECT_EQ(f.form.view().currentSlot, 1);
}
