#pragma once

#include "core/ShellPlace.h"
#include "platform/OwnedWindow.h"

#include <memory>

#include "prefs/Preferences.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kyo::app
{
struct ShellHooks;
}

namespace kyo::prefs
{

// The preferences window "Set user preferences": the program-wide panel
// PnlKyo always, the project's panel PnlPrj while a project is open. Thin:
// every rule lives in Preferences.
class TFrmPrf : public QDialog
{
    Q_OBJECT
public:
    // Without a printer set-up in the context the system's set-up dialog is used.
    TFrmPrf(PreferencesContext context, QWidget* mainWindow = nullptr);
    ~TFrmPrf() override;

    // Shows the window modally; true when it closed with OK.
    bool showPreferences();

    Preferences& preferences() { return prefs_; }

    void retranslate();

public slots:
    void reject() override;

private:
    void build();
    // One build function per panel.
    void buildProgramPanel(QVBoxLayout& layout);
    void buildBar(QVBoxLayout& layout);
    void buildProjectPanel(QVBoxLayout& layout);
    void buildButtons(QVBoxLayout& layout);
    void connectControls();
    void refresh();
    void pushDateFormat();
    void confirm();
    void focusMoved(QWidget* from, QWidget* to);
    void leaveBudgetDate();

    Preferences prefs_;
    app::AppState& app_;
    QWidget* mainWindow_;
    int languageListener_ = 0;

    QFrame* PnlKyo;
    QLabel* LblLng;
    QComboBox* CmbLng;
    QLabel* LblYmd;
    QComboBox* CmbYmd;
    QLabel* LblSep;
    QComboBox* CmbSep;
    QPushButton* BtnPrn;
    QLabel* LblPrn;
    QLabel* LblDt1;
    QLabel* LblDt2;
    QLabel* LblDt3;
    QFrame* ShpBar;
    QFrame* PnlPrj;
    QCheckBox* ChkTwo;
    QGroupBox* GrpPrV;
    QCheckBox* ChkNow;
    QCheckBox* ChkLat;
    QCheckBox* ChkNev;
    QCheckBox* ChkSwp;
    QCheckBox* ChkSub;
    QLabel* LblBud;
    QDateEdit* DatBud;
    QPushButton* BtnOK1;
    QPushButton* BtnEsc;
};

// Makes the preferences window and fills the main window's hook for Setup >
// Preferences. The window is a child of the main window.
std::unique_ptr<platform::OwnedWindow<TFrmPrf>> installPreferences(
    const PreferencesContext& context, const app::ShellPlace& shell);

} // namespace kyo::prefs
