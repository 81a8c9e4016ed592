#include "GuiTestSupport.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"
#include "SampleProjectFixture.h"

#include "core/AppState.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectPicker.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TFrmPrj.h"
#include "tools/sample/SampleProject.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kyo;

namespace {

struct ProjectWindowFixture : test::SampleProjectFixture {
    std::unique_ptr<store::ProjectPicker> picker;

    ProjectWindowFixture()
        : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR), 20,
                               {QStringLiteral("Accounts 2025=/nowhere/a/"), QStringLiteral("Demo={demo}"),
                                QStringLiteral("Foundation=/nowhere/f/")})
    {
        picker = std::make_unique<store::ProjectPicker>(app, *session, dialogs);
    }
};

} // namespace

TEST(TFrmPrj, OpensTheEntryChosenInTheList)
{
    ProjectWindowFixture f;
    store::TFrmPrj window(*f.picker);
    bool opened = false;
    test::whenModalShown([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("LstPrj"));
        auto* path = modal->findChild<QLineEdit*>(QStringLiteral("EdtPat"));
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("BtnOK1"));
        ASSERT_TRUE(list && path && ok);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Select a project"));
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(path->text(), QStringLiteral("/nowhere/a/"));
        list->setCurrentRow(1);
        EXPECT_EQ(path->text(), f.demo);
        test::saveScreenshot(modal, QStringLiteral("TFrmPrj"));
        EXPECT_EQ(kyo::platform::helpContextOf(modal), kyo::app::help::kProjects);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    opened = window.run(store::ProjectPicker::Open);
    EXPECT_TRUE(opened);
    EXPECT_EQ(f.app.projectName, QStringLiteral("Demo"));
    EXPECT_EQ(store::ProjectList::read(f.app.settingsFile).names.first(), QStringLiteral("Demo"));
}

TEST(TFrmPrj, DeleteModeRemovesTheEntryAfterAskingAndStaysOpen)
{
    ProjectWindowFixture f;
    store::TFrmPrj window(*f.picker);
    f.dialogs.answer(platform::Answer::Yes);
    test::whenModalShown([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Delete a project"));
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("LstPrj"));
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(list->count(), 2);
        EXPECT_TRUE(modal->isVisible());
        test::saveScreenshot(modal, QStringLiteral("TFrmPrj-delete"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("BtnCn1")), Qt::LeftButton);
    });
    EXPECT_FALSE(window.run(store::ProjectPicker::Delete));
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList{QStringLiteral("Delete [Foundation] from the Projects List?")});
    EXPECT_EQ(store::ProjectList::read(f.app.settingsFile).size(), 2);
}
