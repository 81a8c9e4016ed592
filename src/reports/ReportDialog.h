#pragma once

#include "definition/ReportDefinition.h"

#include <QDate>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}
namespace kyo::store {
class ProjectSession;
class TDM1;
} // namespace kyo::store

namespace kyo::reports {

using definition::ReportDefinition;

// The filter builder as the definition dialog uses it: given the folder and
// file name of the target table and the expression to start from, the new
// expression, or nullopt when the user cancelled.
using FilterBuilder
    = std::function<std::optional<QString>(const QString& folder, const QString& table, const QString& expression)>;

// Error codes of the definition (0: it can be run).
enum DefinitionError {
    kDefinitionComplete = 0,
    kNoPredefinedSelected = 1,
    kNoVerticalAccount = 6,
    kNoHorizontalAccount = 7,
    kVerticalNotEvaluable = 8,
    kHorizontalNotEvaluable = 9,
    kNoAccounts = 15,
    kNoAccountType = 20,
    kNoVoucherField = 21,
};

// Loads a tag list into TAGFLD of the accounts table (filter removed):
// clears every tag, then tags each listed account with the entry's tag
// character. Returns the number tagged; 0 for a text that is no tag list.
int TagAccounts(store::TDM1& dm, const QString& selection);

// The state and rules of the report definition dialog TFrmRpt, without
// widgets: the window shows View and forwards every user action to the
// operation of the same name; a window-less run uses the same class to refuse
// what the dialog would refuse.
class ReportDialog {
public:
    struct Context {
        app::AppState& app;
        store::TDM1& dm;
        store::ProjectSession& session;
        platform::Dialogs& dialogs;
        definition::ReportDefinition& definition;
        std::function<QStringList()> currencyCodes; // CurList, reference currency first
        FilterBuilder filterBuilder;                // may be empty: the Filter buttons then do nothing
    };

    // What the window shows. Index fields are -1 for no choice.
    struct View {
        QString title;
        int helpTopic = 0;
        bool pnlDef = false, pnlVou = false, pnlSav = false, boxPre = false, boxAcc = false;
        // period
        QString lblDatTyp, lblFrom, lblUntil;
        QStringList datEntries;
        int datIndex = 0;
        bool fromVisible = true;
        QDate from, until;
        // the pickers show the user's short date format with blanks for the
        // separators (the year in full, so a picker never changes century)
        QString pickerFormat;
        // series
        QString lblSrV, lblSrH;
        QStringList serVEntries, serHEntries;
        std::vector<int> serVDigits, serHDigits;
        int serVIndex = 0, serHIndex = 0;
        bool serVEnabled = false, serHEnabled = false, serHVisible = false;
        // types: income, transfer, expense (Q: zero totals, non-zero totals, details)
        QString lblTyp;
        std::array<QString, 3> typCaption;
        std::array<bool, 3> typChecked {}, typEnabled {};
        bool pnlTypEnabled = true;
        // selections: 0 All, 1 One or more, 2 Filter
        QString lblAofV, lblAofH, btnSelCaption, lblSlV, lblSlH;
        QStringList aofEntries;
        int aofV = 0, aofH = 0;
        bool cmbAofVVisible = true, btnSelVisible = false, aofHVisible = false;
        bool cmbAofVEnabled = true, cmbAofHEnabled = true;
        // the account box
        QString boxAccCaption, lblTag, lblTgs;
        // currency
        bool curVisible = false, cuaVisible = false;
        QStringList curEntries, cuaEntries;
        int curIndex = 0, cuaIndex = 0;
        // levels
        QString lblLvV, lblLvH;
        bool lvVVisible = false, lvHVisible = false, lvVEnabled = true, lvHEnabled = true;
        QString edtLvV, edtLvH;
        // check boxes
        bool chkSubVisible = false, chkSub = false, chkSeqVisible = false, chkSeq = false;
        QString chkSeqCaption;
        // vouchers (V)
        QStringList nxEntries; // "No Index" first
        int nx1 = 0, nx2 = 0;
        bool gp1 = false, gp2 = false, sb1 = false, sb2 = false, dts = false;
        bool gp1Enabled = true, gp2Enabled = true, sb1Enabled = true, sb2Enabled = true, dtsEnabled = true;
        bool nx2Enabled = true;
        QStringList lstV01, lstV02;
        int v01Index = 0, v02Index = 0;
        QString lblV01, lblV02;
        // predefined (P)
        QStringList preLines;
        std::vector<bool> preSelected;
        bool automatic = true;
        // saving
        QString edtSav, edtSvD;
        bool btnSavEnabled = false;
        // outcome
        QString lblErr;
        bool okEnabled = false;
    };

