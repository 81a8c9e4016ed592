#pragma once

#include "ProjectFixture.h"

#include "core/AppState.h"
#include "currency/Currencies.h"
#include "currency/CurrencyEditor.h"
#include "currency/CurrencyRules.h"
#include "support/ScriptedDialogs.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <QFile>
#include <memory>

namespace kyo::test
{

inline Row rateRow(const char* code, int decimals, QDate date, engine::Value rate)
{
    return { QString::fromLatin1(code), decimals, engine::Value(date), rate };
}

inline const QDate kStart { 2024, 1, 1 };

// A project folder with a currency table, the accounts and vouchers that
// use its currencies, and the currency subsystem's objects on a data module
// bound to it. Currencies: EUR (the reference), USD with rates from
// 1 March and 1 June, JPY, GBP and CHF; accounts use EUR and USD, a current
// voucher JPY, an archived voucher GBP; CHF is used nowhere.
struct CurrencyFixture {
    Folder folder;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    platform::ScriptedTones tones;
    std::unique_ptr<store::TDM1> dm;
    QString headerCurrency = QStringLiteral("USD");
    std::unique_ptr<currency::Currencies> cur;
    std::unique_ptr<currency::CurrencyRules> rules;
    std::unique_ptr<currency::CurrencyEditor> editor;

    static std::vector<Row> defaultRates()
    {
        return {
            rateRow("EUR", 2, kStart, 1.0),
            rateRow("USD", 2, kStart, 0.9),
            rateRow("JPY", 0, kStart, 0.0062),
            rateRow("USD", 2, QDate(2024, 3, 1), 1.10),
            rateRow("GBP", 2, kStart, 1.15),
            rateRow("USD", 2, QDate(2024, 6, 1), 1.20),
            rateRow("CHF", 2, kStart, 1.05),
            rateRow("CHF", 2, QDate(2024, 2, 1), 1.06),
        };
    }

    explicit CurrencyFixture(const std::vector<Row>& rates = defaultRates())
    {
        writeRates(rates);
        writeAccounts(folder.file(QStringLiteral("KyoAcc.dbf")),
            { { "0", "S", "000000", "", {}, "EUR" }, { "0", "T", "100000", "", {}, "USD" } });
        Row current = voucherRow(QStringLiteral("00001"));
        current[store::VoucherField::VOUCUR] = QStringLiteral("JPY");
        writeTable(folder.file(QStringLiteral("KyoVou.dbf")), store::voucherLayout(), { current });
        Row archived = voucherRow(QStringLiteral("00002"));
        archived[store::VoucherField::VOUCUR] = QStringLiteral("GBP");
        writeTable(folder.file(QStringLiteral("KyoVob.dbf")), store::voucherLayout(), { archived });

        app.projectFolder = folder.path();
        app.today = QDate(2026, 1, 1);
        dm = std::make_unique<store::TDM1>(app, dialogs);
        dm->TblCur.setFolder(folder.path());
        cur = std::make_unique<currency::Currencies>(dm->TblCur, headerCurrency);
        rules = std::make_unique<currency::CurrencyRules>(*dm, *cur, dialogs, tones);
        editor = std::make_unique<currency::CurrencyEditor>(*dm, *cur, *rules, dialogs, tones);
        cur->LoadCurList();
    }

    QString ratesPath() const { return folder.file(QStringLiteral("KyoCur.dbf")); }
    void writeRates(const std::vector<Row>& rows) const { writeTable(ratesPath(), store::currencyLayout(), rows); }
    std::vector<Row> rates() const { return readTable(ratesPath()); }
    QByteArray ratesBytes() const
    {
        QFile file(ratesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The rows of the cursor as the window shows them now.
    std::vector<Row> shown() const
    {
        std::vector<Row> rows;
        engine::Table& t = dm->TblCur;
        const engine::Bookmark at = t.bookmark();
        for (t.first(); !t.eof(); t.next())
            rows.push_back({ t.value(0), t.value(1), t.value(2), t.value(3) });
        if (at.isValid())
            t.gotoBookmark(at);
        return rows;
    }
    // Moves the cursor to the row of the date among those shown.
    bool gotoDate(QDate date) const
    {
        std::vector<engine::Value> key;
        key.emplace_back(date);
        return dm->TblCur.locate(QStringLiteral("CURDAT"), key);
    }
    // An edit through the grid's data source, as a typed cell arrives.
    void type(int field, const engine::Value& value) const { dm->dsCur.setFieldValue(field, value); }
};

} // namespace kyo::test
