// Every window the program makes follows a switch of the language at once,
// shown or not, and back again.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "core/Translation.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

// A caption of the window: its title, or for the main window (whose title
// is the program's name in every language) its first menu.
QString captionOf(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->menuBar()->actions().isEmpty() ? QString() : main->menuBar()->actions().front()->text();
    return window->windowTitle();
}

} // namespace

TEST(LanguageSwitch, EveryWindowTakesTheNewLanguageAndGivesItBack)
{
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("EN")));
    app::TFrmAll& main = shell.mainWindow();
    const char* names[] = {"TFrmAcc", "TFrmCur", "TFrmHlp", "TFrmImp", "TFrmPas", "TFrmPrf", "TFrmPrj", "TFrmPyr", "TFrmVou"};
    std::vector<std::pair<QString, QWidget*>> windows {{QStringLiteral("TFrmAll"), &main}};
    for (const char* name : names) {
        QWidget* w = main.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name << " is not made";
        windows.emplace_back(QString::fromLatin1(name), w);
    }
    std::vector<QString> english;
    for (const auto& [name, w] : windows) {
        english.push_back(captionOf(w));
        ASSERT_FALSE(english.back().isEmpty()) << name.toStdString();
    }

    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("DE")));
    for (size_t i = 0; i < windows.size(); ++i) {
        const QString german = kyo::tr(english[i].toUtf8().constData());
        ASSERT_NE(german, english[i]) << "the catalog has no German caption for " << english[i].toStdString();
        EXPECT_EQ(captionOf(windows[i].second), german) << windows[i].first.toStdString();
    }
    test::saveScreenshot(main.findChild<QWidget*>(QStringLiteral("TFrmVou")), QStringLiteral("TFrmVou-German"));
    // the voucher window's date pickers name their months in the language
    auto* vouchers = main.findChild<QWidget*>(QStringLiteral("TFrmVou"));
    for (const char* picker : { "CmbDat", "CmbDtV" }) {
        auto* edit = vouchers->findChild<QDateEdit*>(QString::fromLatin1(picker));
        ASSERT_NE(edit, nullptr) << picker;
        EXPECT_EQ(edit->calendarWidget()->locale().standaloneMonthName(3), QStringLiteral("März")) << picker;
    }

    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("EN")));
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(captionOf(windows[i].second), english[i]) << windows[i].first.toStdString();
    EXPECT_EQ(vouchers->findChild<QDateEdit*>(QStringLiteral("CmbDat"))->calendarWidget()->locale().standaloneMonthName(3),
        QStringLiteral("March"));
}
