#pragma once

#include "import/ImportSession.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace kyo::import
{

// The import window: shows an ImportSession and forwards its events.
class TFrmImp : public QDialog
{
public:
    TFrmImp(ImportSession& session, platform::Dialogs& dialogs, QWidget* mainWindow);
    ~TFrmImp() override;

    // Opens the window modally (the session opened first).
    void showImport();

    ImportSession& session() { return s_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // One build function per panel.
    void buildModeRow(QVBoxLayout& layout);
    void buildNavigator(QHBoxLayout& row);
    void buildImportPanel(QVBoxLayout& layout);
    void buildTargetRows(QGridLayout& grid);
    void buildAutomaticPanel(QVBoxLayout& layout);
    void buildMessagePanel(QVBoxLayout& layout);
    void buildPrintPanel(QVBoxLayout& layout);
    void buildButtons(QVBoxLayout& layout);
    void connectCommands();
    void retranslate();
    void display();
    void sourceLeft();
    void browse();

    ImportSession& s_;
    platform::Dialogs& dialogs_;
    bool updating_ = false;
    int languageListener_ = 0;

    QPushButton* BtnHis;
    QPushButton* BtnSet;
    QPushButton* BtnAut;
    QButtonGroup* modes_;
    QFrame* PnlImp;
    QLabel* LblSrc;
    QLineEdit* EdtSrc;
    QPushButton* BtnBrw;
    QLabel* LblVs0;
    QLineEdit* EdtVs0;
    QLabel* LblVs1;
    QLineEdit* EdtVs1;
    QLabel* LblPrj;
    std::array<QLabel*, 5> LblSr {};
    std::array<QComboBox*, 5> CmbSr {};
    std::array<QLabel*, 5> LblDt {};
    std::array<QComboBox*, 5> CmbDt {};
    QLabel* LblVT0;
    QLineEdit* EdtVT0;
    QLabel* LblVT1;
    QLineEdit* EdtVT1;
    QCheckBox* ChkSum;
    QLineEdit* EdtDat;
    QFrame* NavImp;
    std::array<QToolButton*, 4> nav_ {};
    QFrame* PnlAut;
    QTableWidget* dbgAut;
    QLabel* LblTag;
    QLabel* PnlMsg;
    QFrame* PnlPrn;
    QLabel* LblCnt;
    QGroupBox* RdgPrV;
    std::array<QRadioButton*, 3> print_ {};
    QPushButton* BtnGo1;
    QPushButton* BtnEsc;
};

} // namespace kyo::import
