#include "GuiTestSupport.h"
#include "SampleProjectFixture.h"

#include "core/CommandRouter.h"
#include "backup/BackupCommands.h"
#include "backup/InstallBackup.h"
#include "backup/TFrmRes.h"
#include "platform/HelpContext.h"
#include "store/ProjectList.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kyo;

namespace {

// The backup subsystem installed under a main window as the program does,
// on the sample project, answering the file dialogs and boxes by script.
struct RestoreWindowFixture : test::SampleProjectFixture {
    app::ShellHooks hooks;
    QMainWindow main;
    std::unique_ptr<backup::BackupSubsystem> subsystem;
    int opened = 0;
    QString archive;

    RestoreWindowFixture() : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR), 50)
    {
        main.setGeometry(100, 100, 640, 480);
        main.show();
        hooks.openProject = [this] { ++opened; };
        subsystem = backup::installBackup({app, *session, dialogs}, {hooks, &main});
        dialogs.acceptPlainBoxes(true);
        app.projectName = QStringLiteral("Demo");
        app.projectFolder = demo;
        archive = root.path() + QStringLiteral("/Demo01.zip");
        dialogs.answerFile(archive);
        dialogs.answer(platform::Answer::Yes); // the backup lies on the project's disk
        hooks.backupProject();
        EXPECT_EQ(dialogs.messageTexts().last(), QStringLiteral("Backup done: ") + archive);
        app.projectName.clear();
        dialogs.clear();
    }
};

} // namespace

TEST(TFrmRes, RestoresIntoTheFolderTypedInTheDialog)
{
    RestoreWindowFixture f;
    const QString target = f.root.path() + QStringLiteral("/restored/");
    f.dialogs.answerFile(f.archive);
    test::whenModalShown([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("TFrmRes"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Restore"));
        EXPECT_EQ(platform::helpContextOf(modal), 118);
        auto* heading = modal->findChild<QLabel*>(QStringLiteral("LblHdr"));
        auto* label = modal->findChild<QLabel*>(QStringLiteral("LblPth"));
        auto* path = modal->findChild<QLineEdit*>(QStringLiteral("EdtPth"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("BtnOK1"));
        ASSERT_TRUE(heading && label && path && ok);
        EXPECT_TRUE(heading->text().startsWith(QStringLiteral("KYO 3.0 ")));
        EXPECT_TRUE(heading->text().endsWith(QStringLiteral("\r\n=Demo")));
        EXPECT_EQ(label->text(), QStringLiteral("Enter restore path"));
        EXPECT_EQ(path->text(), f.demo);
        EXPECT_TRUE(path->hasFocus());
        EXPECT_GE(path->width(), path->fontMetrics().horizontalAdvance(f.demo));
        test::saveScreenshot(modal, QStringLiteral("TFrmRes"));
        path->clear();
        QTest::keyClicks(path, target);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    f.hooks.restoreProject();
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList{QStringLiteral("Restore done")});
    EXPECT_EQ(f.opened, 1);
    EXPECT_EQ(f.app.projectName, QStringLiteral("Demo"));
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("KyoVou.dbf")));
    const store::ProjectList list = store::ProjectList::read(f.app.settingsFile);
    EXPECT_EQ(list.folders[list.indexOf(QStringLiteral("Demo"))], target);
}

TEST(TFrmRes, CancelRestoresNothing)
{
    RestoreWindowFixture f;
    f.dialogs.answerFile(f.archive);
    const QStringList before = QDir(f.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    test::whenModalShown([](QWidget* modal) {
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("BtnCan")), Qt::LeftButton);
    });
    f.hooks.restoreProject();
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
    EXPECT_EQ(f.opened, 0);
    EXPECT_EQ(QDir(f.root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}
