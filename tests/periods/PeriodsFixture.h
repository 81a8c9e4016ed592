#pragma once

#include "ProjectFixture.h"

#include "periods/BalanceCalculation.h"
#include "store/TableLayouts.h"

#include <QCryptographicHash>
#include <QFile>
#include <map>

namespace kyo::test
{

// A dated rate table kept by the test itself: the rate of the latest entry
// on or before the date, 1 without one.
struct TestRates {
    std::map<QString, std::map<QDate, double>> byCurrency;
    void set(const char* code, QDate from, double rate) { byCurrency[QString::fromLatin1(code)][from] = rate; }
    double operator()(QStringView code, QDate date) const
    {
        const auto c = byCurrency.find(code.toString());
        if (c == byCurrency.end())
            return 1.0;
        auto it = c->second.upper_bound(date);
        if (it == c->second.begin())
            return 1.0;
        return std::prev(it)->second;
    }
};

// A voucher booking amount in currency on one series' debit and credit
// accounts, dated and valued as given.
inline Row booking(int number, QDate date, const char* currency, double amount, int series, const char* debit,
    const char* credit, QDate value = {})
{
    Row row = voucherRow(QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')), date, amount);
    row[store::VoucherField::VOUCUR] = QString::fromLatin1(currency);
    row[static_cast<size_t>(store::VoucherField::debitAccount(series))] = QString::fromLatin1(debit);
    row[static_cast<size_t>(store::VoucherField::creditAccount(series))] = QString::fromLatin1(credit);
    row[store::VoucherField::VOUVAL] = value.isValid() ? value : date;
    return row;
}

// A project folder of accounts, current and archived vouchers, and a job
// over it that reads the definition given.
struct BalanceFixture {
    Folder folder;
    TestRates rates;
    periods::BalanceJob job;

    BalanceFixture()
    {
        job.projectFolder = folder.path();
        job.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        job.accountsPath = folder.file(QStringLiteral("KyoAcc.dbf"));
        job.seriesCount = { 3, 3, 3, 3, 3 };
        job.currencyCount = 3;
        job.today = QDate(2026, 1, 1);
        job.budgetDate = QDate(2025, 12, 31);
        job.rate = [this](QStringView code, QDate date) { return rates(code, date); };
        writeTable(folder.file(QStringLiteral("KyoVou.dbf")), store::voucherLayout(), {});
        writeTable(folder.file(QStringLiteral("KyoVob.dbf")), store::voucherLayout(), {});
    }
    void accounts(const std::vector<AccountRow>& rows) const { writeAccounts(job.accountsPath, rows); }
    void current(const std::vector<Row>& rows) const
    {
        writeTable(folder.file(QStringLiteral("KyoVou.dbf")), store::voucherLayout(), rows);
    }
    void archive(const std::vector<Row>& rows) const
    {
        writeTable(folder.file(QStringLiteral("KyoVob.dbf")), store::voucherLayout(), rows);
    }
    // ACCPER of every account by "series:code".
    std::map<QString, double> periodAmounts() const
    {
        std::map<QString, double> out;
        for (const Row& r : readTable(job.accountsPath))
            out[r[store::AccountField::ACCSER].toString() + QLatin1Char(':') + r[store::AccountField::ACCCOD].toString().trimmed()]
                = r[store::AccountField::ACCPER].toDouble();
        return out;
    }
    std::vector<Row> gathered(const char* name = "NixVb.dbf") const { return readTable(folder.file(QString::fromLatin1(name))); }
};

inline QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace kyo::test
