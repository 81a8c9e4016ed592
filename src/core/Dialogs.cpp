#include "core/Dialogs.h"

#include "core/EngineMessages.h"
#include "core/Translation.h"
#include "engine/EngineError.h"

namespace kyo::platform {

QString answerCaption(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return kyo::trHelper(NH_("OK"));
    case Answer::Cancel:
        return kyo::trHelper(NH_("Cancel"));
    case Answer::Yes:
        return kyo::trHelper(NH_("&Yes"));
    case Answer::No:
        return kyo::trHelper(NH_("&No"));
    }
    return {};
}

QString helpButtonCaption() { return kyo::trHelper(NH_("&Help")); }

QString defaultTitle(MessageKind) { return QStringLiteral("KYO"); }

QString kindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return kyo::trHelper(NH_("Error"));
    case MessageKind::Warning:
        return kyo::trHelper(NH_("Warning"));
    case MessageKind::Confirmation:
        return kyo::trHelper(NH_("Confirm"));
    case MessageKind::Information:
        return kyo::trHelper(NH_("Information"));
    }
    return {};
}

std::vector<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    return {Answer::Ok};
}

void Dialogs::engineError(const engine::EngineError& error, const QString& context, int helpContext)
{
    // the context reads as the start of the sentence: "The currencies could not be saved: "
    MessageRequest request;
    request.kind = MessageKind::Error;
    request.helpContext = helpContext;
    if (error.kind() == engine::EngineError::Kind::Other) {
        request.text = context + error.message();
        if (!error.file().isEmpty())
            request.text += QLatin1Char('\n') + error.file();
        request.details = error.statement();
    } else {
        // a table another copy holds, a file that is no table: the user reads
        // it in the system's words and what to do; the engine's account
        // stands under Details
        const UserMessage m = userMessage(error);
        request.text = context + m.text;
        request.details = m.details;
    }
    message(request);
}

Answer escapeAnswerOf(const MessageRequest& request)
{
    return request.escapeAnswer ? *request.escapeAnswer : negativeAnswer(request.buttons);
}

Answer negativeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    }
    return Answer::Ok;
}

jobs::JobRunner& Dialogs::jobRunner()
{
    static jobs::DirectRunner direct;
    return direct;
}

} // namespace kyo::platform
