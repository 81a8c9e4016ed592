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
    void pull();
    void push();
    void okClicked();
    void retranslate();

    NewProject& logic_;
    QWidget* pnlDes_;
    QLineEdit* edtDes_;
    QLineEdit* edtPat_;
    QPushButton* btnBrw_;
    QGroupBox* grpOpt_;
    QRadioButton* radCop_;
    QRadioButton* radNew_;
    QWidget* pnlCop_;
    QCheckBox* chkClo_;
    QCheckBox* chkBal_;
    QLabel* lblAcc_;
    QComboBox* cmbAcc_;
    QGroupBox* grpGen_;
    QLineEdit* edtPrj_;
    QLineEdit* edtFos_;
    QLineEdit* edtPer_;
    QDateEdit* cmbDat_;
    QLineEdit* edtCur_;
    QLineEdit* edtDec_;
    QLabel* lblVer_;
    QGroupBox* grpErr_;
    QLabel* lblErr_;
    QPushButton* btnOk_;
    QPushButton* btnEsc_;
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
