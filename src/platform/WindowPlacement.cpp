#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kyo::platform
{

namespace
{

// Room for a title bar and borders a window manager adds to a window that
// has not been shown yet (its frame is not known then).
constexpr int kTitleBar = 30;
constexpr int kBorder = 4;

} // namespace

void placeOnScreen(QWidget* window, QPoint wanted)
{
    if (!window)
        return;
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(wanted);
        return;
    }
    const QRect room = screen->availableGeometry();
    // the frame once shown: what the window manager adds is known only then
    QSize frame = window->frameGeometry().size();
    const QSize client = window->isVisible() ? window->size() : window->sizeHint().expandedTo(window->size());
    frame = frame.expandedTo(client + QSize(2 * kBorder, kTitleBar + kBorder));
    const int x = std::max(room.left(), std::min(wanted.x(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - frame.height()));
    window->move(x, y);
}

void placeBeside(QWidget* window, const QWidget* mainWindow, QPoint offset)
{
    if (!window || !mainWindow)
        return;
    placeOnScreen(window, mainWindow->frameGeometry().topLeft() + offset);
}

} // namespace kyo::platform
