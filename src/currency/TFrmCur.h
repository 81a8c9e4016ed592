#pragma once

#include "currency/CurrencyEditor.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kyo::app
{
struct AppState;
}
namespace kyo::platform
{
class DbGrid;
class Dialogs;
class TableModel;
} // namespace kyo::platform
namespace kyo::store
{
class TDM1;
}

namespace kyo::currency
{

// The currencies window, "Currencies and Rates": the currency box, its code
// and decimals, and the grid of its dated rates. Thin: every rule lives in
// CurrencyEditor and the table rules.
class TFrmCur : public QDialog
{
    Q_OBJECT
public:
    TFrmCur(CurrencyEditor& editor, store::TDM1& dm, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TFrmCur() override;

    // Shows the window modally in the mode (set just before showing).
    void run(CurrencyEditor::Mode mode);
    // Opens the window without waiting (tests); run() is show() plus exec().
    void start(CurrencyEditor::Mode mode);

    void retranslate();
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One build function per panel.
    void buildInputs();
    void buildRateGrid();
    void buildButtons();
    void connectControls();
    void refresh();
    void makeGrid();
    void nameLeft();
    void decimalsLeft();

    CurrencyEditor& editor_;
    store::TDM1& dm_;
    platform::Dialogs& dialogs_;
    std::unique_ptr<platform::TableModel> model_;
    QComboBox* CmbCur;
    QLineEdit* EdtNam;
    QLineEdit* EdtDec;
    platform::DbGrid* dbgRat;
    QPushButton* BtnDel;
    QPushButton* BtnOK1;
    QPushButton* BtnEsc;
    QLabel* LblRef;
    QLabel* LblNam;
    QLabel* LblDec;
    int languageListener_ = 0;
    bool refreshing_ = false;
    int busy_ = 0;
};

} // namespace kyo::currency
