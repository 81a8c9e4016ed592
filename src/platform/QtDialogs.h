#pragma once

#include "core/Dialogs.h"
#include "platform/JobWindow.h"
#include "platform/ModalGuard.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kyo::platform
{

// The real boxes and file dialogs. Every box is modal over the window the
// user is working in and carries its help context, so F1 inside it opens
// the right help page (see app/TFrmHlp.h). Button captions come from the
// helper text domain.
class QtDialogs : public Dialogs
{
public:
    // fallbackParent: the window boxes belong to when no other window is
    // active (the main window); may be null.
    explicit QtDialogs(QWidget* fallbackParent = nullptr);

    void setFallbackParent(QWidget* parent) { fallbackParent_ = parent; }

    Answer message(const MessageRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> chooseFolder(const FolderRequest& request) override;
    std::optional<QString> promptText(const TextRequest& request) override;

    // Long work behind the one progress window, over the window the user works in.
    jobs::JobRunner& jobRunner() override { return runner_; }
    QtJobRunner& qtJobRunner() { return runner_; }

    // The window a box opened now would belong to.
    QWidget* currentParent() const;

private:
    std::optional<QString> runFileDialog(const FileRequest& request, bool save);

    QWidget* fallbackParent_;
    QtJobRunner runner_;
    // the boxes and dialogs up now, each by its request: the same message
    // or choice asked again while it is up is not shown a second time
    ModalPlace boxes_;
};

// A file dialog's type list entry with its patterns made case-blind
// ("*.zip" matches "BACKUP.ZIP" too), e.g.
// "Archive files (*.[zZ][iI][pP])". The dialog shows only the label.
QString caseBlindNameFilter(const FileFilter& filter);

} // namespace kyo::platform
