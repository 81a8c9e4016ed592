#include "CurrencyFixture.h"

#include "currency/CurrencyHooks.h"
#include "engine/EngineError.h"
#include "store/ProjectSession.h"

using namespace kyo;
using namespace kyo::test;

namespace
{

QStringList codesOf(const currency::Currencies& cur)
{
    QStringList codes;
    for (const currency::CurrencyEntry& e : cur.CurList)
        codes << e.code + QLatin1Char(':') + e.decimals;
    return codes;
}

} // namespace

TEST(LoadCurList, ListsCurrenciesInOrderOfFirstAppearance)
{
    CurrencyFixture f;
    EXPECT_EQ(codesOf(*f.cur), QStringList({ "EUR:2", "USD:2", "JPY:0", "GBP:2", "CHF:2" }));
    EXPECT_EQ(f.cur->CurCount(), 5);
    EXPECT_EQ(f.cur->StartDate, kStart);
    EXPECT_EQ(f.cur->referenceCode(), QStringLiteral("EUR"));
    EXPECT_EQ(f.cur->packed(), QStringLiteral("EUR2USD2JPY0GBP2CHF2"));
    EXPECT_EQ(f.headerCurrency, QStringLiteral("USD")) << "a known selection stays";
    EXPECT_FALSE(f.dm->TblCur.isOpen());
}

TEST(LoadCurList, SelectsTheReferenceCurrencyWhenTheSelectionNamesNone)
{
    CurrencyFixture f;
    f.headerCurrency = QStringLiteral("XXX");
    f.dm->TblCur.setFilter(currency::currencyFilter(QStringLiteral("JPY")));
    f.cur->LoadCurList();
    EXPECT_EQ(f.headerCurrency, QStringLiteral("EUR"));
    EXPECT_EQ(f.cur->CurCount(), 5) << "the filter is removed first";
    EXPECT_TRUE(f.dm->TblCur.filter().isEmpty());
}

TEST(LoadCurList, AnEmptyOrDamagedTable)
{
    CurrencyFixture f(std::vector<Row> {});
    EXPECT_EQ(f.cur->CurCount(), 0);
    EXPECT_TRUE(f.headerCurrency.isEmpty());

    CurrencyFixture damaged;
    QFile file(damaged.ratesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(40, '\x03'));
    file.close();
    EXPECT_THROW(damaged.cur->LoadCurList(), engine::EngineError);
    EXPECT_EQ(damaged.cur->CurCount(), 0);
    EXPECT_FALSE(damaged.dm->TblCur.isOpen());

    // the opening of a project reports it and goes on without currencies
    store::ProjectHooks hooks;
    currency::connectProjectHooks(hooks, *damaged.cur, damaged.dialogs);
    damaged.dialogs.acceptPlainBoxes(true);
    hooks.loadCurrencies();
    ASSERT_EQ(damaged.dialogs.messages().size(), 1u);
    EXPECT_EQ(damaged.dialogs.messages()[0].kind, platform::MessageKind::Error);
    hooks.clearCurrencies();
    EXPECT_FALSE(damaged.cur->StartDate.isValid());
}

TEST(LoadCurList, DecimalsReadAsZeroOrTwo)
{
    CurrencyFixture f({ rateRow("EUR", 2, kStart, 1.0), rateRow("USD", 5, kStart, 1.0),
        { QStringLiteral("JPY"), engine::Value(), engine::Value(kStart), 1.0 } });
    EXPECT_EQ(codesOf(*f.cur), QStringList({ "EUR:2", "USD:2", "JPY:0" }));
}
