#pragma once

#include "reports/ReportDialog.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace kyo::platform {
class DbGrid;
class TableModel;
} // namespace kyo::platform

namespace kyo::reports {

// The report definition window, "Report Definition": one family's controls
// over ReportDialog, which holds every rule. Thin: each control forwards its
// event to the dialog's operation and shows the dialog's view again.
class TFrmRpt : public QDialog {
    Q_OBJECT
public:
    TFrmRpt(ReportDialog& dialog, store::TDM1& dm, QWidget* parent = nullptr);
    ~TFrmRpt() override;

    // Opens on the definition string; true when closed with Preview or Print.
    bool run();
    // Opens without waiting (tests).
    void start();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One build function per panel; each wires its own controls' events.
    void buildTitle(QVBoxLayout& layout);
    void buildPeriod(QVBoxLayout& layout);
    void buildDefinitionPanel(QVBoxLayout& layout);
    void connectDefinitionPanel();
    void buildAccountBox(QVBoxLayout& layout);
    void buildVoucherPanel(QVBoxLayout& layout);
    void connectVoucherPanel();
    void buildPredefinedBox(QVBoxLayout& layout);
    void buildSavePanel(QVBoxLayout& layout);
    void buildOutcome(QVBoxLayout& layout);
    // Runs a user's action on the dialog and shows its view again; nothing
    // while the window itself is filling its controls.
    void act(const std::function<void()>& action);
    void retranslate();
    // The view shown again, panel by panel.
    void refresh();
    void refreshPeriod();
    void refreshDefinitionPanel();
    void refreshAccountBox();
    void refreshVoucherPanel();
    void refreshPredefinedBox();
    void refreshSavePanel();
    void closeOk(ReportDialog::Output output);

    ReportDialog& dialog_;
    store::TDM1& dm_;
    bool refreshing_ = false;
    platform::TableModel* accModel_ = nullptr;
    int languageListener_ = 0;

    QLabel* LblTitle = nullptr;
    // period
    QLabel* LblDatTyp = nullptr;
    QComboBox* CmbDat = nullptr;
    QLabel* LblFrom = nullptr;
    QDateEdit* CmcFrm = nullptr;
    QLabel* LblUntil = nullptr;
    QDateEdit* CmcUnt = nullptr;
    // definition panel
    QGroupBox* PnlDef = nullptr;
    QLabel* LblSrV = nullptr;
    QComboBox* CmbSerV = nullptr;
    QLabel* LblSrH = nullptr;
    QComboBox* CmbSerH = nullptr;
    QLabel* LblTyp = nullptr;
    QWidget* PnlTyp = nullptr;
    QCheckBox* ChkInc = nullptr;
    QCheckBox* ChkTrf = nullptr;
    QCheckBox* ChkExp = nullptr;
    QLabel* LblAofV = nullptr;
    QComboBox* CmbAofV = nullptr;
    QPushButton* BtnSel = nullptr;
    QLabel* LblSlV = nullptr;
    QLabel* LblAofH = nullptr;
    QComboBox* CmbAofH = nullptr;
    QLabel* LblSlH = nullptr;
    QLabel* LblCur = nullptr;
    QComboBox* CmbCur = nullptr;
    QComboBox* CmbCua = nullptr;
    QLabel* LblLvV = nullptr;
    QLineEdit* EdtLvV = nullptr;
    QLabel* LblLvH = nullptr;
    QLineEdit* EdtLvH = nullptr;
    QCheckBox* ChkSub = nullptr;
    QCheckBox* ChkSeq = nullptr;
    // account box
    QGroupBox* BoxAcc = nullptr;
    platform::DbGrid* dbgAcc = nullptr;
    QLabel* LblTag = nullptr;
    QLabel* LblTgs = nullptr;
    QPushButton* BtnGrd = nullptr;
    // vouchers
    QGroupBox* PnlVou = nullptr;
    QPushButton* BtnFlV = nullptr;
    QComboBox* CmbNx1 = nullptr;
    QCheckBox* ChkGp1 = nullptr;
    QCheckBox* ChkSb1 = nullptr;
    QComboBox* CmbNx2 = nullptr;
    QCheckBox* ChkGp2 = nullptr;
    QCheckBox* ChkSb2 = nullptr;
    QCheckBox* ChkDts = nullptr;
    QGroupBox* BoxVou = nullptr;
    QLabel* LblV01 = nullptr;
    QLabel* LblV02 = nullptr;
    QListWidget* LstV01 = nullptr;
    QPushButton* BtnV2R = nullptr;
    QPushButton* BtnV2L = nullptr;
    QPushButton* BtnVUp = nullptr;
    QPushButton* BtnVDn = nullptr;
    QListWidget* LstV02 = nullptr;
    // predefined
    QGroupBox* BoxPre = nullptr;
    QListWidget* LstPre = nullptr;
    QGroupBox* RadRun = nullptr;
    QRadioButton* RadAut = nullptr;
    QRadioButton* RadMan = nullptr;
    // saving
    QGroupBox* PnlSav = nullptr;
    QLineEdit* EdtSav = nullptr;
    QLabel* LblSvD = nullptr;
    QLineEdit* EdtSvD = nullptr;
    QPushButton* BtnSav = nullptr;
    // outcome
    QLabel* LblErr = nullptr;
    QPushButton* BtnOK1 = nullptr;
    QPushButton* BtnOK2 = nullptr;
    QPushButton* BtnEsc = nullptr;
};

} // namespace kyo::reports
