#pragma once

#include "newproject/NewProject.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kyo::newproject {

// The new-project window: lays out the controls of its four modes and hands
// every event to NewProject, which holds the rules.
class TFrmNew : public QDialog {
    Q_OBJECT
public:
    TFrmNew(NewProject& logic, QWidget* parent);
    ~TFrmNew() override;

    // Shows the window in a mode; true when it closed with OK.
    bool run(NewProject::Mode mode);

    NewProject& logic() { return logic_; }

private:
    // One build function per panel.
    void buildDescriptionPanel(QVBoxLayout& layout);
    void buildOptions(QVBoxLayout& layout);
    void buildGeneral(QVBoxLayout& layout);
    void buildErrorBox(QVBoxLayout& layout);
    void buildButtons(QVBoxLayout& layout);
    void connectRules();
    void pull();
    void push();
    void okClicked();
    void retranslate();

    NewProject& logic_;
    QWidget* PnlDes;
    QLineEdit* EdtDes;
    QLineEdit* EdtPat;
    QPushButton* BtnBrw;
    QGroupBox* GrpOpt;
    QRadioButton* RadCop;
    QRadioButton* RadNew;
    QWidget* PnlCop;
    QCheckBox* ChkClo;
    QCheckBox* ChkBal;
    QLabel* lblAcc_;
    QComboBox* CmbAcc;
    QGroupBox* GrpGen;
    QLineEdit* EdtPrj;
    QLineEdit* EdtFos;
    QLineEdit* EdtPer;
    QDateEdit* CmbDat;
    QLineEdit* EdtCur;
    QLineEdit* EdtDec;
    QLabel* LblVer;
    QGroupBox* GrpErr;
    QLabel* LblErr;
    QPushButton* BtnOK1;
    QPushButton* BtnEsc;
    QLabel* lblDes_ = nullptr;
    QLabel* lblPat_ = nullptr;
    QLabel* lblPrj_ = nullptr;
    QLabel* lblFos_ = nullptr;
    QLabel* lblMon_ = nullptr;
    QLabel* lblPer_ = nullptr;
    QLabel* lblDat_ = nullptr;
    QLabel* lblCur_ = nullptr;
    QLabel* lblDec_ = nullptr;
    bool pushing_ = false;
    int languageListener_ = 0;
};

} // namespace kyo::newproject
