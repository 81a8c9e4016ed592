#pragma once

#include "vouchers/VoucherEntry.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kyo::app
{
struct AppState;
}

namespace kyo::vouchers
{

// What the two voucher windows share: the voucher form (the inputs in their
// tag order, the save panel, the amount typed again, the status line) over
// VoucherEntry, which holds every rule. The form forwards every focus change,
// key and button to the entry; the entry window TFrmVou types new vouchers in
// it, the browsing window TFrmVouBrowse shows vouchers in it read-only and
// edits one in it.
class VoucherForm : public QDialog
{
    Q_OBJECT
public:
    ~VoucherForm() override;

protected:
    VoucherForm(VoucherEntry& entry, app::AppState& app, QWidget* parent, std::function<void()> openCalculator,
        const char* objectName);

    // The window's own panels go between the form and the status line; the
    // window calls this once they are added.
    QVBoxLayout& formLayout() { return *layout_; }
    void finishLayout();

    // The lists of the form from the entry's opening (currencies, payers,
    // descriptions, the account lookups, the shown series).
    void fillLists();
    // The entry's record in the inputs, the panels of its mode shown.
    void refresh();
    void refreshStatus();
    void applyFocus(std::optional<int> tag);
    void setInputsReadOnly(bool on);
    // Entry of a new voucher from the voucher date.
    void startEntry();
    // Every text again in the language now selected.
    virtual void retranslate();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

    // What the form shows: the entry's record, or the browsed voucher.
    virtual bool browsing() const { return false; }
    virtual engine::Value shownValue(int field) const;
    virtual QString shownText(int field) const;
    // The browsing window's panels follow the mode as well: each with
    // whether the mode shows it.
    virtual void addModeParts(const ModeLayout&, std::vector<std::pair<QWidget*, bool>>&) {}
    // After a save of an edited voucher, and after Cancel left a record:
    // the entry window closes or shows the entry again.
    virtual void editSaved() { accept(); }
    virtual void entryCancelled();

    VoucherEntry& entry_;
    app::AppState& app_;
    bool filling_ = false;

    QLabel* LblCom = nullptr;
    QLabel* LblDat = nullptr;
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
    // FVA0D, FVA0C … FVA4C and their lookups FCA0D … FCA4C
    std::array<QLineEdit*, 10> accountEdits_ {};
    std::array<QComboBox*, 10> lookups_ {};
    // LblUsr0 … LblUsr4
    std::array<QLabel*, 5> seriesLabels_ {};
    // EdtCm1 … EdtCm3
    std::array<QLineEdit*, 3> comments_ {};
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

private:
    // One build function per panel.
    void buildHeader();
    void buildTopPanel();
    void buildAccountPanel();
    void buildSavePanel();
    void buildReentryPanel();
    void buildStatusLine();
    void connectEntry();
    void wireEntryInputs();

    QWidget* inputOfTag(int tag) const;
    void commit(int tag);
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

    std::function<void()> openCalculator_;
    QVBoxLayout* layout_ = nullptr;
    int languageListener_ = 0;
};

// The property of a form input that holds its tag (Tag::VoucherDate, …).
extern const char* const kVoucherTag;
// Marks a widget whose text is joined from these catalog entries, so that
// the window shows it again in another language.
void markTranslated(QWidget* widget, std::initializer_list<const char*> pieces);
template <typename W> W* translated(W* widget, std::initializer_list<const char*> pieces)
{
    markTranslated(widget, pieces);
    return widget;
}

} // namespace kyo::vouchers
