#pragma once

#include <QDialog>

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

} // namespace kyo::platform
