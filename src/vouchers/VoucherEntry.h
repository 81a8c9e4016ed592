#pragma once

#include "engine/Value.h"
#include "vouchers/VoucherPrinting.h"
#include "vouchers/VoucherRules.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace kyo::app
{
struct AppState;
}
namespace kyo::currency
{
class Currencies;
}
namespace kyo::platform
{
class Tones;
}
namespace kyo::store
{
class ProjectSession;
class TDM1;
class TDM2;
} // namespace kyo::store

namespace kyo::vouchers
{

// The voucher window's modes: 1 to 4 enter vouchers, 5 and 6 browse them.
enum class Mode : int { New = 1, Copy = 2, Edit = 3, Revision = 4, Form = 5, Table = 6 };
enum class PrintChoice : int { Now, Later, Never };
enum class NextAction : int { NewVoucher, CopyVoucher, Exit };
enum class StatusColour { Normal, Warning, Error };

struct EntryContext {
    app::AppState& app;
    store::TDM1& dm;
    store::TDM2& dm2;
    store::ProjectSession& session;
    currency::Currencies& currencies;
    platform::Tones& tones;
    VoucherPrinting& printing;
};

// What of the window each mode shows.
struct ModeLayout {
    bool entryPanels; // PnlTop, PnlAcc
    bool grid;
    bool savePanel; // PnlSav and both date pickers
    bool nextAction;
    bool browseCommands;
    bool navigator; // and FVNum, FVUsr enabled
    bool runningTotal; // LblTot
};
ModeLayout layoutOf(Mode mode);

// Voucher entry without the window: the record being entered lives in
// TDM1::TblVou (the window's controls write into it through setValue), and
// this class keeps the rules, the checks, the save with its numbering and
// print-queue upkeep, and what the status line shows.
class VoucherEntry
{
public:
    explicit VoucherEntry(EntryContext context);
    ~VoucherEntry();
    VoucherEntry(const VoucherEntry&) = delete;
    VoucherEntry& operator=(const VoucherEntry&) = delete;

    // Showing the window in a mode (1 entry, 5 current, 6 archive): opens
    // the lists and the accounts cursor and sets the mode up.
    void open(Mode mode);
    // Sets the current mode up (New appends the next voucher, Copy the copy,
    // Edit and Revision the voucher in hand); browsing calls it too.
    void setupMode();
    void setMode(Mode mode) { mode_ = mode; }
    Mode mode() const { return mode_; }
    // The mode the last set-up laid the window out for: Copy shows its
    // running total although the copy is then entered as New.
    Mode layoutMode() const { return layoutMode_; }
    void setVoucherInHand(const QString& number) { voucherInHand_ = number; }
    // The last set-up of Edit was refused (another copy edits the voucher, or
    // it was cancelled meanwhile): the mode is back to Form view and the
    // status message says why.
    bool editRefused() const { return editRefused_; }
    // The next Revision set-up prefills from this cancellation voucher (the
    // reversal of the voucher in hand) instead of the voucher in hand.
    void setRevisionSource(const QString& cancellationNumber) { revisionSource_ = cancellationNumber; }
    const QString& voucherInHand() const { return voucherInHand_; }
    // Leaving the window: queries closed, filter removed, unsaved record dropped.
    void close();

    // The record being entered.
    engine::Value value(int field) const;
    QString text(int field) const; // trailing blanks dropped
    void setValue(int field, const engine::Value& v);
    // A record is being entered or edited (not after a save that ended the
    // entry, nor after Cancel): only then do the window's inputs write into it.
    bool recordInEntry() const;
    QString comment(int line) const { return comments_[static_cast<size_t>(line)]; }
    void setComment(int line, const QString& text);
    const CommentLines& comments() const { return comments_; }

    // Lists the window offers.
    const QStringList& currencyCodes() const { return currencyCodes_; }
    const QStringList& payerItems() const { return payerItems_; }
    const QStringList& descriptionItems() const { return descriptionItems_; }
    // The lookup list of a series: code and description of each account of
    // its list query (TDM2::QryAc0 to QryAc4).
    std::vector<std::pair<QString, QString>> accountList(int series);
    int amountDecimals() const { return decimals_; }
    QString amountEditFormat() const;
    QString amountDisplayFormat() const;
    bool seriesShown(int series) const;
    bool upperCaseCodes(int series) const;
    QString seriesName(int series) const;
    double runningTotal() const { return runningTotal_; }

