#pragma once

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

// One account of a test chart: series, type, code, parent, currency and an
// optional budget (null: none).
struct AccountRow {
    std::string series;
    std::string type;
    std::string code;
    std::string parent;
    std::string currency = "EUR";
    engine::Value budget = {};
};

inline Row accountRow(const AccountRow& a)
{
    using namespace store::AccountField;
    Row row(Count);
    row[ACCSER] = QString::fromStdString(a.series);
    row[ACCTYP] = QString::fromStdString(a.type);
    row[ACCCOD] = QString::fromStdString(a.code);
    row[ACCSUB] = QString::fromStdString(a.parent);
    row[ACCLEV] = 0;
    row[ACCDES] = QString(QStringLiteral("Account ") + QString::fromStdString(a.code));
    row[ACCCUR] = QString::fromStdString(a.currency);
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

} // namespace kyo::test
