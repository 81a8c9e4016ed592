#pragma once

#include "charts/ChartSelection.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kyo::platform
{
class Dialogs;
}
namespace kyo::reports
{
class QtReportOutput;
}

namespace kyo::charts
{

// "Charts": the kind of chart and a summary report's selection; Preview and
// Print show the chart through the report engine, Save as SVG and Export
// figures write it to a file. Thin: the rules are ChartSelection's.
class TFrmChr : public QDialog
{
    Q_OBJECT
public:
    TFrmChr(ChartSelection& selection, platform::Dialogs& dialogs, reports::QtReportOutput& output,
        QWidget* parent = nullptr);
    ~TFrmChr() override;

    // Opens modally on the user's last chart.
    void run();
    // Opens without waiting (tests).
    void start();
    void retranslate();

    // Computes and lays the chart out; false (with a message shown) when it
    // cannot be drawn. The layout is kept for the preview, the print and the SVG.
    bool prepare(ChartFigures* figures = nullptr);
    ChartReport* chart() { return chart_.get(); }

private:
    // The fields in one grid, the buttons below them.
    void build();
    QGridLayout* buildFields();
    QHBoxLayout* buildButtons();
    void connectControls();
    void refresh();
    void readControls();
    enum class Output { Preview, Print };
    // The chart in the preview window or straight to the printer.
    void deliver(Output output);
    void saveSvg();
    // the figures shown, or (null) the figures of the window's selection
    void exportFigures(const ChartFigures* shown);

    ChartSelection& selection_;
    platform::Dialogs& dialogs_;
    reports::QtReportOutput& output_;
    std::unique_ptr<ChartReport> chart_;
    bool refreshing_ = false;
    int languageListener_ = 0;

    QLabel* LblKnd;
    QComboBox* CmbKnd;
    QLabel* LblSrV;
    QComboBox* CmbSerV;
    QLabel* LblTyp;
    QCheckBox* ChkInc;
    QCheckBox* ChkExp;
    QLabel* LblLvV;
    QSpinBox* EdtLvV;
    QLabel* LblCur;
    QComboBox* CmbCur;
    QComboBox* CmbCua;
    QLabel* LblDatTyp;
    QComboBox* CmbDat;
    QLabel* LblFrom;
    QDateEdit* CmcFrm;
    QLabel* LblUntil;
    QDateEdit* CmcUnt;
    QLabel* LblAcc;
    QLineEdit* EdtAcc;
    QCheckBox* ChkStk;
    QLabel* LblFlt;
    QLineEdit* EdtFlt;
    QLabel* LblPre;
    QComboBox* CmbPre;
    QLabel* LblTgs;
    QLabel* LblErr;
    QPushButton* BtnOK1;
    QPushButton* BtnOK2;
    QPushButton* BtnSvg;
    QPushButton* BtnExp;
    QPushButton* BtnEsc;
};

} // namespace kyo::charts