    // The print and next-action choices.
    bool printChoiceEnabled(PrintChoice choice) const;
    PrintChoice printChoice() const { return printChoice_; }
    void setPrintChoice(PrintChoice choice) { printChoice_ = choice; }
    NextAction nextAction() const { return nextAction_; }
    void setNextAction(NextAction action) { nextAction_ = action; }

    // Field rules. Each returns the tag the focus is to move to, if any (a
    // failing check's field, or the next account field after an automatic
    // fill). Entry is off while the window moves the focus itself.
    bool entryOn() const { return entryOn_ && !suspended_; }
    void suspendEntry(bool on) { suspended_ = on; }
    std::optional<int> enterField(int tag);
    // The field checks from tag `from` to `to`; false at the first failing
    // one (its tag in failedTag()).
    bool checkFields(int from, int to);
    int failedTag() const { return failedTag_; }
    // The account check of an account field: the message, empty when the
    // code is accepted (the code may have been replaced).
    QString checkAccount(int tag);
    // The account filter of an account field, as it is applied to TblAcc.
    QString accountFilterFor(int tag);
    // The next account field after tag that is shown; the first comment line after the last.
    int nextAccountTag(int tag) const;
    // Leaving the currency: true when the code is one of the project's
    // currencies (it becomes the project currency); false keeps the focus.
    bool leaveCurrency();
    void leaveVoucherDate();
    void leavePayer();
    void leaveDescription();

    // Save and Cancel.
    enum class SaveOutcome {
        Refused, // a check failed or the amounts differed; focus the failed tag
        ReentryShown, // the amount is to be typed again in the re-entry box
        Saved, // the next voucher is set up (or the window returns to Form view)
        Closed, // "Exit": the window closes with OK
    };
    SaveOutcome save();
    bool reentryShown() const { return reentryShown_; }
    void setReentryAmount(double amount) { reentryAmount_ = amount; }
    // Escape in the re-entry box: the typed amount counts as 0.
    SaveOutcome escapeReentry();
    // Edit returns to Form view (true); other modes close the window.
    bool cancel();
    // Set when the last save changed the mode to Form view.
    std::optional<int> focusRequest() { return std::exchange(focusRequest_, std::nullopt); }

    // The status line.
    QString statusText() const;
    StatusColour statusColour() const;
    const QString& statusMessage() const { return statusMessage_; }
    bool errorFlag() const { return errorFlag_; }
    int warnedField() const { return warnedField_; }
    void setStatusMessage(const QString& message) { statusMessage_ = message; }

private:
    QString checkField(int tag);
    void fail(int tag, const QString& message);
    void appendNew();
    void refuseEdit(const QString& message);
    void takeVoucherInHand(std::vector<engine::Value>& fields, bool& found);
    void appendWith(const std::vector<engine::Value>& fields);
    void setupAmountFormats();
    QString provisionalNumber();
    QString mainAccountType(int tag);
    // Why an existing code was refused (a type rule, sub-accounts): ": " and
    // the reason, or empty for a code the series does not hold.
    QString whyNotAccepted(int tag, const QString& code);
    void keepPrintQueue(const QString& number);
    bool allowSubAccounts() const;
    QDate workingDate() const;

    EntryContext ctx_;
    Mode mode_ = Mode::New;
    Mode layoutMode_ = Mode::New;
    QString voucherInHand_ = QStringLiteral("0");
    double runningTotal_ = 0;
    CommentLines comments_;
    QStringList currencyCodes_, payerItems_, descriptionItems_;
    int decimals_ = 2;
    PrintChoice printChoice_ = PrintChoice::Never;
    NextAction nextAction_ = NextAction::NewVoucher;
    bool entryOn_ = false;
    bool suspended_ = false;
    int failedTag_ = 0;
    int warnedField_ = 0;
    QString statusMessage_;
    bool errorFlag_ = false;
    bool reentryShown_ = false;
    double rememberedAmount_ = 0;
    double reentryAmount_ = 0;
    QString provisional_;
    std::optional<int> focusRequest_;
    bool editRefused_ = false;
    QString revisionSource_;
};

} // namespace kyo::vouchers
