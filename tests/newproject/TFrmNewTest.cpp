#include "GuiTestSupport.h"
#include "NewProjectFixture.h"

#include "core/CommandRouter.h"
#include "newproject/InstallNewProject.h"
#include "platform/HelpContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace kyo;

namespace
{

// The subsystem installed under a main window as the program does, over the
// fixture's session.
struct WindowFixture : test::NewProjectFixture {
    app::ShellHooks hooks;
    QMainWindow main;
    std::unique_ptr<newproject::NewProjectSubsystem> subsystem;

    WindowFixture()
    {
        main.setGeometry(100, 100, 640, 480);
        main.show();
        subsystem = newproject::installNewProject(context(), { hooks, &main });
    }
};

template <class W>
W* child(QWidget* window, const char* name)
{
    W* found = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// Closes the window a failed check left open, so the test ends instead of waiting.
struct Closer {
    QWidget* window;
    ~Closer()
    {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
};

void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(TFrmNew, DescriptionAndSourceStepsCopyTheOpenProject)
{
    WindowFixture f;
    ASSERT_TRUE(f.openSource());
    const QString target = f.folder("Copy");
    test::whenModalShown([&](QWidget* w) {
        const Closer closer { w };
        EXPECT_EQ(w->objectName(), QStringLiteral("TFrmNew"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("New Project"));
        EXPECT_EQ(platform::helpContextOf(w), 114);
        EXPECT_EQ(w->pos(), f.main.frameGeometry().topLeft() + QPoint(20, 30));
        auto* des = child<QLineEdit>(w, "EdtDes");
        auto* path = child<QLineEdit>(w, "EdtPat");
        auto* ok = child<QPushButton>(w, "BtnOK1");
        auto* err = child<QGroupBox>(w, "GrpErr");
        ASSERT_TRUE(des && path && ok && err);
        EXPECT_EQ(w->focusWidget(), des);
        EXPECT_EQ(ok->text(), QStringLiteral("&Next"));
        EXPECT_EQ(path->text(), f.root.path() + QLatin1Char('/'));
        EXPECT_FALSE(child<QGroupBox>(w, "GrpOpt")->isVisible());
        EXPECT_FALSE(child<QGroupBox>(w, "GrpGen")->isVisible());
        EXPECT_TRUE(child<QPushButton>(w, "BtnBrw")->isVisible());
        EXPECT_FALSE(err->isVisible());
        test::saveScreenshot(w, QStringLiteral("TFrmNew-0-description"));

        // a refused folder shows the error group and stays
        type(des, QStringLiteral("Copy#"));
        type(path, QStringLiteral("/home/anna/kyo-2.1"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(des->text(), QStringLiteral("Copy"));
        EXPECT_TRUE(err->isVisible());
        auto* message = child<QLabel>(w, "LblErr");
        EXPECT_EQ(message->text(), QStringLiteral("Unable to create path\nSelect another folder"));
        EXPECT_GE(message->width(), message->fontMetrics().horizontalAdvance(QStringLiteral("Select another folder")));
        test::saveScreenshot(w, QStringLiteral("TFrmNew-0-error"));

        type(path, target);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(err->isVisible());
        EXPECT_TRUE(child<QGroupBox>(w, "GrpOpt")->isVisible());
        EXPECT_FALSE(child<QWidget>(w, "PnlDes")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(w, "BtnBrw")->isVisible());
        auto* copy = child<QRadioButton>(w, "RadCop");
        EXPECT_TRUE(copy->isEnabled() && copy->isChecked());
        EXPECT_TRUE(child<QWidget>(w, "PnlCop")->isVisible());
        auto* close = child<QCheckBox>(w, "ChkClo");
        auto* balances = child<QCheckBox>(w, "ChkBal");
        auto* account = child<QComboBox>(w, "CmbAcc");
        EXPECT_TRUE(close->isVisible() && close->isChecked());
        EXPECT_FALSE(account->isEnabled());
        // the window keeps its size and its buttons their places while the
        // user works in the step
        auto* cancel = child<QPushButton>(w, "BtnEsc");
        const QSize size = w->size();
        const QPoint cancelAt = cancel->mapTo(w, QPoint(0, 0));
        auto unmoved = [&](const char* after) {
            EXPECT_EQ(w->size(), size) << after;
            EXPECT_EQ(cancel->mapTo(w, QPoint(0, 0)), cancelAt) << after;
            EXPECT_EQ(ok->mapTo(w, QPoint(0, 0)).y(), cancelAt.y()) << after;
        };
        QTest::mouseClick(balances, Qt::LeftButton, {}, QPoint(5, balances->height() / 2));
        unmoved("ticking the balances");
        EXPECT_TRUE(balances->isChecked());
        EXPECT_TRUE(account->isEnabled());
        EXPECT_EQ(account->count(), 2);
        EXPECT_EQ(account->itemText(0), QStringLiteral("400000 Sales"));
        account->setCurrentIndex(1);
        test::saveScreenshot(w, QStringLiteral("TFrmNew-1-source"));
        // the new project alone hides the copy's options
        QTest::mouseClick(child<QRadioButton>(w, "RadNew"), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(child<QWidget>(w, "PnlCop")->isVisible());
        unmoved("choosing a new project");
        QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(5, 5));
        unmoved("choosing the copy again");
        QTest::mouseClick(balances, Qt::LeftButton, {}, QPoint(5, balances->height() / 2));
        account->setCurrentIndex(1);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(f.hooks.newProject());
    EXPECT_EQ(f.app.projectName, QStringLiteral("Copy"));
    EXPECT_EQ(store::readHeader(target, f.app.today).projectCode, QStringLiteral("*410000"));
    EXPECT_TRUE(store::readHeader(f.source, f.app.today).closed);
}

TEST(TFrmNew, CompletionRefusesAnEmptyNameAndCompletesTheProject)
{
    WindowFixture f;
    const QString folder = f.folder("Fresh");
    QDir().mkpath(folder);
    newproject::MakeJob job;
    job.folder = folder;
    job.sourceFolder = job.programFolder = f.app.programFolder;
    job.header = store::readHeader(f.app.programFolder, f.app.today);
    job.settingsFile = f.app.settingsFile;
    job.name = QStringLiteral("Fresh");
    ASSERT_EQ(newproject::makeProject(job), newproject::MakeOutcome::Made);
    f.app.projectName = QStringLiteral("Fresh");
    test::whenModalShown([&](QWidget* w) {
        const Closer closer { w };
        auto* ok = child<QPushButton>(w, "BtnOK1");
        auto* title = child<QLineEdit>(w, "EdtPrj");
        auto* currency = child<QLineEdit>(w, "EdtCur");
        auto* period = child<QLineEdit>(w, "EdtPer");
        auto* date = child<QDateEdit>(w, "CmbDat");
        ASSERT_TRUE(ok && title && currency && period && date);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_EQ(w->focusWidget(), title);
        EXPECT_TRUE(child<QGroupBox>(w, "GrpGen")->isVisible());
        EXPECT_TRUE(child<QLabel>(w, "LblVer")->isVisible());
        EXPECT_FALSE(child<QWidget>(w, "PnlDes")->isVisible());
        EXPECT_FALSE(child<QGroupBox>(w, "GrpOpt")->isVisible());
        EXPECT_EQ(period->text(), QStringLiteral("1"));
        EXPECT_EQ(date->date(), QDate(2025, 1, 1));
        EXPECT_EQ(child<QLineEdit>(w, "EdtDec")->text(), QStringLiteral("2"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(f.tones.refusals(), 1);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->focusWidget(), title);
        QTest::keyClicks(title, QStringLiteral("fresh ltd"));
        EXPECT_EQ(title->text(), QStringLiteral("FRESH LTD"));
        type(period, QStringLiteral("3"));
        currency->setFocus();
        QTest::keyClick(currency, Qt::Key_Home);
        QTest::keyClicks(currency, QStringLiteral("chf"));
        EXPECT_EQ(currency->text(), QStringLiteral("CHF"));
        test::saveScreenshot(w, QStringLiteral("TFrmNew-3-completion"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    f.dialogs.acceptPlainBoxes(true);
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    const store::ProjectHeader header = store::readHeader(folder, f.app.today);
    EXPECT_EQ(header.title, QStringLiteral("FRESH LTD"));
    EXPECT_EQ(header.currency, QStringLiteral("CHF"));
    EXPECT_EQ(header.monthsPerPeriod, 3);
    EXPECT_EQ(f.session->period.firstDay, QDate(2025, 1, 1));
}
