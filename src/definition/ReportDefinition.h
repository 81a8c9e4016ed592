#pragma once

#include <QChar>
#include <QDate>
#include <QString>

#include <optional>

namespace kyo::definition {

// A date as a definition stores it: "dd-mm-yy". The two-digit year is read
// against today, so the stored text is kept as it stands (a text that forms
// no date, or the piece a short definition holds, included) and read only
// where the date is needed.
class StoredDate {
public:
    StoredDate() = default;
    explicit StoredDate(const QDate& date);
    static StoredDate fromStored(const QString& text);

    // The shared day-month-year reading: a two-digit year falls in the
    // century that puts it at most 20 years after today's year; a date that
    // does not exist gives today (missing numbers read as 1, 1 and 2004).
    QDate read(const QDate& today) const;
    // The stored text, at most 8 characters.
    const QString& stored() const { return text_; }

    friend bool operator==(const StoredDate&, const StoredDate&) = default;

private:
    QString text_;
};

// The date kind and the two dates. C selects the current period, T by
// voucher date, V by value date. An upper-case kind asks a balance run for
// everything before From; the lower-case forms, which the balance runs
// write, ask for From to Until.
struct Period {
    QChar kind = QLatin1Char('C');
    StoredDate from = StoredDate::fromStored(QStringLiteral("01-01-05"));
    StoredDate until = StoredDate::fromStored(QStringLiteral("01-01-05"));

    static Period of(QChar kind, const QDate& from, const QDate& until);

    bool byValueDate() const { return kind.toUpper() == QLatin1Char('V'); }
    // True for an upper-case (or any non-letter) kind: the window ends the
    // day before From.
    bool beforeFrom() const { return kind.unicode() <= u'Z'; }

    friend bool operator==(const Period&, const Period&) = default;
};

// The free part after the fixed positions: the vertical text, then, after
// the separator "\vh/", the horizontal one. Their meaning is the family's:
// "@TAG" (or "@Tag") and a tag list of accounts, a filter, V's field letters
// then its filter, P's letters of the predefined reports to run.
struct Sides {
    static constexpr const char* kSeparator = "\\vh/";

    QChar lead = QLatin1Char(' '); // the blank before the vertical text
    QString vertical;
    // The horizontal text follows a separator; separated is also true for a
    // separator with nothing after it (C always writes one).
    bool separated = false;
    QString horizontal;

    friend bool operator==(const Sides&, const Sides&) = default;
};

// What a report, a chart or a balance run is asked for. Each field keeps the
// character it was stored with, so a definition read from its text and
// written again is the same text, whatever it held; the readings below say
// what the characters mean.
//
// The stored text, read and written only where it is kept (the definition
// window, the predefined reports, the project session, --definition, a
// batch), is fixed-position (1-based):
//
//   1      family        9, 8 ...  levels
//   2      option        10-12     currency
//   3, 4   vertical, horizontal    13 currency mode
//   5-7    income, transfer,       14 date kind, 15-22 From, 23-30 Until
//          expense                 31 the letter saved under
//                                  32 on: the sides
//
// A short text (a hand-typed --definition, an old row) reads as blanks past
// its end and is written back no longer than it was, unless a field past
// its end is given a non-blank value.
struct ReportDefinition {
    // V vouchers, B books, S summary, A analytical, L balances, O
    // operational, E special, C crosstab, Q cheques, P a batch of predefined
    // reports; Z a balance run.
    QChar family = QLatin1Char('B');
    // "1"/"0": B line numbers, S A L O E C and the charts skip empty lines,
    // P runs its reports without asking.
    QChar option = QLatin1Char('0');
    // The series digit (0 to 4) of each side; V: the letter of a sort field
    // ('A' for the first field, '@' none).
    QChar vertical = QLatin1Char('0');
    QChar horizontal = QLatin1Char('0');
    // "1"/"0": include income, transfer and expense accounts. V: a group for
    // each value of the first and the second sort field, and voucher
    // details; Q: zero totals, non-zero totals, details.
    QChar income = QLatin1Char('0');
    QChar transfer = QLatin1Char('0');
    QChar expense = QLatin1Char('0');
    // The deepest level of each side (a digit; the window writes what was
    // typed). B: sub accounts ("1"/"0") and the book variant (0, 1, 2);
    // V: a subtotal on the first and the second sort field ("1"/"0").
    QChar verticalLevel = QLatin1Char('0');
    QChar horizontalLevel = QLatin1Char('0');
    // Three letters (fewer in a short text).
    QString currency = QStringLiteral("AAA");
    // C convert into the currency, S select only it, A account currencies.
    QChar currencyMode = QLatin1Char('S');
    Period period;
    // The predefined report's letter ('.', blank or 'A' when none was given).
    QChar savedUnder = QLatin1Char('.');
    // Position 32 on; none in a text of 31 characters or fewer.
    std::optional<Sides> sides;

