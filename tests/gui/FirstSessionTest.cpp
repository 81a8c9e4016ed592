// A first session as a user meets it: the program starts, reopens the
// sample project the first-run seed names and asks for the login; no modal
// window is opened while it is open (a message handler of the window tests'
// main fails any test that does), also while the first windows open.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "tools/sample/SampleProject.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kyo;

TEST(FirstSession, TheReopenedSampleAsksForTheLoginOnceAndOpens)
{
    test::ProgramFolder folder;
    QTemporaryDir projects;
    const QString sample = projects.path() + QStringLiteral("/Sample/");
    sample::SampleOptions options;
    options.vouchers = 50;
    options.userName = QStringLiteral("DEMO");
    options.password = QStringLiteral("demo");
    sample::writeSampleProject(sample, options);
    // what the first-run seed leaves: the sample listed and to be reopened
    folder.writeSettings({ QStringLiteral("[Kyo]"), QStringLiteral("sLang=EN"), QStringLiteral("sUser=DEMO"),
        QStringLiteral("sProj=Sample"), QStringLiteral("[Lang]"), QStringLiteral("EN=English"),
        QStringLiteral("DE=Deutsch"), QStringLiteral("[Prjs]"), QStringLiteral("Sample=") + sample });
    app::GuiShell shell(folder.path(), folder.configHome());
    int logins = 0;
    std::vector<QString> opened;
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        opened.push_back(modal->objectName());
        if (modal->objectName() == QLatin1String("TFrmPas")) {
            ++logins;
            modal->findChild<QLineEdit*>(QStringLiteral("EdtUsr"))->setText(QStringLiteral("DEMO"));
            modal->findChild<QLineEdit*>(QStringLiteral("EdtPwd"))->setText(QStringLiteral("demo"));
            modal->findChild<QPushButton*>(QStringLiteral("BtnOK1"))->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->done(QMessageBox::No);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    };
    // every modal window that opens is answered, for as long as the session runs
    QTimer watcher;
    watcher.setInterval(20);
    QPointer<QWidget> handled;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal != handled) {
            handled = modal;
            answer(modal);
        } else if (!modal || !modal->isVisible()) {
            handled = nullptr;
        }
    });
    watcher.start();
    shell.show();
    for (int i = 0; i < 100 && shell.state().projectName.isEmpty(); ++i)
        QTest::qWait(20);
    QTest::qWait(200);
    EXPECT_EQ(logins, 1);
    // the windows a new user opens first, each closed again at once
    for (const char* item : { "MnVouNew", "MnVouVwC", "MnVouVwA", "MnPerRat", "MnPerImp", "MnSetCur", "MnSetPyr",
             "MnSetDes", "MnSetPrf" }) {
        QAction* action = shell.mainWindow().action(QString::fromLatin1(item));
        if (action && action->isEnabled())
            action->trigger();
        QTest::qWait(50);
    }
    EXPECT_EQ(opened.size(), 10u);
    watcher.stop();
    shell.mainWindow().close();
}
