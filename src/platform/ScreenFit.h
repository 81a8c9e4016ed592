#pragma once

#include <QObject>

class QWidget;

namespace kyo::platform
{

// Keeps every dialog within the screen it stands on. A dialog whose layout
// asks for more height or width than the screen has (large desktop fonts, a
// small screen, a message line that grew) gets its contents put into a
// scroll area once, its button box left below it, and its size cut to the
// screen: the user scrolls inside the window instead of losing its bottom
// edge, and Enter, Escape and the buttons stay in reach.
class ScreenFit : public QObject {
public:
    explicit ScreenFit(QObject* parent = nullptr) : QObject(parent) {}

    // Installs one filter on the application.
    static void install();

    // Fits one window now; true when it had to scroll.
    static bool fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kyo::platform
