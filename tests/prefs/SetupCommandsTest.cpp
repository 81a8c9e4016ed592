#include "GuiTestSupport.h"

#include "core/CommandRouter.h"
#include "core/StartSequence.h"
#include "app/TFrmAll.h"
#include "core/Translation.h"
#include "lists/TFrmPyr.h"
#include "support/FakeServices.h"
#include "support/ScriptedDialogs.h"
#include "platform/TableModel.h"
#include "prefs/TFrmPrf.h"
#include "store/StoreModule.h"
#include "tools/sample/SampleProject.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;

namespace {

// The main window with the project store, the list window and the
// preferences installed as the program installs them, on the sample project.
TEST(SetupCommands, PayersDescriptionsAndPreferencesRunFromTheMainWindowOnTheSampleProject)
{
    test::ProgramFolder program;
    QTemporaryDir projects;
    const QString project = projects.path() + QStringLiteral("/Sample/");
    sample::SampleOptions options;
    options.vouchers = 30;
    sample::writeSampleProject(project, options);
    program.writeSettings({QStringLiteral("[Kyo]"), QStringLiteral("sLang=EN"), QStringLiteral("[Lang]"),
        QStringLiteral("EN=English"), QStringLiteral("DE=Deutsch"), QStringLiteral("[Prjs]"),
        QStringLiteral("Sample=") + project});

    app::AppState state;
    platform::ScriptedDialogs dialogs;
    app::ShellHooks hooks;
    app::processStart(state, program.path(), program.configHome());
    app::TFrmAll main(state, dialogs, hooks);
    main.setPrinterSource([] { return app::PrinterList {{QStringLiteral("Office")}, QStringLiteral("Office")}; });
    store::StoreModule store(state, dialogs);
    test::FakeCurrencies currencies;
    const auto storeInstalled = store::installStore({store, currencies, [&] { main.UpdateMenus(); }}, {hooks, &main});
    const auto listsInstalled = lists::installLists({store.dm(), dialogs}, {hooks, &main});
    lists::TFrmPyr* listWindow = listsInstalled->get();
    const auto prefsInstalled = prefs::installPreferences({state, store.session(), dialogs, nullptr, {}}, {hooks, &main});
    prefs::TFrmPrf* preferences = prefsInstalled->get();
    main.show();
    QApplication::processEvents();

    state.projectName = QStringLiteral("Sample");
    state.userLevel = 5 + app::kLevelAlreadyLoggedIn;
    ASSERT_TRUE(store.session().OpenProject()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();

    int rows = 0;
    for (const char* command : {"MnSetPyr", "MnSetDes"}) {
        test::whenModalShown([&](QWidget* modal) {
            EXPECT_EQ(modal, listWindow);
            rows = listWindow->model()->rowCount();
            listWindow->findChild<QAction*>(QStringLiteral("PopClo"))->trigger();
        });
        main.runCommand(QString::fromLatin1(command));
        EXPECT_GT(rows, 10) << command;
        EXPECT_FALSE(store.dm().TblPyr.isOpen());
        EXPECT_TRUE(store.dm().TblPyr.filter().isEmpty()) << command;
    }

    test::whenModalShown([&](QWidget* modal) {
        EXPECT_EQ(modal, preferences);
        auto* order = preferences->findChild<QComboBox*>(QStringLiteral("CmbYmd"));
        auto* separator = preferences->findChild<QComboBox*>(QStringLiteral("CmbSep"));
        order->setCurrentIndex(0);
        separator->setCurrentIndex(0);
        emit separator->activated(0);
        preferences->findChild<QPushButton*>(QStringLiteral("BtnOK1"))->click();
    });
    main.runCommand(QStringLiteral("MnSetPrf"));
    EXPECT_EQ(state.dateFormats.shortFormat, QStringLiteral("yy/MM/dd"));
    EXPECT_TRUE(store.session().isOpen());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    store.session().CloseProject();
}

} // namespace
