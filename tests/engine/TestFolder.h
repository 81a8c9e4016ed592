#pragma once

#include "engine/DbfFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kyo::test {

// A fresh folder per test; its path ends with '/' as every KYO folder does.
class TestFolder {
public:
    TestFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return path() + name; }

    QByteArray read(const QString& name) const
    {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private:
    QTemporaryDir dir_;
};

// The voucher-like layout most tests use.
inline engine::FieldList sampleFields()
{
    using engine::FieldDef;
    return {FieldDef::character(QStringLiteral("CODE"), 5), FieldDef::date(QStringLiteral("DAY")),
            FieldDef::numeric(QStringLiteral("AMOUNT"), 15, 2), FieldDef::character(QStringLiteral("TEXT"), 20),
            FieldDef::logical(QStringLiteral("FLAG")), FieldDef::numeric(QStringLiteral("USR"), 6, 0)};
}

// Appends one record of the sample layout through the raw file layer.
inline void appendSample(engine::DbfFile& f, const QString& code, QDate day, double amount, const QString& text,
                         bool flag = false, int user = 1)
{
    std::vector<char> rec(static_cast<size_t>(f.recordLength()));
    f.blankRecord(rec.data());
    f.setValue(rec.data(), 0, code);
    f.setValue(rec.data(), 1, day);
    f.setValue(rec.data(), 2, amount);
    f.setValue(rec.data(), 3, text);
    f.setValue(rec.data(), 4, flag);
    f.setValue(rec.data(), 5, user);
    f.append(rec.data());
}

} // namespace kyo::test
