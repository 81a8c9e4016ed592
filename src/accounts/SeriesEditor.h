#pragma once

#include "accounts/AccountRules.h"
#include "core/CurrencyService.h"
#include "accounts/BudgetTotals.h"
#include "accounts/MatchCode.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace kyo::store
{
class ProjectSession;
}

namespace kyo::accounts
{

// What the series editor needs of the program: the data module, the open
// project's session (its header), the dialogs and tones, and the currency
// list with the default currency of new accounts. Without the currency
// service the list is read from the project's KyoCur.dbf (every code in
// order of first appearance with its decimals digit) and the default
// currency is the header's h_Cur.
struct SeriesEditorServices {
    store::TDM1& dm;
    store::ProjectSession& session;
    platform::Dialogs& dialogs;
    platform::Tones& tones;
    app::CurrencyService* currencies = nullptr; // CurList (packed), SelCur
};

// What the window does for the editor's logic.
class SeriesEditorView
{
public:
    virtual ~SeriesEditorView() = default;
    // The working copy was rebuilt or written behind the grid: read it again
    // and make the sort column's title bold.
    virtual void workingCopyChanged() = 0;
    virtual void moveToColumn(const QString& field) = 0;
    virtual void budgetTotalsChanged() = 0;
};

// The logic of the account series editor (TFrmAcc): the working copy of one
// series in the scratch table Nix1.dbf, on which TblAc1 (the grid's cursor,
// watched by the account rules) and TblAc2 (look-ups and the tree check) are
// open; the physical sorting of the copy; the series name and match code;
// the budget totals; and OK, which checks the tree and merges the copy back
// into the project's KyoAcc.dbf in one atomic file replacement, so a crash
// leaves the old chart or the new one and never half of one.
//
// The exclusive open of the project's accounts table (TblAcc, made by the
// Setup > Accounts command before the editor opens) keeps any other copy of
// KYO out of the editor and out of the accounts while it is open; closing
// the editor opens TblAcc shared again.
class SeriesEditor : public AccountRulesHost
{
public:
    explicit SeriesEditor(SeriesEditorServices services, SeriesEditorView* view = nullptr);
    ~SeriesEditor() override;

    void setView(SeriesEditorView* view) { view_ = view; }
    AccountRules& rules() { return rules_; }

    // Builds the working copy of the series (0 to 4), sorts it by code,
    // reads the name and match code and the budget totals, and turns the
    // account rules on. False when it failed; the user was told ("Another
    // user is editing accounts", or the engine's error) and nothing stays
    // open.
    bool open(int series);
    bool isOpen() const { return open_; }

    // AccountRulesHost
    int series() const override { return series_; }
    QString currencyList() const override { return currencyList_; }
    QString defaultCurrency() const override;
    void moveBudget(const QString& type, const QString& currency, double amount) override;
    void sortWorkingCopy(const QString& field) override;
    void markChanged() override { changed_ = true; }
    void moveToColumn(const QString& field) override;
    void refreshWorkingCopy() override;

    // The field the working copy is sorted by (its column title is bold).
    const QString& sortField() const { return sortField_; }
    // Sort by a column's title: the account being edited is saved first.
    // False when the save was refused.
    bool sortBy(const QString& field);

    // The series name as the name field shows it.
    const QString& seriesName() const { return seriesName_; }
    void setSeriesName(const QString& name) { seriesName_ = name; }
    // The series has an account of type I, T or E.
    bool hasUserAccounts();

    // Match code and its choices; only series 1 to 4 may choose.
    const QString& matchCode() const { return matchCode_; }
    bool matchChoiceEnabled() const { return series_ != 0; }
    MatchCode::Choice matchChoice() const { return MatchCode::choiceOf(matchCode_); }
    // A choice in CmbMat; Partial system keeps the code and opens the
    // three lists (true when the match panel is to be shown).
    bool chooseMatch(MatchCode::Choice choice);
    // The entries the three lists select for the current code.
    std::array<int, 3> matchListEntries() const;
    // A choice in list 0, 1 or 2 (CmbMat1 to CmbMat3).
    void chooseMatchEntry(int list, int entry);

    // The totals from every account of the working copy.
    void totalBudgets(); // BudDisp
    const BudgetTotals& budgetTotals() const { return totals_; }
    QStringList budgetLines() const { return totals_.lines(); }

    bool changed() const { return changed_; }

    enum class AcceptResult {
        Accepted, // merged, header written: the window closes with OK
        NeedsName, // the name field now reads "?Name Series"; focus it
        Refused, // the account being edited could not be saved
        TreeFault, // the tree check failed (warning shown); focus the grid
        Failed, // the accounts could not be merged (the user was told)
    };
    // OK.
    AcceptResult accept();

    // Closing: asks "Abandon all changes?" when changed; false keeps the
    // window open.
    bool mayClose();
    // Closes the working copy, turns the rules off and gives the accounts
    // table back to every copy of KYO.
    void close();

private:
    QString projectFolder() const;
    QString loadCurrencyList() const;
    void rebuildSorted(const QString& field);
    void reopenWorkingCopy();
    void releaseAccounts();
    void totalsChanged();

    SeriesEditorServices s_;
    SeriesEditorView* view_;
    AccountRules rules_;
    int series_ = 0;
    bool open_ = false;
    bool changed_ = false;
    QString sortField_ = QStringLiteral("ACCCOD");
    QString seriesName_;
    QString matchCode_;
    QString currencyList_;
    BudgetTotals totals_;
};

// The Setup > Accounts command's lock: closes the project's accounts table
// (TblAcc) and opens it again exclusively. False when another holder (another
// copy of KYO with the project open) keeps it from succeeding; the table is
// then open shared again as before.
bool ReopenAccountsExclusive(store::TDM1& dm);

} // namespace kyo::accounts
