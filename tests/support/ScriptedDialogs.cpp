#include "support/ScriptedDialogs.h"

#include <algorithm>

namespace kyo::platform {

namespace {

const char* kindLabel(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return "error";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Confirmation:
        return "confirmation";
    case MessageKind::Information:
        return "information";
    }
    return "message";
}

template <typename T> T take(std::deque<T>& queue, const char* what, const QString& title)
{
    if (queue.empty())
        throw ScriptedDialogs::UnexpectedDialog(std::string("no answer queued for the ") + what + " \""
            + title.toStdString() + "\"");
    T next = std::move(queue.front());
    queue.pop_front();
    return next;
}

} // namespace

bool buttonsAllow(Buttons buttons, Answer answer)
{
    const auto answers = answersOf(buttons);
    return std::find(answers.begin(), answers.end(), answer) != answers.end();
}

Answer ScriptedDialogs::message(const MessageRequest& request)
{
    Record record{RequestKind::Message, request, {}, {}, {}};
    records_.push_back(record);
    if (answers_.empty() && acceptPlainBoxes_ && request.buttons == Buttons::Ok)
        return Answer::Ok;
    if (answers_.empty())
        throw UnexpectedDialog(std::string("no answer queued for the ") + kindLabel(request.kind) + " \""
            + request.text.toStdString() + "\"");
    const Answer next = answers_.front().value_or(escapeAnswerOf(request));
    if (!buttonsAllow(request.buttons, next))
        throw UnexpectedDialog(std::string("the queued answer does not fit the buttons of the ")
            + kindLabel(request.kind) + " \"" + request.text.toStdString() + "\"");
    answers_.pop_front();
    return next;
}

std::optional<QString> ScriptedDialogs::saveFile(const FileRequest& request)
{
    records_.push_back({RequestKind::SaveFile, {}, request, {}, {}});
    return take(files_, "save dialog", request.title);
}

std::optional<QString> ScriptedDialogs::openFile(const FileRequest& request)
{
    records_.push_back({RequestKind::OpenFile, {}, request, {}, {}});
    return take(files_, "open dialog", request.title);
}

std::optional<QString> ScriptedDialogs::chooseFolder(const FolderRequest& request)
{
    records_.push_back({RequestKind::ChooseFolder, {}, {}, request, {}});
    auto folder = take(folders_, "folder dialog", request.title);
    if (folder && !folder->isEmpty() && !folder->endsWith(QLatin1Char('/')))
        folder->append(QLatin1Char('/'));
    return folder;
}

std::optional<QString> ScriptedDialogs::promptText(const TextRequest& request)
{
    records_.push_back({RequestKind::PromptText, {}, {}, {}, request});
    auto text = take(texts_, "text prompt", request.title);
    if (text && request.maxLength > 0)
        text->truncate(request.maxLength);
    return text;
}

std::vector<MessageRequest> ScriptedDialogs::messages() const
{
    std::vector<MessageRequest> out;
    for (const Record& record : records_)
        if (record.kind == RequestKind::Message)
            out.push_back(record.message);
    return out;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList out;
    for (const MessageRequest& message : messages())
        out << message.text;
    return out;
}

int ScriptedDialogs::pendingAnswers() const
{
    return static_cast<int>(answers_.size() + files_.size() + folders_.size() + texts_.size());
}

void ScriptedDialogs::clear()
{
    answers_.clear();
    files_.clear();
    folders_.clear();
    texts_.clear();
    records_.clear();
}

int ScriptedTones::refusals() const
{
    int count = 0;
    for (const auto& tones : played_)
        if (tones.size() == 2 && tones[0].frequencyHz == Tones::kRefusalHigh.frequencyHz
            && tones[0].durationMs == Tones::kRefusalHigh.durationMs
            && tones[1].frequencyHz == Tones::kRefusalLow.frequencyHz
            && tones[1].durationMs == Tones::kRefusalLow.durationMs)
            ++count;
    return count;
}

jobs::Outcome ScriptedJobRunner::run(const jobs::JobRequest& request, const jobs::Work& work)
{
    if (jobs::JobControl* outer = jobs::JobControl::current())
        return jobs::execute(*outer, work); // a part of the job running
    titles_ << request.title;
    steps_ = 0;
    texts_.clear();
    jobs::JobControl control([this](const jobs::Progress& p) {
        steps_ = p.step;
        if (texts_.isEmpty() || texts_.back() != p.text)
            texts_ << p.text;
        if (stopAt_ > 0 && p.step == stopAt_)
            jobs::JobControl::current()->requestStop();
    });
    outcome_ = jobs::execute(control, work);
    return outcome_;
}

} // namespace kyo::platform
