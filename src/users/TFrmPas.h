#pragma once

#include "users/PasswordForm.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace kyo::users
{

// The users window: "Login" at the opening of a project, "Users" for the
// list of the five users and for one user. Thin: every rule lives in
// PasswordForm; the window shows its view and hands it the edits' texts.
class TFrmPas : public QDialog
{
    Q_OBJECT
public:
    TFrmPas(app::AppState& app, store::ProjectHeader& header, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFrmPas() override;

    PasswordForm& form() { return form_; }

    // Shows the window modally in the mode; true when it closed with OK (a
    // successful login). The window sits 20 pixels right of and 30 below the
    // main window's corner.
    bool run(PasswordMode mode);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One build function per panel.
    void buildProjectPanel(QVBoxLayout& layout);
    void buildUserList(QVBoxLayout& layout);
    void buildUserPanel(QVBoxLayout& layout);
    void buildVerifyPanel(QVBoxLayout& layout);
    void buildButtons(QVBoxLayout& layout);
    void connectControls();
    void okClicked();
    void listRowChanged(int row);
    void finish(PasswordForm::Outcome outcome);
    void takeFields();
    void showView();
    void applyFocus();

    PasswordForm form_;
    int languageListener_ = 0;
    QFrame* PnlPrj;
    QLabel* LblPrj;
    QListWidget* LstUsr;
    QFrame* PnlUsr;
    QLabel* LblUsr;
    QLineEdit* EdtUsr;
    QLabel* LblPwd;
    QLineEdit* EdtPwd;
    QFrame* PnlPw2;
    QLabel* LblPw2;
    QLineEdit* EdtPw2;
    QLabel* LblLev;
    QLineEdit* EdtLev;
    QLabel* LblMax;
    QPushButton* BtnOK1;
    QPushButton* BtnEsc;
};

} // namespace kyo::users
