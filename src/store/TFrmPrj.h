#pragma once

#include "store/ProjectPicker.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QAction;

namespace kyo::store {

// The project list window: "Select a project" (mode 12) or "Delete a
// project" (mode 13). Thin: every rule lives in ProjectPicker.
class TFrmPrj : public QDialog {
    Q_OBJECT
public:
    TFrmPrj(ProjectPicker& picker, QWidget* parent = nullptr);
    ~TFrmPrj() override;

    // Shows the window modally in the mode; true when it closed with OK (a
    // project is to be opened).
    bool run(ProjectPicker::Mode mode);
    // Asked by the context menu's New: the main window runs its New command.
    bool newProjectRequested() const { return newRequested_; }

    void retranslate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One build function per panel.
    void buildList();
    void buildPopupMenu();
    void connectControls();
    int languageListener_ = 0;
    void refresh();
    void acceptByMode();
    void openSelected();
    void startRename();
    void checkShare();
    void finishRename();
    void handle(ProjectPicker::Outcome outcome);

    ProjectPicker& picker_;
    QListWidget* LstPrj;
    QLineEdit* EdtPat;
    QLineEdit* EdtDes;
    QPushButton* BtnOK1;
    QPushButton* BtnCn1;
    QMenu* PopMn1;
    QAction* MnuOpn;
    QAction* MnuDel;
    QAction* MnuAdd;
    QAction* MnuRen;
    QAction* MnuShr;
    bool newRequested_ = false;
    bool renaming_ = false;
};

} // namespace kyo::store
