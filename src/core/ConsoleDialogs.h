#pragma once

#include "core/Dialogs.h"

#include <QStringList>

namespace kyo::platform {

// The dialogs of a command run without a window (kyo --check, --report,
// --balance, --backup, --restore): every message is written to the error
// stream and kept, every question takes the answer the box would give on
// Escape, and no file or folder is chosen. The caller decides from its
// results, never from what was said.
class ConsoleDialogs : public Dialogs {
public:
    // quiet: keep the messages without writing them.
    explicit ConsoleDialogs(bool quiet = false) : quiet_(quiet) {}

    Answer message(const MessageRequest& request) override;
    std::optional<QString> saveFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> openFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const FolderRequest&) override { return std::nullopt; }
    std::optional<QString> promptText(const TextRequest&) override { return std::nullopt; }

    // Long work shows its progress as a line on the terminal.
    jobs::JobRunner& jobRunner() override { return runner_; }

    const QStringList& messages() const { return messages_; }

private:
    bool quiet_;
    jobs::TerminalRunner runner_;
    QStringList messages_;
};

} // namespace kyo::platform
