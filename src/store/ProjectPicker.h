#pragma once

#include "store/ProjectList.h"

#include <QString>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}

namespace kyo::store {

class ProjectSession;

// The rules of the project list window, without the window: which entry is
// selected, what the folder field shows, what OK, Delete and Rename do.
class ProjectPicker {
public:
    enum Mode { Open = 12, Delete = 13 };
    enum class Outcome { StayOpen, CloseWithOk };

    ProjectPicker(app::AppState& app, ProjectSession& session, platform::Dialogs& dialogs);

    // On showing: reads the list, selects the first entry.
    void start(Mode mode);
    Mode mode() const { return mode_; }
    const ProjectList& list() const { return list_; }
    int selected() const { return selected_; }
    bool okEnabled() const { return selected_ >= 0; }

    // The folder field (EdtPat); the user may edit it before opening.
    const QString& folderText() const { return folderText_; }
    void setFolderText(const QString& text) { folderText_ = text; }

    void select(int index);
    // OK in the window's mode; Open whatever the mode (the context menu's Open).
    Outcome accept();
    Outcome open();
    // Deletes the selected entry after asking (the project folder stays).
    void deleteSelected();
    // The in-place editor lost the focus with this text.
    void rename(const QString& typed);
    // Closing the window forgets both lists.
    void finish();

private:
    // A Yes/No question whose default button is No.
    bool confirmDefaultNo(const QString& question);
    // What is wrong with a project folder's files, empty when nothing is.
    QString damageOf(const QString& folder) const;
    void showSelected();
    void writeList(int selectedFirst = -1);

    app::AppState& app_;
    ProjectSession& session_;
    platform::Dialogs& dialogs_;
    Mode mode_ = Open;
    ProjectList list_;
    int selected_ = -1;
    QString folderText_;
    QString pendingError_;
};

} // namespace kyo::store
