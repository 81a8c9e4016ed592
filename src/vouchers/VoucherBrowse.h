#pragma once

#include "engine/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace kyo::app
{
struct AppState;
}
namespace kyo::engine
{
class Query;
struct FieldDef;
} // namespace kyo::engine
namespace kyo::platform
{
class Dialogs;
}
namespace kyo::store
{
class ProjectSession;
class TDM1;
} // namespace kyo::store

namespace kyo::vouchers
{

// The table a browse works on: the values index the project's table list,
// whose first entry is KyoVou.dbf and sixth KyoVob.dbf.
enum class TableChoice : int { Current = 1, Archive = 6 };
QString tableFileOf(TableChoice choice);

// What a voucher is, from its record: the later of the rules wins.
enum class VoucherState { Plain, Imported, Cancelled, Cancellation };
VoucherState voucherStateOf(const QString& mainDebit, const QString& mainCredit, const QString& description);
// "This is an imported voucher", ...; empty for a plain voucher. Translated.
QString voucherStatusText(VoucherState state);

// The browse panel's buttons for the current voucher.
struct BrowseButtons {
    bool editAllowed = false; // the button reads "&Edit", otherwise "&Reprint"
    bool findEnabled = false;
    bool editEnabled = false;
    bool deleteEnabled = false; // "&Delete...": the cancellation
};
BrowseButtons browseButtons(TableChoice table, bool projectClosed, int userLevel, VoucherState state, int count);

// "  [00003 - 00019]"
QString rangeText(const QString& firstNumber, const QString& lastNumber);
// "This period has 12 vouchers" + " <Filter>" when filtered + the range text.
QString browseStatusLine(int count, bool filtered, const QString& range);

// The voucher field an input of Form view selects for Find: "VOU" and the
// characters 3 to 8 of its name ("FVDat" gives VOUDAT, "FCA1C" VOUA1C);
// empty for an input whose name does not start with "F".
QString findFieldOfInput(const QString& inputName);
// The typed value of Find converted to the field's type; nullopt when there
// is nothing to find (an empty text, a text that is no date for a date).
// The voucher number is padded to five digits ("7" finds 00007).
std::optional<engine::Value> findValue(const engine::FieldDef& field, const QString& typed, QDate today,
    const QString& shortDateFormat);

// Browsing the current vouchers or the archive through TDM1::QryVou, in
// Form view (mode 5) or Table view (mode 6): the statement with its filter
// and sort column, the status texts, Find, and the voucher in hand kept
// across re-queries. Knows nothing of widgets.
class VoucherPrinting;

class VoucherBrowse
{
public:
    VoucherBrowse(app::AppState& app, store::TDM1& dm, store::ProjectSession& session, platform::Dialogs& dialogs,
        VoucherPrinting& printing);

    // The main window clears the filter before each opening; the sort
    // column starts on the voucher number.
    void reset(TableChoice table);
    TableChoice tableChoice() const { return table_; }
    void setTableChoice(TableChoice table) { table_ = table; }
    const QString& filter() const { return filter_; }
    void setFilter(const QString& filter) { filter_ = filter.trimmed(); }
    const QString& sortField() const { return sortField_; }
    void setSortField(const QString& field) { sortField_ = field; }
    int findColumn() const { return findColumn_; }
    void setFindColumn(int column) { findColumn_ = column; }
    const QString& voucherInHand() const { return voucherInHand_; }
    void setVoucherInHand(const QString& number) { voucherInHand_ = number; }
    // The current voucher becomes the voucher in hand (before a re-query,
    // a switch of view, a sort, a filter, Edit and the cancellation).
    void takeCurrent();

    // "SELECT * FROM KyoVob.dbf WHERE (...) ORDER BY ..."
    QString statement(bool tableView) const;
    // Runs the statement on QryVou and finds the voucher in hand again. A
    // voucher that is no longer there (another copy changed the table)
    // leaves the result on its first record and says so in statusMessage().
    void setup(bool tableView);
    void close();
    engine::Query& query() const;
    int count() const;

    VoucherState currentState() const;
    QString currentNumber() const;
    BrowseButtons buttons() const;
    QString statusLine() const;
    const QString& rangeText() const { return range_; }
    const QString& statusMessage() const { return message_; }
    void setStatusMessage(const QString& message) { message_ = message; }

    // Find on the find column from the first record of the result, letter
    // case ignored, partial match; false (the record unchanged) when
    // nothing matches.
    bool find(const QString& typed);

    // "&Delete...": asks, cancels the current voucher (cancelVoucher), asks
    // whether to print the cancellation voucher now, later or never, and
    // whether to make a revised voucher. The table choice is the current
    // vouchers afterwards. A refusal (another copy edits it) or a failure
    // lands in statusMessage().
    struct CancelOutcome {
        bool cancelled = false;
        QString cancelledNumber;
        QString cancellationNumber;
        bool revisionWanted = false;
    };
    CancelOutcome cancelCurrent();
    // Reprint: the current voucher with "This is a REPRINT" in comment line 3.
    void reprintCurrent();

    // The titles of the 20 voucher columns from the field dictionary in the
    // language; the field names when the dictionary has none.
    QStringList columnTitles() const;

private:
    app::AppState& app_;
    store::TDM1& dm_;
    store::ProjectSession& session_;
    platform::Dialogs& dialogs_;
    VoucherPrinting& printing_;
    TableChoice table_ = TableChoice::Current;
    QString filter_;
    QString sortField_ = QStringLiteral("VOUNUM");
    int findColumn_ = 0;
    QString voucherInHand_ = QStringLiteral("0");
    QString range_;
    QString rangeOfResult() const;

    QString message_;
};

} // namespace kyo::vouchers
