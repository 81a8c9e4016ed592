#include "platform/ModalGuard.h"

#include <algorithm>

namespace kyo::platform {

bool ModalPlace::alreadyRunning(const QString& request) const
{
    for (const Running& running : running_) {
        if (request.isEmpty() || running.request == request) {
            if (platform::alreadyRunning(running.window.data()))
                return true;
        }
    }
    return false;
}

int ModalPlace::exec(QDialog& window, const QString& request)
{
    running_.push_back({ &window, request });
    const QPointer<QDialog> ran(&window);
    const int result = window.exec();
    // the entry of this run goes, whichever runs ended meanwhile
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                       [&](const Running& running) { return running.window.isNull() || running.window == ran; }),
        running_.end());
    return result;
}

} // namespace kyo::platform
