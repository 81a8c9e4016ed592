#include "accounts/BudgetTotals.h"

#include "core/NumberFormat.h"

namespace kyo::accounts
{

void BudgetTotals::reset(const QString& currencyList)
{
    codes_.clear();
    for (qsizetype i = 0; i + 3 <= currencyList.size(); i += 4)
        codes_.push_back(currencyList.mid(i, 3));
    income_.assign(codes_.size(), 0.0);
    expense_.assign(codes_.size(), 0.0);
}

int BudgetTotals::indexOf(const QString& currency) const
{
    for (size_t i = 0; i < codes_.size(); ++i)
        if (codes_[i] == currency)
            return static_cast<int>(i);
    return -1;
}

void BudgetTotals::add(const QString& type, const QString& currency, double amount)
{
    const int index = indexOf(currency);
    if (index < 0)
        return;
    if (type == QLatin1String("I"))
        income_[static_cast<size_t>(index)] += amount;
    else if (type == QLatin1String("E"))
        expense_[static_cast<size_t>(index)] += amount;
}

QStringList BudgetTotals::lines() const
{
    const QString picture = QStringLiteral("#,##0.00");
    QStringList result;
    for (size_t i = 0; i < codes_.size(); ++i) {
        // a total that went back to zero through additions and removals may
        // keep a rounding residue; it is no total
        const bool incomeZero = platform::formatNumber(income_[i], picture, platform::NumberSeparators::machine()) == QLatin1String("0.00");
        const bool expenseZero = platform::formatNumber(expense_[i], picture, platform::NumberSeparators::machine()) == QLatin1String("0.00");
        if (incomeZero && expenseZero)
            continue;
        result << platform::formatNumber(income_[i], picture) + QLatin1Char(';') + codes_[i] + QLatin1Char(';')
                + platform::formatNumber(expense_[i], picture);
    }
    return result;
}

BudgetLineParts splitBudgetLine(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(';'));
    BudgetLineParts p;
    p.income = parts.value(0);
    p.currency = parts.value(1);
    p.expense = parts.value(2);
    return p;
}

} // namespace kyo::accounts
