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
// The runner of jobs in tests: on the calling thread, like the commands'
// runner, recording the caption of every job and the reports it made. With
// stopAtStep(n) the stop is requested at the nth report of each job (1 is
// the first; 0 never), so a test cancels at a point of its choosing, the
// same on every run.
class ScriptedJobRunner : public jobs::JobRunner {
public:
    void stopAtStep(int step) { stopAt_ = step; }
    jobs::Outcome run(const jobs::JobRequest& request, const jobs::Work& work) override;

    // The captions of the jobs run (not those run inside another), in order.
    const QStringList& titles() const { return titles_; }
    // The reports of the last job, and the texts among them.
    int steps() const { return steps_; }
    const QStringList& texts() const { return texts_; }
    // The last outcome.
    const jobs::Outcome& outcome() const { return outcome_; }

private:
    int stopAt_ = 0;
    int steps_ = 0;
    QStringList titles_;
    QStringList texts_;
    jobs::Outcome outcome_;
};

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

    // Long work runs on the calling thread; jobs() stops it where a test says.
    jobs::JobRunner& jobRunner() override { return jobs_; }
    ScriptedJobRunner& jobs() { return jobs_; }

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
    ScriptedJobRunner jobs_;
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
