#pragma once

#include <QChar>
#include <QDate>
#include <QString>

namespace kyo::reports {

// The report definition string (RptStr) read and written by position. The
// text is a fixed-position record (positions are 1-based):
//
//   1      family letter (V B S A L O E C Q P; Z for balance runs)
//   2      option flag ("1"/"0": line numbers, skip empty lines, automatic batch)
//   3, 4   vertical and horizontal series digit (V: sort field letters)
//   5-7    include income / transfer / expense accounts ("1"/"0")
//   8, 9   deepest level of each side (B: sub accounts, book variant)
//   10-12  currency code
//   13     currency mode: C convert, S select, A account currencies
//   14     date kind: C current period, T voucher date, V value date
//          (the balance calculation also reads the lower-case form)
//   15-22  from date "dd-mm-yy"
//   23-30  until date "dd-mm-yy"
//   31     letter being saved under
//   33 on  vertical text, then optionally "\vh/" and the horizontal text
//
// A position past the end of the text reads as a blank; writing past the
// end pads with blanks first. The class only reads and writes the text: it
// applies none of the definition dialog's rules.
class ReportDefinition {
public:
    // The text every project opening starts from.
    static constexpr const char* kDefault = "B00000000AAASC01-01-0501-01-05.";
    // The separator between the vertical and the horizontal text.
    static constexpr const char* kSideSeparator = "\\vh/";

    ReportDefinition() : text_(QString::fromLatin1(kDefault)) {}
    explicit ReportDefinition(QString text) : text_(std::move(text)) {}

    const QString& text() const { return text_; }
    QString& text() { return text_; }

    // The character at a 1-based position; a blank past the end.
    QChar at(int position) const;
    // Writes one character at a 1-based position, padding with blanks.
    void setAt(int position, QChar c);
    // Writes a text from a 1-based position on, padding with blanks first.
    void setText(int position, const QString& part);
    // count characters from a 1-based position (shorter at the end).
    QString mid(int position, int count) const;

    QChar family() const { return at(1); }
    bool option() const { return at(2) != QLatin1Char('0'); } // "not 0", as the runs read it

    // Series digit 0 to 4 of a side; any other character reads as 0.
    int verticalSeries() const { return seriesAt(3); }
    int horizontalSeries() const { return seriesAt(4); }

    // Positions 5, 6, 7: the account types to include, as a mask
    // (1 income, 2 transfer, 4 expense).
    int typeMask() const;
    // Whether the account type letter I, T or E is included.
    bool includesType(QChar accountType) const;

    // A level digit at position 8 or 9; 9 when it is not a digit.
    int levelAt(int position) const;

    QString currency() const { return mid(10, 3); }
    QChar currencyMode() const { return at(13); }
    // The date kind as stored (C, T, V or their lower-case forms).
    QChar dateKind() const { return at(14); }
    // True when the date kind selects by value date ("V" or "v").
    bool byValueDate() const { return dateKind().toUpper() == QLatin1Char('V'); }

    // Positions 15-22 and 23-30 read with the shared day-month-year reading:
    // a two-digit year falls in the century that puts it at most 20 years
    // after today's year; a text that forms no date gives today.
    QDate from(const QDate& today) const;
    QDate until(const QDate& today) const;
    // Writes the date kind and both dates (positions 14 to 30).
    void setPeriod(QChar dateKind, const QDate& from, const QDate& until);

    // Positions 14-30: date kind and both dates, as a batch hands them on.
    QString periodPart() const { return mid(14, 17); }

    // The text from position 33 on, split at the first "\vh/".
    QString verticalText() const;
    QString horizontalText() const;
    bool hasHorizontalText() const;

    // A date as positions 15-22 hold it: "dd-mm-yy".
    static QString formatDate(const QDate& date);
    // Reads "dd-mm-yy" (or a longer year) as the definition does.
    static QDate readDate(const QString& text, const QDate& today);

private:
    int seriesAt(int position) const;
    QString sidesText() const { return text_.size() > 32 ? text_.mid(32) : QString(); }

    QString text_;
};

} // namespace kyo::reports
