// Windows stay within the smallest screen KYO must fit whatever the desktop
// font: what does not fit scrolls inside the window, its buttons below.
#include "GuiTestSupport.h"

#include "app/GuiShell.h"
#include "app/TFrmAll.h"
#include "platform/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <cstdio>

using namespace kyo;

namespace
{

// The application's font, larger while a test runs.
class LargerFont
{
public:
    explicit LargerFont(double factor) : saved_(QApplication::font())
    {
        QFont font = saved_;
        font.setPointSizeF(saved_.pointSizeF() * factor);
        QApplication::setFont(font);
    }
    ~LargerFont() { QApplication::setFont(saved_); }

private:
    QFont saved_;
};

// Where a window's frame ends when it stands at the screen's top-left corner.
bool fitsTheScreen(const QWidget* w)
{
    return w->width() + 2 * test::kBorderWidth <= test::kScreenWidth && w->height() <= test::kTallestWindow;
}

} // namespace

TEST(ScreenFit, ATallDialogScrollsInsideAndKeepsItsButtonsBelow)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<QLabel*> lines;
    for (int i = 0; i < 60; ++i) {
        lines.push_back(new QLabel(QStringLiteral("Line %1").arg(i)));
        lines.back()->setMinimumHeight(20);
        layout->addWidget(lines.back());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    auto* scroll = dialog.findChild<QScrollArea*>(QStringLiteral("ScrFit"));
    ASSERT_NE(scroll, nullptr) << "60 lines of 20 pixels do not fit 768 without scrolling";
    EXPECT_TRUE(fitsTheScreen(&dialog)) << dialog.width() << " x " << dialog.height();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // the lines moved into the scroll area, the buttons did not
    EXPECT_TRUE(scroll->isAncestorOf(lines.front()));
    EXPECT_TRUE(scroll->isAncestorOf(lines.back()));
    EXPECT_FALSE(scroll->isAncestorOf(buttons));
    EXPECT_TRUE(buttons->isVisible());
    EXPECT_LE(buttons->geometry().bottom(), dialog.height());
    test::saveScreenshot(&dialog, QStringLiteral("ScreenFit-tall-dialog"));
    // and the buttons still work
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // a line that grows later grows the window up to the screen, not past it
    lines.front()->setMinimumHeight(400);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fitsTheScreen(&dialog)) << dialog.width() << " x " << dialog.height();
}

TEST(ScreenFit, ADialogThatFitsIsLeftAsItIs)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("One line")));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.findChild<QScrollArea*>(QStringLiteral("ScrFit")), nullptr);
    EXPECT_EQ(dialog.layout(), layout);
}

// Every window of the program, with a desktop font twice the usual size.
TEST(ScreenFit, EveryWindowFitsTheScreenWithALargeDesktopFont)
{
    LargerFont font(2.0);
    test::ProgramFolder folder;
    app::GuiShell shell(folder.path(), folder.configHome());
    app::TFrmAll& main = shell.mainWindow();
    int windows = 0;
    for (QWidget* w : main.findChildren<QWidget*>()) {
        if (!w->isWindow() || !qobject_cast<QDialog*>(w) || !w->objectName().startsWith(QLatin1String("TFrm")))
            continue;
        ++windows;
        // the size a window takes when it is shown, then the fit
        w->adjustSize();
        const QSize asked = w->size();
        if (platform::ScreenFit::fit(w)) {
            std::printf("%s scrolls: it asked for %d x %d\n", qPrintable(w->objectName()), asked.width(), asked.height());
            test::saveScreenshot(w, w->objectName() + QStringLiteral("-large-font"));
        }
        EXPECT_TRUE(fitsTheScreen(w)) << w->objectName().toStdString() << ": " << w->width() << " x " << w->height();
        EXPECT_LE(w->minimumHeight(), test::kTallestWindow) << w->objectName().toStdString();
    }
    EXPECT_GE(windows, 13); // the progress window of long work is made for each job
}
