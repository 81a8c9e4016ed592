#include "core/ConsoleDialogs.h"

#include <cstdio>

namespace kyo::platform {

Answer ConsoleDialogs::message(const MessageRequest& request)
{
    messages_ << request.text;
    if (!quiet_) {
        const QByteArray text = request.text.toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
    }
    // no one to ask: the answer Escape would give, the safe one
    return escapeAnswerOf(request);
}

} // namespace kyo::platform
