#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <functional>
#include <QStringList>

namespace kyo::store
{
struct ProjectHeader;
struct ProjectState;
}

namespace kyo::periods
{

// A balance calculation over a project without a window, as `kyo --balance`
// runs it on a project the caller opened through the opening every command
// uses: the accounts are computed on a scratch copy, so no project table
// changes.
struct BalanceExportOptions {
    QString folder; // the project folder
    QString programFolder; // the templates
    QString userName; // the login of the opening
    QString password;
    QString currency; // empty: the project's selected currency (h_Cur)
    QChar mode = QLatin1Char('A'); // C, S or A
    bool byValueDate = false;
    QDate from; // both invalid: the current period
    QDate until;
    QDate today;
    // what the calculation is doing ("Processing voucher 120 / 4000"); called
    // on the calculating threads
    std::function<void(const QString& text)> progress;
};

struct BalanceExport {
    QString error; // one line; empty when it ran
    // series, account code, description, type, currency, period amount: a
    // header row and one row per account in table order (RFC 4180 quoting)
    QString csv;
};

BalanceExport exportBalances(const BalanceExportOptions& options, const store::ProjectHeader& header,
                             const store::ProjectState& state);

// The export's date window: From and Until as given, else the current
// period's bounds.
void exportWindow(const BalanceExportOptions& options, const store::ProjectHeader& header, const QDate& startDate,
    QDate& from, QDate& until);

} // namespace kyo::periods
