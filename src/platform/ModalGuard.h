#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <vector>

namespace kyo::platform {

// A long-lived window asked to run while it is already running (a second
// click that reached the menu, a request queued before the first opened, a
// login asked for by two steps) is brought to the front instead: running it
// again inside its own run would start it over under the user's hands and
// hand the outer run a result of nothing. True when the caller must not run
// it.
inline bool alreadyRunning(QDialog* window)
{
    if (!window || !window->isVisible())
        return false;
    window->raise();
    window->activateWindow();
    return true;
}

// The same for a window made afresh for each request (a message, a file or
// printer choice, a preview): the place that makes it keeps a ModalPlace and
// asks it before making the window. The same request asked again while its
// window is up (the same message, a second preview) brings that window to
// the front and comes back with nothing done; another request (an error
// while a question is up) is shown above it as before.
class ModalPlace
{
public:
    // True when a window of this place runs for `request` (any window of
    // the place when empty); that window is brought to the front.
    bool alreadyRunning(const QString& request = {}) const;

    // Runs `window` modally as this place's window for `request`.
    int exec(QDialog& window, const QString& request = {});

private:
    struct Running {
        QPointer<QDialog> window;
        QString request;
    };
    std::vector<Running> running_;
};

} // namespace kyo::platform
