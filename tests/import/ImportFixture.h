#pragma once

// Small source and target projects for the import: the tables an import
// reads and writes, accounts with their levels, vouchers by row.

#include "ProjectFixture.h"

#include "engine/FolderPath.h"
#include "import/ImportRun.h"
#include "store/ProjectFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <map>
#include <optional>

namespace kyo::test
{

// An account of the import fixtures: series, type, code, parent, level.
struct ImportAccount {
    const char* series;
    const char* type;
    const char* code;
    const char* parent;
    int level;
};

inline void writeImportAccounts(const QString& path, const std::vector<ImportAccount>& accounts)
{
    std::vector<Row> rows;
    for (int s = 0; s < 5; ++s) {
        // every series holds its system account
        AccountRow system { QString::number(s), QStringLiteral("S"), QStringLiteral("000000") };
        rows.push_back(accountRow(system));
    }
    for (const ImportAccount& a : accounts) {
        Row row = accountRow({ QString::fromLatin1(a.series), QString::fromLatin1(a.type), QString::fromLatin1(a.code), QString::fromLatin1(a.parent) });
        row[store::AccountField::ACCLEV] = a.level;
        rows.push_back(row);
    }
    writeTable(path, store::accountLayout(), rows);
}

inline void writeHeaderFile(const QString& folder, const QString& projectCode)
{
    QFile file(folder + QStringLiteral("KyoMem.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    out << "[Project]\r\nh_Proj=Test\r\nh_Fosc=" << projectCode << "\r\nh_Cur=EUR\r\nh_Date=45300\r\n";
}

// A project folder with the tables an import touches.
inline void writeProject(const QString& folder, const QString& projectCode, const std::vector<ImportAccount>& accounts,
    const std::vector<Row>& vouchers)
{
    QDir().mkpath(folder);
    writeImportAccounts(folder + QStringLiteral("KyoAcc.dbf"), accounts);
    writeTable(folder + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), vouchers);
    writeTable(folder + QStringLiteral("KyoVob.dbf"), store::voucherLayout(), {});
    writeTable(folder + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(), {});
    writeTable(folder + QStringLiteral("KyoImp.dbf"), store::importHistoryLayout(), {});
    writeHeaderFile(folder, projectCode);
}

// A voucher of series 0 (other series "000000") of an amount and currency.
inline Row importVoucher(int number, const char* debit, const char* credit, double amount = 10.0, const char* currency = "EUR",
    QDate value = QDate(2024, 1, 2))
{
    using namespace store::VoucherField;
    Row row = voucherRow(QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')), value, amount);
    row[VOUA0D] = QString::fromLatin1(debit);
    row[VOUA0C] = QString::fromLatin1(credit);
    row[VOUCUR] = QString::fromLatin1(currency);
    row[VOUWHO] = QStringLiteral("Payer %1").arg(number);
    return row;
}

// The hashes of every file of a folder, by name.
inline std::map<QString, QByteArray> folderHashes(const QString& folder)
{
    std::map<QString, QByteArray> hashes;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + name);
        if (f.open(QIODevice::ReadOnly))
            hashes[name] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return hashes;
}

// The settings of a run from a source over a range.
inline import::ImportSettings settingsFor(const QString& source, int first, int last)
{
    import::ImportSettings s;
    s.source = source;
    s.sourceFirst = QStringLiteral("%1").arg(first, 5, 10, QLatin1Char('0'));
    s.sourceLast = QStringLiteral("%1").arg(last, 5, 10, QLatin1Char('0'));
    s.date = QDate(2024, 3, 1);
    return s;
}

} // namespace kyo::test

namespace kyo::test
{

// Runs an import from "Next" through "Proceed" as the window does, with the
// target's accounts and EUR, USD as its currencies. The message of a
// failed preparation comes back.
inline std::optional<QString> importInto(const QString& target, std::vector<import::ImportSettings>& rows, int lastVoucherNumber,
    const QString& importedOn = {})
{
    const import::AccountIndex accounts = import::readAccountIndex(target + QStringLiteral("KyoAcc.dbf"));
    import::RunContext context;
    context.projectFolder = target;
    context.lastVoucherNumber = lastVoucherNumber;
    context.workingDate = QDate(2024, 6, 30);
    context.user = 3;
    context.today = QDate(2024, 7, 1);
    context.accounts = &accounts;
    context.currencies = { QStringLiteral("EUR"), QStringLiteral("USD") };
    import::ImportRun run(target);
    if (auto failed = run.prepare(rows, context))
        return failed;
    run.proceed(rows);
    if (!importedOn.isEmpty())
        run.queueForPrinting(rows, importedOn);
    return std::nullopt;
}

// A source of 30 vouchers over the test chart, and an empty target with the
// same chart.
inline const std::vector<ImportAccount>& runChart()
{
    static const std::vector<ImportAccount> chart = { { "0", "E", "1", "", 0 }, { "0", "E", "11", "1", 1 }, { "0", "T", "BANK", "", 0 } };
    return chart;
}

inline std::vector<Row> runVouchers(int count)
{
    std::vector<Row> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(importVoucher(i, i % 2 ? "11" : "BANK", i % 2 ? "BANK" : "1", i * 1.5));
    return rows;
}

} // namespace kyo::test
