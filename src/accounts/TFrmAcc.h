#pragma once

#include "accounts/SeriesEditor.h"

#include <QDialog>
#include <QStyledItemDelegate>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace kyo::platform
{
class DbGrid;
class Dialogs;
class TableModel;
} // namespace kyo::platform

namespace kyo::accounts
{

// "Definition and structure of the Accounts": the editor of one account
// series. Thin: the grid edits the working copy through the account rules,
// and every decision is SeriesEditor's.
class TFrmAcc : public QDialog, public SeriesEditorView
{
    Q_OBJECT
public:
    TFrmAcc(SeriesEditorServices services, QWidget* parent = nullptr);
    ~TFrmAcc() override;

    // Opens the editor on the series and shows it modally; true when it
    // closed with OK. When the working copy cannot be made the user is told
    // and the window does not show.
    bool showSeries(int series);
    // The same without waiting (tests drive the shown window); false when
    // the editor did not open.
    bool openSeries(int series);

    SeriesEditor& editor() { return *editor_; }
    platform::TableModel& model() { return *model_; }

    // SeriesEditorView
    void workingCopyChanged() override;
    void moveToColumn(const QString& field) override;
    void budgetTotalsChanged() override;

    void retranslate();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The constructor's parts, one a panel, top to bottom.
    QLayout* buildSeriesPanel();
    QWidget* buildGrid(platform::Dialogs& dialogs);
    QLayout* buildTotalsPanel();
    QLayout* buildButtons();
    void buildMatchPanel();
    void connectControls();
    void buildColumns();
    void fillControls();
    void okClicked();
    void matchChosen(int choice);
    void matchEntryChosen(int list, int entry);
    void showMatchLabel();
    void hideMatchPanel();
    bool wheelMovesRecord(QObject* watched, QEvent* event);

    store::TDM1& dm_;
    std::unique_ptr<SeriesEditor> editor_;
    platform::TableModel* model_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    bool filling_ = false;
    bool closingAccepted_ = false;
    int languageListener_ = 0;

    platform::DbGrid* DbgAcc;
    QLabel* LblSer;
    QLineEdit* EdtSer;
    QLabel* LblMat;
    QComboBox* CmbMat;
    QFrame* PnlMat;
    QLabel* LblMatTitle;
    QLabel* LblMatIf;
    QLabel* LblMatThen;
    QLabel* LblMatInc;
    QLabel* LblMatTra;
    QLabel* LblMatExp;
    QComboBox* CmbMat1;
    QComboBox* CmbMat2;
    QComboBox* CmbMat3;
    QListWidget* lbBudTot;
    QLabel* LblTot;
    QLabel* LblInc;
    QLabel* LblCur;
    QLabel* LblExp;
    QPushButton* BtnOK1;
    QPushButton* BtnEsc;
    QMenu* PopAcc;
    QAction* MnAccNew;
    QAction* MnAccDel;
};

// Draws a budget totals line: the income total right-aligned to end 90
// pixels from the line's left edge, the currency centred on 115 pixels and
// the expense total right-aligned to end at 230 pixels.
class BudgetLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kyo::accounts
