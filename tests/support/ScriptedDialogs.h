#pragma once

#include "core/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kyo::platform {

// Dialogs for tests: answers come from queues the test fills beforehand, and
// every request is recorded, so a test can say "the user answered No to
// Abandon all changes?" and check what was asked afterwards. A box asked for
// with an empty answer queue, or with an answer its buttons cannot give,
// throws UnexpectedDialog: a test never hangs on a box nobody expected.
class ScriptedDialogs : public Dialogs {
public:
    struct UnexpectedDialog : std::logic_error {
        using std::logic_error::logic_error;
    };

    enum class RequestKind { Message, SaveFile, OpenFile, ChooseFolder, PromptText };
    struct Record {
        RequestKind kind;
        MessageRequest message; // for RequestKind::Message
        FileRequest file;       // for SaveFile and OpenFile
        FolderRequest folder;   // for ChooseFolder
        TextRequest prompt;     // for PromptText
    };

    // Queue answers, consumed in order.
    void answer(Answer next) { answers_.push_back(next); }
    // The user closes the next box with Escape: it gives the box's escape answer.
    void pressEscape() { answers_.push_back(std::nullopt); }
    // When set, boxes with only an OK button are answered Ok without a queued
    // answer (for tests that only check what was said).
    void acceptPlainBoxes(bool on) { acceptPlainBoxes_ = on; }
    // nullopt stands for Cancel.
    void answerFile(std::optional<QString> path) { files_.push_back(std::move(path)); }
    void answerFolder(std::optional<QString> folder) { folders_.push_back(std::move(folder)); }
    void answerText(std::optional<QString> text) { texts_.push_back(std::move(text)); }

    Answer message(const MessageRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> chooseFolder(const FolderRequest& request) override;
    std::optional<QString> promptText(const TextRequest& request) override;

    const std::vector<Record>& records() const { return records_; }
    // The message boxes only, in order.
    std::vector<MessageRequest> messages() const;
    // The texts of the message boxes, in order.
    QStringList messageTexts() const;
    // Answers still queued: a test that ends with some left expected a box that never came.
    int pendingAnswers() const;
    void clear();

private:
    std::deque<std::optional<Answer>> answers_; // nullopt: Escape
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<QString>> folders_;
    std::deque<std::optional<QString>> texts_;
    std::vector<Record> records_;
    bool acceptPlainBoxes_ = false;
};

// Tones for tests: records what would have sounded.
class ScriptedTones : public Tones {
public:
    void play(const std::vector<Tone>& tones) override { played_.push_back(tones); }
    void beep() override { ++beeps_; }

    const std::vector<std::vector<Tone>>& played() const { return played_; }
    int beeps() const { return beeps_; }
    // How many times the two refusal tones sounded.
    int refusals() const;
    void clear()
    {
        played_.clear();
        beeps_ = 0;
    }

private:
    std::vector<std::vector<Tone>> played_;
    int beeps_ = 0;
};

// Which answers a button set can give.
bool buttonsAllow(Buttons buttons, Answer answer);

} // namespace kyo::platform
