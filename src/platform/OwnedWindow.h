#pragma once

#include <QPointer>

namespace kyo::platform {

// The window of an installed subsystem. It is a child of the main window
// (for placement, focus and modality) but belongs to its subsystem: the
// subsystem's owner deletes it before the logic it was made over, whichever
// of the two the program happens to end first. Declared as the owner's last
// member, it goes first.
template <class Window>
class OwnedWindow {
public:
    explicit OwnedWindow(Window* window) : window_(window) {}
    ~OwnedWindow() { delete window_.data(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    Window* get() const { return window_.data(); }
    Window& operator*() const { return *window_; }
    Window* operator->() const { return window_.data(); }

private:
    QPointer<Window> window_;
};

} // namespace kyo::platform
