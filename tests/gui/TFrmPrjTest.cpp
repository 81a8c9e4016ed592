#include "GuiTestSupport.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"
#include "SampleProjectFixture.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectPicker.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TFrmPrj.h"
#include "share/TFrmShr.h"
#include "tools/sample/SampleProject.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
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

TEST(TFrmPrj, ChecksTheShareOfTheSelectedProjectFromItsMenu)
{
    ProjectWindowFixture f;
    store::TFrmPrj window(*f.picker);
    share::TFrmShr::setHolderProgram(QStringLiteral(KYO_PROGRAM_DIR "kyo"));
    test::whenModalShown([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("LstPrj"));
        list->setCurrentRow(1);
        auto* entry = modal->findChild<QAction*>(QStringLiteral("MnuShr"));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->text(), QStringLiteral("Check the &share..."));
        entry->trigger();
        auto* check = modal->findChild<share::TFrmShr*>(QStringLiteral("TFrmShr"));
        ASSERT_TRUE(check);
        EXPECT_TRUE(check->isVisible());
        EXPECT_EQ(kyo::platform::helpContextOf(check), kyo::app::help::kShareCheck);
        auto* report = check->findChild<QPlainTextEdit*>(QStringLiteral("MemRep"));
        auto* run = check->findChild<QPushButton*>(QStringLiteral("BtnChk"));
        ASSERT_TRUE(report && run);
        EXPECT_TRUE(check->findChild<QLabel*>(QStringLiteral("LblFol"))->text().endsWith(f.demo));
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_FALSE(run->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->isEnabled(); }, 60000));
        const QString text = report->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("Every guarantee holds."))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("need a second machine")));
        test::saveScreenshot(check, QStringLiteral("TFrmShr"));
        ASSERT_TRUE(translation::selectLanguage(QStringLiteral(KYO_PROGRAM_DIR), QStringLiteral("DE")));
        EXPECT_EQ(check->windowTitle(), QStringLiteral("Freigabe prüfen"));
        EXPECT_EQ(run->text(), QStringLiteral("&Prüfen"));
        EXPECT_EQ(entry->text(), QStringLiteral("Freigabe &prüfen..."));
        // the finished report is shown again in the new language
        EXPECT_TRUE(report->toPlainText().contains(QStringLiteral("Jede Zusage gilt."))) << report->toPlainText().toStdString();
        EXPECT_TRUE(report->toPlainText().contains(QStringLiteral("nach ")));
        EXPECT_FALSE(report->toPlainText().contains(QStringLiteral("held")));
        QCoreApplication::processEvents();  // the buttons take their new widths
        test::saveScreenshot(check, QStringLiteral("TFrmShr-German"));
        ASSERT_TRUE(translation::selectLanguage(QStringLiteral(KYO_PROGRAM_DIR), QStringLiteral("EN")));
        EXPECT_EQ(check->windowTitle(), QStringLiteral("Check the share"));
        EXPECT_EQ(report->toPlainText(), text);
        QTest::mouseClick(check->findChild<QPushButton*>(QStringLiteral("BtnCls")), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return modal->findChild<share::TFrmShr*>() == nullptr; }, 5000));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("BtnCn1")), Qt::LeftButton);
    });
    EXPECT_FALSE(window.run(store::ProjectPicker::Open));
    // the check leaves nothing of its own in the project
    EXPECT_TRUE(QDir(f.demo).entryList({QStringLiteral("KyoShare*")}, QDir::Files).isEmpty());
}

namespace {

// The share check window on a folder of its own, outside any project list.
struct ShareWindow {
    QTemporaryDir dir;
    share::TFrmShr window{dir.path() + QLatin1Char('/')};
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString text() { return window.findChild<QPlainTextEdit*>(QStringLiteral("MemRep"))->toPlainText(); }
    QStringList checkFiles() { return QDir(dir.path()).entryList({QStringLiteral("KyoShare*")}, QDir::Files); }
};

} // namespace

TEST(TFrmShr, HoldsForAProberOfAnotherCopyAndSaysWhenItHasEnded)
{
    ShareWindow w;
    w.window.show();
    QTest::mouseClick(w.button("BtnHol"), Qt::LeftButton);
    EXPECT_FALSE(w.button("BtnChk")->isEnabled());
    EXPECT_EQ(w.button("BtnCls")->text(), QStringLiteral("S&top"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.checkFiles().contains(QStringLiteral("KyoShare-token.ini")); }, 10000));
    // the other copy: kyo itself, probing the same folder
    QProcess prober;
    prober.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"), {QStringLiteral("--check-share"), w.dir.path()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return prober.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(prober.exitCode(), 0) << prober.readAll().toStdString() << w.text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.button("BtnChk")->isEnabled(); }, 10000));
    EXPECT_TRUE(w.text().contains(QStringLiteral("The holder has ended."))) << w.text().toStdString();
    EXPECT_EQ(w.button("BtnCls")->text(), QStringLiteral("Close"));
    EXPECT_EQ(w.checkFiles(), QStringList());
}

TEST(TFrmShr, StopEndsAHoldThatNobodyAnswersAndClearsUp)
{
    ShareWindow w;
    w.window.show();
    QTest::mouseClick(w.button("BtnHol"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.text().contains(QStringLiteral("Holding: ")); }, 10000));
    // Escape stops the hold first; the window stays until it has stopped
    QTest::keyClick(&w.window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.button("BtnChk")->isEnabled(); }, 10000));
    EXPECT_TRUE(w.window.isVisible());
    EXPECT_TRUE(w.text().contains(QStringLiteral("without a whole check"))) << w.text().toStdString();
    EXPECT_EQ(w.checkFiles(), QStringList());
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_FALSE(w.window.isVisible());
}
