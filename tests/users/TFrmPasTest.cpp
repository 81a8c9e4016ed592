#include "GuiTestSupport.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"
#include "users/InstallUsers.h"
#include "users/TFrmPas.h"
#include "users/PasswordCode.h"
#include "users/UserEntry.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

const QString kSampleUser = QStringLiteral("DEMO");
const QString kSamplePassword = QStringLiteral("demo");

// A sample project listed in its own Kyo.ini, the objects an opening needs,
// a main window and the users subsystem installed on them.
struct UsersFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    app::ShellHooks shell;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    QWidget mainWindow;
    std::unique_ptr<platform::OwnedWindow<users::TFrmPas>> installed;
    users::TFrmPas* window = nullptr;
    QString project;

    explicit UsersFixture(bool withUser = true)
    {
        project = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = 60;
        if (withUser) {
            options.userName = kSampleUser;
            options.password = kSamplePassword;
        }
        sample::writeSampleProject(project, options);
        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 12, 24);
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 0;
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Prjs]\r\nDemo=") + project.toUtf8() + "\r\n");
        ini.close();
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        dialogs.acceptPlainBoxes(true);
        mainWindow.setGeometry(100, 80, 640, 480);
        mainWindow.show();
        installed = users::installUsers({ app, *session, dialogs }, { shell, &mainWindow });
        window = installed->get();
    }

    store::ProjectHeader headerOnDisk() const { return store::readHeader(project, app.today); }
};

