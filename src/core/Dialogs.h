#pragma once

#include "core/Job.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kyo::engine {
class EngineError;
}

namespace kyo::platform {

// Everything KYO asks of the user goes through Dialogs, and every sound
// through Tones, so logic never touches a widget and a test can answer in
// the user's place (ScriptedDialogs) and check what was asked.

// The four kinds of message box.
enum class MessageKind { Error, Warning, Confirmation, Information };

// The fixed button sets a box may carry.
enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };

// What the user chose. Closing a box with Escape or the window's close
// button gives the "negative" answer of its set: Ok for Ok, No for YesNo,
// Cancel for OkCancel and YesNoCancel.
enum class Answer { Ok, Cancel, Yes, No };

// The caption of an answer's button ("&Yes", "&No", "OK", "Cancel") and of
// the help button, translated in the helper text domain.
QString answerCaption(Answer answer);
QString helpButtonCaption();
// The title a box of that kind carries when the caller gives none: the
// application title "KYO" for every kind; kindName is the kind's own
// translated name ("Error", "Warning", "Confirm", "Information") for
// implementations that show it as well.
QString defaultTitle(MessageKind kind);
QString kindName(MessageKind kind);
// The answers a button set can give, in the order the buttons are shown.
std::vector<Answer> answersOf(Buttons buttons);

// The "negative" answer of a button set: Ok for Ok, No for YesNo, Cancel for
// OkCancel and YesNoCancel.
Answer negativeAnswer(Buttons buttons);
struct MessageRequest;
// The answer Escape gives a box: its own escapeAnswer, else the negative
// answer of its button set.
Answer escapeAnswerOf(const MessageRequest& request);

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString text;                  // already translated and joined
    Buttons buttons = Buttons::Ok;
    int helpContext = 0;           // 0: the active window's help context
    QString title;                 // empty: the application title "KYO"
    std::optional<QPoint> topLeft; // global position, when the caller places the box
    QString details;               // shown behind a "Details" button (the statement of an engine error)
    // The button Enter presses (empty: the first of the set) and the answer
    // Escape gives (empty: the set's negative answer). A box whose negative
    // answer destroys work names a safer one here.
    std::optional<Answer> defaultAnswer = std::nullopt;
    std::optional<Answer> escapeAnswer = std::nullopt;
};

// One entry of a file dialog's type list, e.g. {"Archive files (*.zip)", {"*.zip"}}.
// Patterns match without regard to letter case.
struct FileFilter {
    QString label;
    QStringList patterns;
};

struct FileRequest {
    QString title;
    QString folder;          // initial folder; empty: the dialog's own choice
    QString fileName;        // initial file name (save dialog)
    QString defaultSuffix;   // appended when the user types a name without one, e.g. "zip"
    std::vector<FileFilter> filters;
    bool mustExist = true;   // open dialog: only an existing file is accepted
    bool confirmOverwrite = true; // save dialog
};

struct FolderRequest {
    QString title;
    QString folder;          // preselected folder
};

struct TextRequest {
    QString title;
    QString label;
    QString text;            // initial text
    int maxLength = 0;       // 0: no limit
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual Answer message(const MessageRequest& request) = 0;
    // The chosen file as an absolute path, or nullopt when cancelled.
    virtual std::optional<QString> saveFile(const FileRequest& request) = 0;
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    // The chosen folder, always ending with '/', or nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(const FolderRequest& request) = 0;
    virtual std::optional<QString> promptText(const TextRequest& request) = 0;
    // Where long work runs (see core/Job.h): the windows' runner shows a
    // progress window with Cancel; without one a job runs on the calling
    // thread and shows nothing.
    virtual jobs::JobRunner& jobRunner();

    // The usual boxes. Texts are passed already translated.
    void error(const QString& text, int helpContext = 0)
    {
        message({MessageKind::Error, text, Buttons::Ok, helpContext, {}, {}, {}});
    }
    void warning(const QString& text, int helpContext = 0)
    {
        message({MessageKind::Warning, text, Buttons::Ok, helpContext, {}, {}, {}});
    }
    void information(const QString& text, int helpContext = 0)
    {
        message({MessageKind::Information, text, Buttons::Ok, helpContext, {}, {}, {}});
    }
    Answer ask(MessageKind kind, const QString& text, Buttons buttons, int helpContext = 0)
    {
        return message({kind, text, buttons, helpContext, {}, {}, {}});
    }
    // The one way a failure of the table engine reaches the user: what was
    // being done (context, the start of the sentence, may be empty), then the
    // engine's message and the file, with the statement behind "Details"; a
    // table another copy holds or a file that is no table is said in the
    // system's words instead (userMessage), the engine's account behind "Details".
    void engineError(const engine::EngineError& error, const QString& context = {}, int helpContext = 0);
    // A confirmation with Yes and No; true for Yes.
    bool confirm(const QString& text, int helpContext = 0)
    {
        return ask(MessageKind::Confirmation, text, Buttons::YesNo, helpContext) == Answer::Yes;
    }
};

struct Tone {
    int frequencyHz = 0;
    int durationMs = 0;
};

class Tones {
public:
    virtual ~Tones() = default;

    // Plays the tones one after the other and returns when the last has ended.
    virtual void play(const std::vector<Tone>& tones) = 0;
    // The plain system beep.
    virtual void beep() = 0;

    // The two falling tones that tell the user an entry was refused.
    void refusal() { play({kRefusalHigh, kRefusalLow}); }

    static constexpr Tone kRefusalHigh{720, 200};
    static constexpr Tone kRefusalLow{480, 300};
};

} // namespace kyo::platform