    // The definition every project opening starts from.
    ReportDefinition() = default;

    // The value of a stored text, and the stored text of the value.
    static ReportDefinition fromStored(const QString& text);
    QString stored() const;

    // "1"/"0" readings: on is "1" only, set is anything but "0".
    static bool isOn(QChar c) { return c == QLatin1Char('1'); }
    static bool isSet(QChar c) { return c != QLatin1Char('0'); }
    static QChar flag(bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); }
    static QChar digit(int d) { return QChar(char16_t(u'0' + d)); }

    // The option as the runs read it: anything but "0".
    bool optionSet() const { return isSet(option); }

    // The series of each side: 0 to 4, any other character 0.
    int verticalSeries() const { return seriesOf(vertical); }
    int horizontalSeries() const { return seriesOf(horizontal); }
    void setSeries(int verticalSeries, int horizontalSeries);

    // The account types as a mask (1 income, 2 transfer, 4 expense), and
    // whether the type letter I, T or E is included.
    int typeMask() const;
    bool includesType(QChar accountType) const;
    void setTypes(bool withIncome, bool withTransfer, bool withExpense);

    // The level of each side: its digit, 9 when it is none.
    int verticalDepth() const { return depthOf(verticalLevel); }
    int horizontalDepth() const { return depthOf(horizontalLevel); }

    // B: sub accounts (anything but "0") and the book variant (1, 2; 0 for
    // any other character).
    bool withSubAccounts() const { return isSet(verticalLevel); }
    int bookVariant() const;

    // V and Q: voucher details; Q: zero totals and non-zero totals.
    bool withDetails() const { return isOn(expense); }
    bool withZeroTotals() const { return isOn(income); }
    bool withNonZeroTotals() const { return isOn(transfer); }
    // V, side 0 (vertical) or 1: the sort field (0 for 'A' to 24 for 'Y';
    // -1 none), and whether it gets a group and a subtotal.
    int sortField(int side) const;
    bool groupsBy(int side) const { return sortField(side) >= 0 && isOn(side == 0 ? income : transfer); }
    bool subtotals(int side) const { return sortField(side) >= 0 && isOn(side == 0 ? verticalLevel : horizontalLevel); }
    // The letter of a sort field; '@' for none (-1).
    static QChar sortLetter(int field) { return field >= 0 && field < 25 ? QChar(char16_t(u'A' + field)) : QLatin1Char('@'); }

    // The vertical and horizontal texts; empty without sides.
    QString verticalText() const { return sides ? sides->vertical : QString(); }
    QString horizontalText() const { return sides ? sides->horizontal : QString(); }
    bool hasHorizontalText() const { return sides && sides->separated; }
    // Writes the sides (the character before them kept): the separator when
    // there is a horizontal text or when separated asks for it anyway.
    void setSides(const QString& verticalText, const QString& horizontalText = {}, bool separated = false);

    // Everything from position 33 on, the separator included.
    QString sidesText() const;
    // P: the letters of the predefined reports to run (the whole side text).
    QString batchLetters() const { return sidesText(); }

    // This definition as a balance run over every series in each account's
    // own currency from from to until: family "Z", mode "A", the date kind
    // kept, the side texts dropped (the character at position 32 stays).
    ReportDefinition balanceRun(const QDate& from, const QDate& until) const;

    // A report command of the main menu: tag 1 to 10 is the family of
    // "VBSALOECQP", 200 + n the book variant n (family B). A change of
    // family drops the sides; the saved letter becomes a blank. False, with
    // nothing changed, for a tag that names none.
    bool applyReportCommand(int tag);

    static int seriesOf(QChar c);
    static int depthOf(QChar c);

    friend bool operator==(const ReportDefinition&, const ReportDefinition&) = default;

private:
    // How many of positions 1 to 31 the stored text held (31 from scratch):
    // trailing blanks of a short text are written back as they were.
    int fixedLength_ = 31;
};

} // namespace kyo::definition
