#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

namespace kyo::app
{

// The open project's currencies as the other subsystems ask them: the menu
// rules, the chart of accounts, the preferences and the period step. The
// currency subsystem's list (currency::Currencies) answers; tests give a
// fixed set.
class CurrencyService
{
public:
    virtual ~CurrencyService() = default;

    // CurCount: how many currencies the project has (0 with none loaded).
    virtual int CurCount() const = 0;
    // CurRate: the rate of the currency on the date, 1 for one without a rate.
    virtual double CurRate(QStringView code, QDate date) = 0;
    // CurList as one text of four characters an entry, code and decimals
    // ("EUR2USD2JPY0").
    virtual QString packed() const = 0;
    // SelCur: the currency new accounts and vouchers take.
    virtual QString selectedCurrency() const = 0;
    // StartDate: the project's starting date, invalid while none is loaded.
    virtual QDate startDate() const = 0;
};

} // namespace kyo::app
