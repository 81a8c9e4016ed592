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
// widgets: the window shows View and forwards every user action to its
// operation (the comment beside each names the handler it came from, the
// control's name and its event); a window-less run uses the same class to refuse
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
    // How the report goes out: the values are the run's output modes.
    enum class Output { Preview = 1, Print = 2 };
    int outputMode() const { return static_cast<int>(outputMode_); }
    int taggedCount() const { return tagged_; }
    QChar family() const { return family_; }

    // Opening: every control from the definition string, then the checks.
    void open(); // FormActivate

    // Period.
    void selectDateKind(int index); // CmbDatSelect
    void setFrom(const QDate& from); // CmcFrmExit
    void setUntil(const QDate& until); // CmcUntExit
    // Series, types, selections.
    void selectVerticalSeries(int index); // CmbSerVSelect
    void selectHorizontalSeries(int index); // CmbSerHSelect
    void selectCurrencyMode(int index); // CmbCuaSelect
    void selectCurrency(int index); // CmbCurSelect
    void setAccountType(int box, bool checked); // ChkTypClick: box 0 income, 1 transfer, 2 expense
    void selectVerticalAccounts(int index); // CmbAofVSelect
    void selectHorizontalAccounts(int index); // CmbAofHSelect
    void openAccountBox(); // BtnSelClick
    void enterVerticalLevel() { levelEntered_[0] = true; } // EdtLvVEnter
    void enterHorizontalLevel() { levelEntered_[1] = true; } // EdtLvHEnter
    void setVerticalLevel(const QString& text); // EdtLvVChange
    void setHorizontalLevel(const QString& text); // EdtLvHChange
    void setSub(bool on) { view.chkSub = on; }
    void setSeq(bool on) { view.chkSeq = on; }

    // The account box over the accounts cursor (TblAcc, filtered while the
    // box is shown): keys act on its current record.
    enum class GridKey { Space, F5, F6, F9, L, A, C };
    void accountBoxKey(GridKey key, bool shift = false); // dbgAccKeyDown
    void closeAccountBox(); // BoxAccExit

    // Vouchers.
    void setSortField(int which, int entry); // CmbNx1 / CmbNx2
    void setVoucherOption(char which, bool on); // 'g' ChkGp1, 'G' ChkGp2, 's' ChkSb1, 'S' ChkSb2, 'd' ChkDts
    void addVoucherField(); // BtnV2RClick
    void removeVoucherField(); // BtnV2LClick
    void moveVoucherFieldUp(); // BtnVUpClick
    void moveVoucherFieldDown(); // BtnVDnClick
    void selectAvailableField(int index); // LstV01
    void selectChosenField(int index); // LstV02
    void editVoucherFilter(); // BtnFlVClick

    // Predefined reports.
    void selectPredefined(const std::vector<bool>& selected); // LstPreClick
    // The question is placed at the given global position when there is one.
    void deletePredefined(int line, std::optional<QPoint> questionAt = std::nullopt); // PopDelClick
    void setAutomatic(bool on) { view.automatic = on; }

    // Saving.
    void setSaveLetter(const QString& letter); // EdtSavChange
    void setSaveDescription(const QString& description); // EdtSvDChange
    void savePredefined(); // BtnSavClick

    // Preview or Print: writes the definition; true when the dialog may
    // close with OK.
    bool confirm(Output output); // BtnOK1Click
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
    void fillVoucherLists(); // FillVouLst
    void checkVoucherFields(); // CheckVou
    void saveRule();
    void selectAccounts(int side); // CmbAofSelect
    bool seriesListed(int series) const;
    int chosenMask() const;
    QString sideLabel(const QString& text) const;
    int fieldOfName(const QString& name) const;
    QString accountsTable() const;

    Context ctx_;
    QChar family_;
    bool rules_ = false;
    int error_ = 0;
    Output outputMode_ = Output::Preview;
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
