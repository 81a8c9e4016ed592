#include "GuiTestSupport.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "support/FakeServices.h"
#include "support/ScriptedDialogs.h"
#include "prefs/TFrmPrf.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kyo;

namespace
{

// A program folder with both catalogs and a settings file listing a sample
// project, the store's objects and the preferences window under a main window.
class PreferencesWindow : public ::testing::Test
{
protected:
    test::ProgramFolder program;
    QTemporaryDir projects;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    app::ShellHooks hooks;
    QMainWindow main;
    std::unique_ptr<platform::OwnedWindow<prefs::TFrmPrf>> installed;
    prefs::TFrmPrf* window = nullptr;
    QStringList printersAsked;
    int logins = 0;
    const QDate startDate { 2024, 1, 1 };
    test::FakeCurrencies currencies;

    void SetUp() override
    {
        const QString project = projects.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = 10;
        sample::writeSampleProject(project, options);
        program.writeSettings({ QStringLiteral("[Kyo]"), QStringLiteral("sLang=EN"), QStringLiteral("sPrin=Office"),
            QStringLiteral("sYmdf=dd/MM/yy"), QStringLiteral("[Lang]"), QStringLiteral("EN=English"),
            QStringLiteral("DE=Deutsch"), QStringLiteral("[Prjs]"), QStringLiteral("Demo=") + project });
        app.programFolder = program.path();
        app.settingsFile = program.settingsFile();
        app.today = QDate(2026, 3, 9);
        app::ReadSettings(app);
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        session->hooks.login = [this] {
            ++logins;
            return false;
        };
        main.setGeometry(120, 80, 640, 480);
        main.show();
        currencies.start = startDate;
        prefs::PreferencesContext context { app, *session, dialogs, &currencies,
            [this](const QString& current) {
                printersAsked << current;
                return QStringLiteral("Lab");
            } };
        installed = prefs::installPreferences(context, { hooks, &main });
        window = installed->get();
    }
    void TearDown() override
    {
        if (session->isOpen())
            session->CloseProject();
        translation::selectLanguage(program.path(), QStringLiteral("EN"));
    }
    void openProject()
    {
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 5 + app::kLevelAlreadyLoggedIn;
        ASSERT_TRUE(session->OpenProject()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    }
    template <typename T> T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Shows the window through the main window's hook and runs check on it.
    void show(std::function<void()> check)
    {
        test::whenModalShown([this, check = std::move(check)](QWidget*) {
            check();
            if (window->isVisible())
                window->reject();
        });
        hooks.preferences();
    }
    void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

TEST_F(PreferencesWindow, WithoutAProjectOnlyTheProgramWidePanelAndCancelTakesTheFormatBack)
{
    session->header.preferences = QStringLiteral("tnlxma");
    show([this] {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Set user preferences"));
        EXPECT_EQ(window->pos(), main.frameGeometry().topLeft() + QPoint(40, 60));
        EXPECT_TRUE(child<QFrame>("PnlKyo")->isVisible());
        EXPECT_FALSE(child<QFrame>("PnlPrj")->isVisible());
        EXPECT_EQ(child<QComboBox>("CmbLng")->currentText(), QStringLiteral("English"));
        EXPECT_EQ(child<QComboBox>("CmbYmd")->currentIndex(), 1);
        EXPECT_EQ(child<QComboBox>("CmbSep")->currentText(), QStringLiteral("/"));
        EXPECT_EQ(child<QLabel>("LblPrn")->text(), QStringLiteral("Office"));
        EXPECT_EQ(child<QLabel>("LblDt1")->text(), QStringLiteral("09/03/26"));
        test::saveScreenshot(window, QStringLiteral("TFrmPrf_no_project"));

        choose(child<QComboBox>("CmbYmd"), 2);
        choose(child<QComboBox>("CmbSep"), 2);
        EXPECT_EQ(app.dateFormats.shortFormat, QStringLiteral("MM.dd.yy"));
        EXPECT_EQ(child<QLabel>("LblDt1")->text(), QStringLiteral("03.09.26"));
        EXPECT_EQ(child<QComboBox>("CmbYmd")->currentText(), QStringLiteral("Month.Day.Year"));
        QTest::mouseClick(child<QPushButton>("BtnPrn"), Qt::LeftButton);
        EXPECT_EQ(child<QLabel>("LblPrn")->text(), QStringLiteral("Lab"));
        QTest::mouseClick(child<QPushButton>("BtnEsc"), Qt::LeftButton);
    });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(app.dateFormats.shortFormat, QStringLiteral("dd/MM/yy"));
    EXPECT_EQ(app.printerName, QStringLiteral("Office"));
    EXPECT_EQ(printersAsked, QStringList { QStringLiteral("Office") });
    EXPECT_EQ(session->header.preferences, QStringLiteral("tnlxma"));
}

TEST_F(PreferencesWindow, TheProjectPanelKeepsItsRulesAndOkWritesHeaderAndSettings)
{
    openProject();
    show([this] {
        ASSERT_TRUE(child<QFrame>("PnlPrj")->isVisible());
        EXPECT_TRUE(child<QCheckBox>("ChkTwo")->isChecked());
        EXPECT_TRUE(child<QCheckBox>("ChkNow")->isChecked());
        EXPECT_TRUE(child<QCheckBox>("ChkLat")->isChecked());
        EXPECT_TRUE(child<QCheckBox>("ChkNev")->isChecked());
        EXPECT_FALSE(child<QCheckBox>("ChkSwp")->isChecked());
        EXPECT_FALSE(child<QCheckBox>("ChkSub")->isChecked());
        EXPECT_EQ(child<QDateEdit>("DatBud")->date(), store::dateOfDayNumber(session->header.budgetRateDate));
        test::saveScreenshot(window, QStringLiteral("TFrmPrf_project"));

        // all three print choices off: leaving the group checks Never
        child<QCheckBox>("ChkNow")->setFocus();
        child<QCheckBox>("ChkNow")->setChecked(false);
        child<QCheckBox>("ChkLat")->setChecked(false);
        child<QCheckBox>("ChkNev")->setChecked(false);
        child<QCheckBox>("ChkSwp")->setFocus();
        EXPECT_TRUE(child<QCheckBox>("ChkNev")->isChecked());
        child<QCheckBox>("ChkSwp")->setChecked(true);

        // a budget rate date before the start moves up to it when the field is left
        QDateEdit* budget = child<QDateEdit>("DatBud");
        budget->setFocus();
        budget->setDate(QDate(2023, 6, 30));
        emit budget->editingFinished();
        EXPECT_EQ(budget->date(), startDate);
        QTest::mouseClick(child<QPushButton>("BtnOK1"), Qt::LeftButton);
    });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(session->header.preferences, QStringLiteral("TnlXMa"));
    EXPECT_EQ(session->header.budgetRateDate, store::dayNumber(startDate));
    EXPECT_EQ(app::settings::readValues(app.settingsFile).printer, QStringLiteral("Office"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(PreferencesWindow, SwitchingToGermanKeepsTheProjectOpenAndRetranslatesTheWindow)
{
    openProject();
    show([this] {
        choose(child<QComboBox>("CmbLng"), 1);
        QTest::mouseClick(child<QPushButton>("BtnOK1"), Qt::LeftButton);
    });
    EXPECT_EQ(logins, 0);
    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(app.projectName, QStringLiteral("Demo"));
    EXPECT_EQ(app.userLevel, 5);
    EXPECT_EQ(app.languageCode, QStringLiteral("DE"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Benutzereinstellungen festlegen"));

    // the window in German, with the project's panel
    show([this] {
        EXPECT_EQ(child<QComboBox>("CmbLng")->currentText(), QStringLiteral("Deutsch"));
        EXPECT_EQ(child<QComboBox>("CmbYmd")->currentText(), QStringLiteral("Tag/Monat/Jahr"));
        EXPECT_EQ(child<QPushButton>("BtnEsc")->text(), QStringLiteral("Abbrechen"));
        test::saveScreenshot(window, QStringLiteral("TFrmPrf_de"));
    });
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
}

} // namespace
