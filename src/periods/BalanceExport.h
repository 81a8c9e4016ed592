#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <functional>
#include <QStringList>

namespace kyo::store
{
class PendingRecovery;
struct ProjectHeader;
}

namespace kyo::periods
{

// A balance calculation over a project without a window, as `kyo --balance`
// runs it: the accounts are computed on a scratch copy, so no project table
// changes (an interrupted operation of a copy that died is still finished or
// undone first, as every opening does).
struct BalanceExportOptions {
    QString folder; // the project folder
    QString programFolder; // the templates
    QString userName;
    QString password;
    QString currency; // empty: the project's selected currency (h_Cur)
    QChar mode = QLatin1Char('A'); // C, S or A
    bool byValueDate = false;
    QDate from; // both invalid: the current period
    QDate until;
    QDate today;
    // every handler of operations a copy may have left unfinished (the
    // composition root knows them all); without it, only the period moves'
    const store::PendingRecovery* recovery = nullptr;
    // what the calculation is doing ("Processing voucher 120 / 4000"); called
    // on the calculating threads
    std::function<void(const QString& text)> progress;
};

struct BalanceExport {
    QString error; // one line; empty when it ran
    QStringList notes; // what the recovery of an interrupted operation did
    // series, account code, description, type, currency, period amount: a
    // header row and one row per account in table order (RFC 4180 quoting)
    QString csv;
};

BalanceExport exportBalances(const BalanceExportOptions& options);

// What every window-less export of a project runs first, as an opening
// does: the folder checked, the recovery of an interrupted operation (what
// it did in notes), the header read and the login checked. False with the
// one-line error otherwise. An EngineError when a file cannot be read.
bool openForExport(const BalanceExportOptions& options, store::ProjectHeader& header, QStringList& notes,
    QString& error);
// The export's date window: From and Until as given, else the current
// period's bounds.
void exportWindow(const BalanceExportOptions& options, const store::ProjectHeader& header, const QDate& startDate,
    QDate& from, QDate& until);

} // namespace kyo::periods
