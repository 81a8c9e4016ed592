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
    switch (request.buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

} // namespace kyo::platform