    explicit ReportDialog(Context context);

    View view;
    int errorCode() const { return error_; }
    int outputMode() const { return outputMode_; }
    int taggedCount() const { return tagged_; }
    QChar family() const { return family_; }

    // Opening: every control from the definition string, then the checks.
    void FormActivate();

    // Period.
    void CmbDatSelect(int index);
    void CmcFrmExit(const QDate& from);
    void CmcUntExit(const QDate& until);
    // Series, types, selections.
    void CmbSerVSelect(int index);
    void CmbSerHSelect(int index);
    void CmbCuaSelect(int index);
    void CmbCurSelect(int index);
    void ChkTypClick(int box, bool checked);
    void CmbAofVSelect(int index);
    void CmbAofHSelect(int index);
    void BtnSelClick();
    void EdtLvVEnter() { levelEntered_[0] = true; }
    void EdtLvHEnter() { levelEntered_[1] = true; }
    void EdtLvVChange(const QString& text);
    void EdtLvHChange(const QString& text);
    void setSub(bool on) { view.chkSub = on; }
    void setSeq(bool on) { view.chkSeq = on; }

    // The account box over the accounts cursor (TblAcc, filtered while the
    // box is shown): keys act on its current record.
    enum class GridKey { Space, F5, F6, F9, L, A, C };
    void dbgAccKeyDown(GridKey key, bool shift = false);
    void BoxAccExit();

    // Vouchers.
    void setSortField(int which, int entry); // CmbNx1 / CmbNx2
    void setVoucherOption(char which, bool on); // 'g' ChkGp1, 'G' ChkGp2, 's' ChkSb1, 'S' ChkSb2, 'd' ChkDts
    void BtnV2RClick();
    void BtnV2LClick();
    void BtnVUpClick();
    void BtnVDnClick();
    void selectV01(int index);
    void selectV02(int index);
    void BtnFlVClick();

    // Predefined reports.
    void LstPreClick(const std::vector<bool>& selected);
    // The question is placed at the given global position when there is one.
    void PopDelClick(int line, std::optional<QPoint> questionAt = std::nullopt);
    void setAutomatic(bool on) { view.automatic = on; }

    // Saving.
    void EdtSavChange(const QString& letter);
    void EdtSvDChange(const QString& description);
    void BtnSavClick();

    // Preview (mode 1) or Print (2): writes the definition; true when
    // the dialog may close with OK.
    bool BtnOK1Click(int mode);
    definition::ReportDefinition MakeRptString();

    void CheckSum();
    void ChkErr();
    QString SerTypFlt(int series) const;

    // The vertical and horizontal texts as they stand.
    const QString& verticalText() const { return text_[0]; }
    const QString& horizontalText() const { return text_[1]; }

    static bool isAccountFamily(QChar f);
    static bool isDefinitionFamily(QChar f);

private:
    void fillSeries();
    void fillTypes();
    void fillSelections();
    void fillLevelsAndCurrency();
    void fillVoucherFields();
    void fillPredefined();
    void FillVouLst();
    void CheckVou();
    void saveRule();
    void CmbAofSelect(int side);
    bool seriesListed(int series) const;
    int chosenMask() const;
    QString sideLabel(const QString& text) const;
    int fieldOfName(const QString& name) const;
    QString accountsTable() const;

    Context ctx_;
    QChar family_;
    bool rules_ = false;
    int error_ = 0;
    int outputMode_ = 1;
    int tagged_ = 0;
    int series_[2] = { 0, 0 };
    QString text_[2];
    int deepest_[2] = { 9, 9 };
    int lowestH_ = 0;
    bool levelEntered_[2] = { true, true };
    int boxSide_ = 0;
    bool extended1_ = false, extended2_ = false;
    // voucher fields: names padded to 10, series per field, sort-box entry per field (-1 none)
    std::array<QString, 25> fieldNames_;
    std::array<QString, 25> fieldCaptions_;
    std::array<int, 25> sortEntry_ {};
};

} // namespace kyo::reports
