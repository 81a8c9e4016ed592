#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kyo::accounts
{

// The series editor's budget totals: per currency of the project's list,
// the budgets of the income accounts and those of the expense accounts.
// Transfer and system accounts have no total.
class BudgetTotals
{
public:
    // Zeroes the totals for the currency list (CurList: four characters an
    // entry, the code and the decimals digit).
    void reset(const QString& currencyList);

    // Adds amount to the total of the type ("I" or "E"; other types are
    // ignored) in the currency; a currency outside the list is ignored.
    void add(const QString& type, const QString& currency, double amount);

    // The entry of a currency code in the list, -1 when it has none.
    int indexOf(const QString& currency) const;

    double income(int index) const { return income_.at(static_cast<size_t>(index)); }
    double expense(int index) const { return expense_.at(static_cast<size_t>(index)); }
    int currencyCount() const { return static_cast<int>(codes_.size()); }

    // One line per currency with a non-zero total: the income total
    // ("#,##0.00"), ";", the code, ";", the expense total.
    QStringList lines() const;

private:
    std::vector<QString> codes_;
    std::vector<double> income_;
    std::vector<double> expense_;
};

// The three parts of a totals line, split at the semicolons.
struct BudgetLineParts {
    QString income;
    QString currency;
    QString expense;
};
BudgetLineParts splitBudgetLine(const QString& line);

// Where a totals line is drawn, in pixels from the line's left edge and top.
namespace BudgetLineLayout
{
inline constexpr int kIncomeRight = 90;
inline constexpr int kCurrencyCentre = 115;
inline constexpr int kExpenseRight = 230;
inline constexpr int kTop = 2;
inline constexpr int kLineHeight = 16;
inline constexpr int kMaxVisibleLines = 6;
inline constexpr int kExtraHeight = 4;
// The list's height for that many lines.
inline int listHeight(int lines)
{
    return kLineHeight * (lines < kMaxVisibleLines ? lines : kMaxVisibleLines) + kExtraHeight;
}
} // namespace BudgetLineLayout

} // namespace kyo::accounts