template <typename W> W* child(QWidget* window, const char* name)
{
    W* widget = window->findChild<W*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void fill(QWidget* modal, const char* name, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(modal, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

void click(QWidget* modal, const char* name)
{
    child<QPushButton>(modal, name)->click();
}

} // namespace

TEST(TFrmPasLogin, AnOlderEntryLogsInAndIsUpgraded)
{
    UsersFixture f;
    // the sample writes the stored form; a project of older days holds the
    // salt-and-code form
    store::ProjectHeader old = f.headerOnDisk();
    ASSERT_EQ(users::entryForm(old.users[0]), users::EntryForm::Stored);
    old.users[0] = users::userEntry(kSampleUser, 5, 123, old.title, kSamplePassword);
    ASSERT_TRUE(store::writeHeader(f.project, old));
    ASSERT_EQ(users::entryForm(f.headerOnDisk().users[0]), users::EntryForm::Legacy);
    bool shown = false;
    test::whenModalShown([&](QWidget* modal) {
        shown = true;
        EXPECT_EQ(modal, f.window);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Login"));
        EXPECT_FALSE(modal->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(modal->pos(), f.mainWindow.pos() + QPoint(20, 30));
        EXPECT_TRUE(child<QFrame>(modal, "PnlPrj")->isVisible());
        EXPECT_EQ(child<QLabel>(modal, "LblPrj")->text(), QStringLiteral("KYO SAMPLE PROJECT"));
        EXPECT_FALSE(child<QListWidget>(modal, "LstUsr")->isVisible());
        EXPECT_FALSE(child<QFrame>(modal, "PnlPw2")->isVisible());
        EXPECT_EQ(child<QPushButton>(modal, "BtnOK1")->text(), QStringLiteral("OK"));
        EXPECT_EQ(child<QPushButton>(modal, "BtnEsc")->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(modal->focusWidget(), child<QLineEdit>(modal, "EdtUsr"));
        QLineEdit* password = child<QLineEdit>(modal, "EdtPwd");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);

        // a wrong password: the window stays, silent, on the selected password
        fill(modal, "EdtUsr", QStringLiteral("demo"));
        fill(modal, "EdtPwd", QStringLiteral("wrong"));
        QTest::keyClick(password, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(modal->focusWidget(), password);
        EXPECT_EQ(password->selectedText(), QStringLiteral("wrong"));
        EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
        test::saveScreenshot(modal, QStringLiteral("TFrmPas-login"));
        EXPECT_EQ(kyo::platform::helpContextOf(modal), kyo::app::help::kUsers);

        fill(modal, "EdtPwd", kSamplePassword);
        click(modal, "BtnOK1");
    });
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.app.loggedInUser, 1);
    EXPECT_EQ(f.app.userLevel, 5);
    EXPECT_EQ(f.app.userName, QStringLiteral("demo"));
    EXPECT_TRUE(child<QLineEdit>(f.window, "EdtPwd")->text().isEmpty());

    // the login wrote the entry again in the stored form, at once
    const QString upgraded = f.headerOnDisk().users[0];
    EXPECT_EQ(users::entryForm(upgraded), users::EntryForm::Stored);
    EXPECT_EQ(upgraded.left(16), QStringLiteral("DEMO           5"));

    // the next opening starts on the password of the last user, and the
    // stored entry admits the same password
    f.session->CloseProject();
    f.app.projectName = QStringLiteral("Demo");
    test::whenModalShown([&](QWidget* modal) {
        EXPECT_EQ(child<QLineEdit>(modal, "EdtUsr")->text(), QStringLiteral("demo"));
        EXPECT_EQ(modal->focusWidget(), child<QLineEdit>(modal, "EdtPwd"));
        fill(modal, "EdtPwd", kSamplePassword);
        click(modal, "BtnOK1");
    });
    ASSERT_TRUE(f.session->OpenProject());
    EXPECT_EQ(f.app.userLevel, 5);
    EXPECT_EQ(f.headerOnDisk().users[0], upgraded);

    // Cancel fails the opening
    f.session->CloseProject();
    f.app.projectName = QStringLiteral("Demo");
    test::whenModalShown([&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_EQ(f.app.userLevel, 0);
}

TEST(TFrmPasList, ANewProjectDefinesItsFirstUsersThenLogsIn)
{
    UsersFixture f(false);
    ASSERT_EQ(f.headerOnDisk().setupState, 2);
    int step = 0;
    test::whenModalShown([&](QWidget* modal) {
        ++step;
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Users"));
        QListWidget* list = child<QListWidget>(modal, "LstUsr");
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->count(), 5);
        EXPECT_EQ(list->currentRow(), 0);
        // the columns of the list line up: every glyph is as wide as the others
        const QFontMetrics metrics(list->font());
        for (QChar c : QStringLiteral("iW0 .|"))
            EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('M'))) << QString(c).toStdString();
        EXPECT_EQ(modal->focusWidget(), list);
        EXPECT_FALSE(child<QFrame>(modal, "PnlUsr")->isVisible());
        EXPECT_FALSE(child<QFrame>(modal, "PnlPrj")->isVisible());
        QPushButton* close = child<QPushButton>(modal, "BtnEsc");
        EXPECT_EQ(child<QPushButton>(modal, "BtnOK1")->text(), QStringLiteral("&Edit"));
        EXPECT_EQ(close->text(), QStringLiteral("&Close"));
        EXPECT_FALSE(close->isEnabled());
        QLabel* warning = child<QLabel>(modal, "LblMax");
        EXPECT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->text(), QStringLiteral("At least one user must have level 5"));
        test::saveScreenshot(modal, QStringLiteral("TFrmPas-first-users"));

        // Escape cannot close the list while no user has level 5
        QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_TRUE(modal->isVisible());

        // a double click edits the slot
        const QPoint second = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
        EXPECT_EQ(list->currentRow(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
        EXPECT_TRUE(child<QFrame>(modal, "PnlPw2")->isVisible());
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(modal->focusWidget(), child<QLineEdit>(modal, "EdtUsr"));
        EXPECT_EQ(child<QLineEdit>(modal, "EdtLev")->text(), QStringLiteral("0"));
        fill(modal, "EdtUsr", QStringLiteral("Boss"));
        fill(modal, "EdtPwd", QStringLiteral("b0ss"));
        fill(modal, "EdtPw2", QStringLiteral("b0ss"));
        fill(modal, "EdtLev", QStringLiteral("9"));
        test::saveScreenshot(modal, QStringLiteral("TFrmPas-new-user"));
        click(modal, "BtnOK1");
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->item(1)->text(), QStringLiteral("2. Boss           5"));
        EXPECT_FALSE(warning->isVisible());
        EXPECT_TRUE(close->isEnabled());

        // the login follows, with the user just defined
        test::whenModalShown([&](QWidget* login) {
            ++step;
            EXPECT_EQ(login->windowTitle(), QStringLiteral("Login"));
            EXPECT_EQ(child<QLineEdit>(login, "EdtUsr")->text(), QStringLiteral("Boss"));
            fill(login, "EdtPwd", QStringLiteral("b0ss"));
            click(login, "BtnOK1");
        });
        click(modal, "BtnEsc");
    });
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(f.app.loggedInUser, 2);
    EXPECT_EQ(f.app.userLevel, 5);
    const store::ProjectHeader onDisk = f.headerOnDisk();
    EXPECT_EQ(onDisk.users[1].left(16), QStringLiteral("Boss           5"));
    EXPECT_EQ(users::entryForm(onDisk.users[1]), users::EntryForm::Stored);
}

TEST(TFrmPasEdit, AUserBelowTheHighestLevelChangesOnlyTheirOwnPassword)
{
    UsersFixture f;
    f.app.userLevel = 14; // logged in already: no login window
    ASSERT_TRUE(f.session->OpenProject());
    f.session->header.users[2]
        = users::storedEntry(QStringLiteral("Clerk"), 3, QStringLiteral("old"), f.session->header.title)
              .value_or(QString());
    f.app.loggedInUser = 3;
    f.app.userLevel = 3;
    ASSERT_TRUE(f.shell.usersWindow);
    test::whenModalShown([&](QWidget* modal) {
        QListWidget* list = child<QListWidget>(modal, "LstUsr");
        EXPECT_EQ(list->currentRow(), 2);
        list->setCurrentRow(0); // snaps back to their own slot
        EXPECT_EQ(list->currentRow(), 2);
        EXPECT_TRUE(child<QPushButton>(modal, "BtnEsc")->isEnabled());
        test::saveScreenshot(modal, QStringLiteral("TFrmPas-users"));

        click(modal, "BtnOK1");
        QLineEdit* name = child<QLineEdit>(modal, "EdtUsr");
        QLineEdit* level = child<QLineEdit>(modal, "EdtLev");
        EXPECT_EQ(name->text(), QStringLiteral("Clerk"));
        EXPECT_FALSE(name->isEnabled());
        EXPECT_EQ(level->text(), QStringLiteral("3"));
        EXPECT_FALSE(level->isEnabled());
        EXPECT_EQ(modal->focusWidget(), child<QLineEdit>(modal, "EdtPwd"));
        EXPECT_EQ(child<QLineEdit>(modal, "EdtPw2")->echoMode(), QLineEdit::Password);

        // a verify that differs is emptied and nothing is stored
        fill(modal, "EdtPwd", QStringLiteral("new"));
        fill(modal, "EdtPw2", QStringLiteral("neW"));
        click(modal, "BtnOK1");
        EXPECT_TRUE(child<QFrame>(modal, "PnlPw2")->isVisible());
        EXPECT_TRUE(child<QLineEdit>(modal, "EdtPw2")->text().isEmpty());
        EXPECT_EQ(modal->focusWidget(), child<QLineEdit>(modal, "EdtPw2"));
        test::saveScreenshot(modal, QStringLiteral("TFrmPas-user"));

        // Escape goes back to the list without storing
        QTest::keyClick(modal->focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(list->isVisible());

        click(modal, "BtnOK1");
        fill(modal, "EdtPwd", QStringLiteral("new"));
        fill(modal, "EdtPw2", QStringLiteral("new"));
        click(modal, "BtnOK1");
        EXPECT_TRUE(list->isVisible());
        click(modal, "BtnEsc");
    });
    f.shell.usersWindow();
    const QString entry = f.session->header.users[2];
    EXPECT_EQ(entry.left(16), QStringLiteral("Clerk          3"));
    EXPECT_EQ(
        users::checkPassword(entry, QStringLiteral("new"), f.session->header.title), users::PasswordCheck::Admitted);
    EXPECT_EQ(f.app.userLevel, 3);
    f.session->CloseProject();
}
