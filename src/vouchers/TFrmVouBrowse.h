#pragma once

#include "filter/FilterEditor.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherForm.h"

class QTableView;

namespace kyo::vouchers
{

class VoucherGridModel;

// The voucher browsing window: the vouchers of VoucherBrowse, one at a time
// in the voucher form (Form view) or in a grid (Table view), with the
// navigator, Find, the filter, Delete (a cancellation) and Edit or Reprint.
// Edit and a revision after Delete run the entry in the same form and come
// back to Form view.
class TFrmVouBrowse : public VoucherForm
{
    Q_OBJECT
public:
    TFrmVouBrowse(VoucherEntry& entry, VoucherBrowse& browse, filter::FilterEditor editFilter, app::AppState& app,
        QWidget* parent, std::function<void()> openCalculator = {});

    // Shows the window modally in Form view on the current vouchers or the
    // archive; the dialog's result.
    int showVouchers(TableChoice table);
    // Lays the window out in Form view on that table without running it
    // modally (tests drive it this way too).
    void prepare(TableChoice table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void retranslate() override;
    bool browsing() const override;
    engine::Value shownValue(int field) const override;
    QString shownText(int field) const override;
    void addModeParts(const ModeLayout& layout, std::vector<std::pair<QWidget*, bool>>& parts) override;
    void editSaved() override { returnToBrowse(); }
    void entryCancelled() override { returnToBrowse(); }

private:
    void buildGrid();
    void buildBrowsePanel();
    void buildNavigator();
    void connectBrowse();

    void setupBrowse(Mode mode);
    void refreshBrowse();
    void refreshVoucherStatus();
    void showCurrentRow();
    // Navigator and page keys: first, prior, next, last.
    enum class Move { First, Prior, Next, Last };
    void moveRecord(Move move);
    bool movedByPageKey(const QKeyEvent& key);
    void selectFindColumn(int field);
    void onSwitchView();
    void onFilter();
    void onEditOrReprint();
    void onDelete();
    void onFind();
    void returnToBrowse();
    // Edit or a revision: the entry in the form.
    void enterVoucher();

    VoucherBrowse& browse_;
    filter::FilterEditor editFilter_;
    bool openedOnArchive_ = false;
    VoucherGridModel* gridModel_ = nullptr;

    QTableView* DbgVou = nullptr;
    QWidget* PnlCmd = nullptr;
    QPushButton* BtnBrw = nullptr;
    QPushButton* BtnFlt = nullptr;
    QPushButton* BtnEdt = nullptr;
    QPushButton* BtnDel = nullptr;
    QLabel* LblFnd = nullptr;
    QLineEdit* EdtFnd = nullptr;
    QPushButton* BtnFnd = nullptr;
    QWidget* DBNavVou = nullptr;
    QPushButton* NavNext = nullptr;
    QLabel* LblVou = nullptr;
    QPushButton* BtnClo = nullptr;
};

} // namespace kyo::vouchers
