#pragma once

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

namespace kyo::app
{
struct AppState;
}

namespace kyo::vouchers
{

// The voucher window in its entry modes: lays out the inputs in their tag
// order, shows the record of VoucherEntry and forwards every focus change,
// key and button to it.
class TFrmVou : public QDialog
{
    Q_OBJECT
public:
    TFrmVou(VoucherEntry& entry, app::AppState& app, QWidget* parent, std::function<void()> openCalculator = {});
    ~TFrmVou() override;

    // Shows the window modally in a mode (1 entry); the dialog's result.
    int showMode(int mode);
    // Lays the window out for its current mode and shows the record, without
    // running it modally (tests drive it this way too).
    void prepare(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QWidget* inputOfTag(int tag) const;
    void commit(int tag);
    void refresh();
    void refreshStatus();
    void applyFocus(std::optional<int> tag);
    void onEnter(int tag);
    void onLeave(int tag);
    void onSave();
    void showReentry(bool on);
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
    QSize sizeBeforeReentry_;

    QWidget* pnlTop_ = nullptr;
    QWidget* pnlAcc_ = nullptr;
    QWidget* pnlSav_ = nullptr;
    QLineEdit* fvNum_ = nullptr;
    QLineEdit* fvDat_ = nullptr;
    QDateEdit* cmbDat_ = nullptr;
    QLineEdit* fvVal_ = nullptr;
    QDateEdit* cmbDtV_ = nullptr;
    QComboBox* fvCur_ = nullptr;
    QLineEdit* fvAmt_ = nullptr;
    QComboBox* fvWho_ = nullptr;
    QComboBox* fvDes_ = nullptr;
    QLineEdit* fvUsr_ = nullptr;
    QLineEdit* fvRfd_ = nullptr;
    QLineEdit* fvRfc_ = nullptr;
    std::array<QLineEdit*, 10> accountEdits_ {};
    std::array<QComboBox*, 10> lookups_ {};
    std::array<QLabel*, 5> seriesLabels_ {};
    std::array<QLineEdit*, 3> comments_ {};
    QLabel* lblCompany_ = nullptr;
    QLabel* lblToday_ = nullptr;
    QLabel* lblTot_ = nullptr;
    QLabel* status_ = nullptr;
    QGroupBox* rdgPrV_ = nullptr;
    std::array<QRadioButton*, 3> printChoices_ {};
    QGroupBox* rdgNxt_ = nullptr;
    std::array<QRadioButton*, 3> nextActions_ {};
    QPushButton* btnOK1_ = nullptr;
    QPushButton* btnEsc_ = nullptr;
    QPushButton* btnCal_ = nullptr;
    QFrame* pnlAm2_ = nullptr;
    QLineEdit* edtAm2_ = nullptr;
};

} // namespace kyo::vouchers
