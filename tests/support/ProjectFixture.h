#pragma once

// The one builder of small project fixtures: a fresh folder, tables written
// and read record by record, account and voucher rows. Larger fixtures (a
// project opened as the program opens it) build on it in their folders.

#include "engine/DbfFile.h"
#include "engine/Table.h"
#include "engine/Value.h"
#include "store/TableLayouts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kyo::test
{

// A fresh folder per test; its path ends with '/' as every KYO folder does.
class Folder
{
public:
    Folder() { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir dir_;
};

using Row = std::vector<engine::Value>;

// Writes a table of the layout with the rows (a row may give fewer values
// than the layout has fields; the rest stay blank).
inline void writeTable(const QString& path, const engine::FieldList& layout, const std::vector<Row>& rows)
{
    engine::DbfFile::create(path, layout);
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    for (const Row& row : rows) {
        file->blankRecord(record.data());
        for (size_t i = 0; i < row.size(); ++i)
            file->setValue(record.data(), static_cast<int>(i), row[i]);
        file->append(record.data());
    }
}

// Every live record of a table, all fields.
inline std::vector<Row> readTable(const QString& path)
{
    auto file = engine::DbfFile::open(path);
    std::vector<Row> rows;
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    const std::uint32_t count = file->recordCount();
    for (std::uint32_t n = 0; n < count; ++n) {
        file->readRecord(n, record.data());
        if (record[0] == '*')
            continue;
        Row row;
        for (int f = 0; f < file->fieldCount(); ++f)
            row.push_back(file->value(record.data(), f));
        rows.push_back(std::move(row));
    }
    return rows;
}

// One account of a test chart, every field the rules and reports read.
// Written in declaration order or with designated initializers:
//   {"0", "E", "6000", "", "Rent"}   {.series = "0", .type = "T", .code = "1000", .currency = "USD"}
// A description left out (null) becomes "Account <code>"; "" stays empty.
struct AccountRow {
    QString series = {};
    QString type = {};
    QString code = {};
    QString parent = {};
    QString description = {};
    QString currency = QStringLiteral("EUR");
    engine::Value budget = {};
    QString quickKey = {};
};

inline Row accountRow(const AccountRow& a)
{
    using namespace store::AccountField;
    Row row(Count);
    row[ACCSER] = a.series;
    row[ACCTYP] = a.type;
    row[ACCQCK] = a.quickKey;
    row[ACCCOD] = a.code;
    row[ACCSUB] = a.parent;
    row[ACCLEV] = 0;
    row[ACCDES] = a.description.isNull() ? QString(QStringLiteral("Account ") + a.code) : a.description;
    row[ACCCUR] = a.currency;
    row[ACCBUD] = a.budget;
    row[ACCHSB] = false;
    return row;
}

inline void writeAccounts(const QString& path, const std::vector<AccountRow>& accounts)
{
    std::vector<Row> rows;
    for (const AccountRow& a : accounts)
        rows.push_back(accountRow(a));
    writeTable(path, store::accountLayout(), rows);
}

// A voucher booking debit on one account and credit on another of series 0.
inline Row voucherOf(const QString& number, const QString& debit0, const QString& credit0);

// A voucher with the number and date; accounts "000000" unless given.
inline Row voucherRow(const QString& number, QDate date = QDate(2024, 1, 2), double amount = 10.0)
{
    using namespace store::VoucherField;
    Row row(Count);
    row[VOUNUM] = number;
    row[VOUDAT] = date;
    row[VOUCUR] = QStringLiteral("EUR");
    row[VOUAMT] = amount;
    for (int f = VOUA0D; f <= VOUA4C; ++f)
        row[static_cast<size_t>(f)] = QStringLiteral("000000");
    row[VOUVAL] = date;
    row[VOUUSR] = 1;
    return row;
}

inline Row voucherOf(const QString& number, const QString& debit0, const QString& credit0)
{
    using namespace store::VoucherField;
    Row row = voucherRow(number);
    row[VOUA0D] = debit0;
    row[VOUA0C] = credit0;
    return row;
}

} // namespace kyo::test
