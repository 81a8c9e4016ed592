#pragma once

#include "filter/FilterEditor.h"
#include "vouchers/VoucherEntry.h"

#include <QDialog>
#include <QSize>
#include <array>
#include <functional>

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QVBoxLayout;

namespace kyo::app
{
struct AppState;
}

namespace kyo::vouchers
{

class VoucherBrowse;
class VoucherGridModel;

// The voucher window: in its entry modes it lays out the inputs in their tag
// order, shows the record of VoucherEntry and forwards every focus change,
// key and button to it; in its browse modes (Form view, Table view) it shows
// the vouchers of VoucherBrowse read-only with the browse panel.
class TFrmVou : public QDialog
{
    Q_OBJECT
public:
    TFrmVou(VoucherEntry& entry, app::AppState& app, QWidget* parent, std::function<void()> openCalculator = {});
    ~TFrmVou() override;

    // Browsing needs the browse logic and the filter builder.
    void setBrowser(VoucherBrowse* browse, filter::FilterEditor editFilter);

    // Shows the window modally in a mode (1 entry, 5 the current vouchers,
    // 6 the archive, both opening in Form view); the dialog's result.
    int showMode(int mode);
    // Lays the window out for its current mode and shows the record, without
    // running it modally (tests drive it this way too).
    void prepare(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    // One build function per panel.
    void buildHeader(QVBoxLayout& layout);
    void buildTopPanel(QVBoxLayout& layout);
    void buildAccountPanel(QVBoxLayout& layout);
    void buildSavePanel(QVBoxLayout& layout);
    void buildReentryPanel(QVBoxLayout& layout);
    void buildGrid(QVBoxLayout& layout);
    void buildBrowsePanel(QVBoxLayout& layout);
    void buildStatusLine(QVBoxLayout& layout);
    void connectEntry();
    void connectBrowse();
    void wireEntryInputs();

    // Browsing.
    bool browsing() const;
    void setupBrowse(Mode mode);
    void refreshBrowse();
    void refreshVoucherStatus();
    void showCurrentRow();
    void setInputsReadOnly(bool on);
    engine::Value shownValue(int field) const;
    QString shownText(int field) const;
    void moveRecord(int step); // -2 first, -1 prior, 1 next, 2 last
    void selectFindColumn(int field);
    void onSwitchView();
    void onFilter();
    void onEditOrReprint();
    void onDelete();
    void onFind();
    void returnToBrowse();

    QWidget* inputOfTag(int tag) const;
    void commit(int tag);
    void refresh();
    void refreshStatus();
    void applyFocus(std::optional<int> tag);
    void onEnter(int tag);
    void onLeave(int tag);
    void onSave();
    void showReentry(bool on);
    void placeReentry();
    // A date in the long date format, or in the short one the user types
    // while the field has the focus.
    QString dateText(const engine::Value& v, bool editing) const;
    QDate parseDate(const QString& text) const;
    // The amount in the edit format while the field is edited, else grouped.
    QString amountText(bool editing) const;
    // Every text again in the language now selected.
    void retranslate();

    VoucherEntry& entry_;
    app::AppState& app_;
    std::function<void()> openCalculator_;
    bool filling_ = false;
    int languageListener_ = 0;

    QWidget* PnlTop = nullptr;
    QWidget* PnlAcc = nullptr;
    QWidget* PnlSav = nullptr;
    QLineEdit* FVNum = nullptr;
    QLineEdit* FVDat = nullptr;
    QDateEdit* CmbDat = nullptr;
    QLineEdit* FVVal = nullptr;
    QDateEdit* CmbDtV = nullptr;
    QComboBox* FVCur = nullptr;
    QLineEdit* FVAmt = nullptr;
    QComboBox* FVWho = nullptr;
    QComboBox* FvDes = nullptr;
    QLineEdit* FVUsr = nullptr;
    QLineEdit* FVRfd = nullptr;
    QLineEdit* FVRfc = nullptr;
    std::array<QLineEdit*, 10> accountEdits_ {};
    std::array<QComboBox*, 10> lookups_ {};
    std::array<QLabel*, 5> seriesLabels_ {};
    std::array<QLineEdit*, 3> comments_ {};
    QLabel* LblCom = nullptr;
    QLabel* LblDat = nullptr;
    QLabel* LblTot = nullptr;
    QLabel* LblSta = nullptr;
    QGroupBox* RdgPrV = nullptr;
    std::array<QRadioButton*, 3> printChoices_ {};
    QGroupBox* RdgNxt = nullptr;
    std::array<QRadioButton*, 3> nextActions_ {};
    QPushButton* BtnOK1 = nullptr;
    QPushButton* BtnEsc = nullptr;
    QPushButton* BtnCal = nullptr;
    QFrame* PnlAm2 = nullptr;
    QLineEdit* EdtAm2 = nullptr;

    VoucherBrowse* browse_ = nullptr;
    filter::FilterEditor editFilter_;
    bool openedOnArchive_ = false;
    QTableView* DbgVou = nullptr;
    VoucherGridModel* gridModel_ = nullptr;
    QWidget* PnlCmd = nullptr;
    QPushButton* BtnBrw = nullptr;
    QPushButton* BtnFlt = nullptr;
    QPushButton* BtnEdt = nullptr;
    QPushButton* BtnDel = nullptr;
    QLabel* LblFnd = nullptr;
    QLineEdit* EdtFnd = nullptr;
    QPushButton* BtnFnd = nullptr;
    QWidget* DBNavVou = nullptr;
    QLabel* LblVou = nullptr;
    QPushButton* BtnClo = nullptr;
};

} // namespace kyo::vouchers
