// Every window the program makes follows a switch of the language at once,
// shown or not, and back again.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "core/Translation.h"

#include <QAbstractButton>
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

// The texts of a window's buttons that the catalogs translate, with the
// button: what a switch must change.
std::vector<std::pair<QAbstractButton*, QString>> translatedButtons(QWidget* window)
{
    std::vector<std::pair<QAbstractButton*, QString>> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window || b->text().isEmpty())
            continue;
        buttons.emplace_back(b, b->text());
    }
    return buttons;
}

QString german(const QString& english)
{
    const QString own = kyo::tr(english.toUtf8().constData());
    return own != english ? own : kyo::trHelper(english.toUtf8().constData());
}

} // namespace

TEST(LanguageSwitch, EveryWindowTakesTheNewLanguageAndGivesItBack)
{
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("EN")));
    app::TFrmAll& main = shell.mainWindow();
    const char* names[] = {"TFrmAcc", "TFrmChr", "TFrmCur", "TFrmFlt", "TFrmHlp", "TFrmImp", "TFrmNew", "TFrmPas",
        "TFrmPrf", "TFrmPrj", "TFrmPyr", "TFrmRes", "TFrmRpt", "TFrmVou", "TFrmVouBrowse"};
    std::vector<std::pair<QString, QWidget*>> windows {{QStringLiteral("TFrmAll"), &main}};
    for (const char* name : names) {
        QWidget* w = main.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name << " is not made";
        windows.emplace_back(QString::fromLatin1(name), w);
    }
    std::vector<QString> english;
    std::vector<std::vector<std::pair<QAbstractButton*, QString>>> buttons;
    for (const auto& [name, w] : windows) {
        english.push_back(captionOf(w));
        ASSERT_FALSE(english.back().isEmpty()) << name.toStdString();
        buttons.push_back(translatedButtons(w));
    }

    ASSERT_TRUE(translation::selectLanguage(folder.path(), QStringLiteral("DE")));
    for (size_t i = 0; i < windows.size(); ++i) {
        // a caption German writes as English does ("Filter") proves nothing
        // of itself: then a button must show the switch
        const QString title = kyo::tr(english[i].toUtf8().constData());
        EXPECT_EQ(captionOf(windows[i].second), title) << windows[i].first.toStdString();
        int switched = title != english[i] ? 1 : 0;
        int buttonsSwitched = 0;
        for (const auto& [button, text] : buttons[i]) {
            const QString expected = german(text);
            if (expected == text)
                continue;
            ++buttonsSwitched;
            EXPECT_EQ(button->text(), expected) << windows[i].first.toStdString() << " " << button->objectName().toStdString();
        }
        EXPECT_GT(switched + buttonsSwitched, 0) << windows[i].first.toStdString() << ": the switch shows nowhere";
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
    for (size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(captionOf(windows[i].second), english[i]) << windows[i].first.toStdString();
        for (const auto& [button, text] : buttons[i])
            EXPECT_EQ(button->text(), text) << windows[i].first.toStdString() << " " << button->objectName().toStdString();
    }
    EXPECT_EQ(vouchers->findChild<QDateEdit*>(QStringLiteral("CmbDat"))->calendarWidget()->locale().standaloneMonthName(3),
        QStringLiteral("March"));
}
