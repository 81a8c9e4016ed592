// A window asked to run while it runs is brought to the front, not run
// inside itself: no nested modal loop (the test main fails on Qt's warning
// of one), the inner request comes back at once with nothing done, and the
// window the user has open keeps its state and ends as the user ends it.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "prefs/TFrmPrf.h"
#include "store/TFrmPrj.h"

#include <QDialog>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

struct Case {
    const char* window;
    std::function<bool(QWidget*)> run; // true: the run ended with OK
};

} // namespace

TEST(ModalGuard, AWindowAskedToRunWhileItRunsIsRaisedNotNested)
{
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    const Case cases[] = {
        { "TFrmPrf", [](QWidget* w) { return static_cast<prefs::TFrmPrf*>(w)->showPreferences(); } },
        { "TFrmPrj", [](QWidget* w) { return static_cast<store::TFrmPrj*>(w)->run(store::ProjectPicker::Open); } },
    };
    for (const Case& c : cases) {
        auto* window = shell.mainWindow().findChild<QDialog*>(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr) << c.window;
        bool inner = true;
        bool stillOpen = false;
        test::whenModalShown([&](QWidget* modal) {
            ASSERT_EQ(modal, window) << c.window;
            inner = c.run(window);
            stillOpen = window->isVisible();
            window->reject();
        });
        const bool outer = c.run(window);
        EXPECT_FALSE(inner) << c.window << ": the second request ran";
        EXPECT_TRUE(stillOpen) << c.window << ": the second request closed the window";
        EXPECT_FALSE(outer) << c.window;
        EXPECT_FALSE(window->isVisible()) << c.window;
    }
}
