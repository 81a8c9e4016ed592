#include "CurrencyFixture.h"

#include "engine/EngineError.h"

using namespace kyo;
using namespace kyo::test;
using currency::CurrencyEditor;
using Mode = currency::CurrencyEditor::Mode;
using platform::Answer;
using namespace store::CurrencyField;

namespace
{

Row row(const char* code, int decimals, QDate date, double rate)
{
    return rateRow(code, decimals, date, rate);
}

struct Editing : ::testing::Test {
    CurrencyFixture f;
    CurrencyEditor& e = *f.editor;

    void open(Mode mode = Mode::Currencies) { ASSERT_TRUE(e.activate(mode)); }
    std::vector<Row> ratesOf(const char* code) const
    {
        std::vector<Row> rows;
        for (const Row& r : f.rates())
            if (r[CURNAM].toString() == QLatin1String(code))
                rows.push_back(r);
        return rows;
    }
    // Closes the window; the table in the project folder is then final.
    void close() { ASSERT_TRUE(e.mayClose()); }
};

} // namespace

TEST_F(Editing, OpensOnTheSelectedCurrencyWithThePlaceholderInCurrenciesMode)
{
    open();
    const CurrencyEditor::View& v = e.view();
    EXPECT_EQ(v.items, QStringList({ "EUR", "USD", "JPY", "GBP", "CHF", "---" }));
    EXPECT_EQ(v.selected, 1);
    EXPECT_EQ(v.name, QStringLiteral("USD"));
    EXPECT_EQ(v.decimals, QStringLiteral("2"));
    EXPECT_EQ(v.rateTitle, QStringLiteral("Rate in EUR"));
    EXPECT_TRUE(v.gridEnabled);
    EXPECT_EQ(v.gridHeight, CurrencyEditor::kGridHeight);
    EXPECT_EQ(e.helpContext(), 128);
    EXPECT_EQ(f.shown().size(), 3u) << "the grid shows the selected currency's rows";
    EXPECT_EQ(f.rules->state.NextDate, QDate(2024, 6, 2));
    EXPECT_TRUE(f.dm->state.rulesSwitch);
    EXPECT_FALSE(e.changed());
    close();
    EXPECT_EQ(f.cur->CurCount(), 5) << "closing drops the placeholder";
    EXPECT_FALSE(f.dm->state.rulesSwitch);
}

TEST_F(Editing, WhatEachSelectionAllows)
{
    struct Case {
        const char* code;
        bool rename;
        bool gridEnabled;
        int gridHeight;
    };
    const Case cases[] = {
        { "EUR", false, false, CurrencyEditor::kShortGridHeight }, // the reference currency, used by accounts
        { "USD", false, true, CurrencyEditor::kGridHeight }, // used by an account
        { "JPY", false, true, CurrencyEditor::kGridHeight }, // used by a current voucher
        { "GBP", false, true, CurrencyEditor::kGridHeight }, // used by an archived voucher
        { "CHF", true, true, CurrencyEditor::kGridHeight }, // used nowhere
        { "---", true, false, CurrencyEditor::kGridHeight }, // the placeholder: a new currency
    };
    open();
    for (const Case& c : cases) {
        e.selectCurrency(QString::fromLatin1(c.code));
        const CurrencyEditor::View& v = e.view();
        EXPECT_EQ(v.nameEnabled, c.rename) << c.code;
        EXPECT_EQ(v.deleteVisible, c.rename && QLatin1String(c.code) != QLatin1String("---")) << c.code;
        EXPECT_EQ(v.gridEnabled, c.gridEnabled) << c.code;
        EXPECT_EQ(v.gridHeight, c.gridHeight) << c.code;
        EXPECT_EQ(v.focusName, QLatin1String(c.code) == QLatin1String("---")) << c.code;
    }
    close();

    // in rates mode nothing may be renamed or deleted, and there is no placeholder
    open(Mode::Rates);
    EXPECT_EQ(e.view().items, QStringList({ "EUR", "USD", "JPY", "GBP", "CHF" }));
    EXPECT_EQ(e.helpContext(), 129);
    e.selectCurrency(QStringLiteral("CHF"));
    EXPECT_FALSE(e.view().nameEnabled);
    EXPECT_FALSE(e.view().deleteVisible);
    e.leaveName(QStringLiteral("SEK"));
    e.deleteCurrency();
    close();
    EXPECT_EQ(f.cur->CurCount(), 5);
    EXPECT_TRUE(f.dialogs.messages().empty());
}

TEST_F(Editing, AddingWritesTheBaseRowAtOnce)
{
    open();
    e.selectCurrency(QStringLiteral("---"));
    e.leaveName(QStringLiteral(" nok "));
    EXPECT_EQ(e.view().items, QStringList({ "EUR", "USD", "JPY", "GBP", "CHF", "NOK", "---" }));
    EXPECT_EQ(f.headerCurrency, QStringLiteral("NOK"));
    EXPECT_EQ(e.view().name, QStringLiteral("NOK"));
    EXPECT_TRUE(e.view().gridEnabled);
    EXPECT_EQ(f.shown(), std::vector<Row>({ row("NOK", 0, kStart, 1.0) }));
    EXPECT_EQ(f.rules->state.NextDate, kStart.addDays(1));
    EXPECT_FALSE(e.changed()) << "adding is no change to abandon";
    EXPECT_EQ(f.tones.refusals(), 0);
    close();
    EXPECT_TRUE(f.dialogs.messages().empty()) << "Cancel after only adding asks nothing";
    EXPECT_EQ(f.rates().back(), row("NOK", 0, kStart, 1.0));
    EXPECT_EQ(f.cur->CurCount(), 6);
}

TEST_F(Editing, RenamingChangesEveryRowOfTheCurrency)
{
    open();
    e.selectCurrency(QStringLiteral("CHF"));
    e.leaveName(QStringLiteral("sek"));
    EXPECT_EQ(e.view().items, QStringList({ "EUR", "USD", "JPY", "GBP", "SEK", "---" }));
    EXPECT_EQ(f.shown().size(), 2u);
    EXPECT_FALSE(e.changed());
    close();
    EXPECT_TRUE(ratesOf("CHF").empty());
    EXPECT_EQ(
        ratesOf("SEK"), std::vector<Row>({ row("SEK", 2, kStart, 1.05), row("SEK", 2, QDate(2024, 2, 1), 1.06) }));
}

TEST_F(Editing, NamesThatAreRefused)
{
    open();
    e.selectCurrency(QStringLiteral("CHF"));
    for (const char* name : { "SE", "S-K", "S K", "S'K", "S%K" }) {
        e.leaveName(QString::fromLatin1(name));
        EXPECT_EQ(e.view().name, QStringLiteral("CHF")) << name;
        EXPECT_EQ(f.headerCurrency, QStringLiteral("CHF")) << name;
    }
    EXPECT_EQ(f.tones.beeps(), 0);
    // the code of another currency selects that one, with a beep
    e.leaveName(QStringLiteral("gbp"));
    EXPECT_EQ(f.tones.beeps(), 1);
    EXPECT_EQ(e.view().name, QStringLiteral("GBP"));
    EXPECT_EQ(e.view().selected, 3);
    close();
    EXPECT_EQ(f.rates(), CurrencyFixture::defaultRates());
}

TEST_F(Editing, ACurrencyInUseKeepsItsCode)
{
    open();
    for (const char* code : { "USD", "JPY", "GBP" }) {
        e.selectCurrency(QString::fromLatin1(code));
        e.leaveName(QStringLiteral("XYZ"));
        e.leaveName(QString());
        e.deleteCurrency();
        EXPECT_EQ(e.view().name, QString::fromLatin1(code));
    }
    close();
    EXPECT_TRUE(f.dialogs.messages().empty());
    EXPECT_EQ(f.rates(), CurrencyFixture::defaultRates());
}

TEST_F(Editing, DeletingAsksAndRemovesTheBaseRowToo)
{
    open();
    e.selectCurrency(QStringLiteral("CHF"));
    f.dialogs.answer(Answer::Cancel);
    e.deleteCurrency();
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("Currency CHF\r\nOK to DELETE ?"));
    EXPECT_EQ(f.dialogs.messages()[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(f.shown().size(), 2u);

    // emptying the name field asks the same
    f.dialogs.answer(Answer::Ok);
    e.leaveName(QStringLiteral("  "));
    EXPECT_EQ(f.dialogs.messages().size(), 2u);
    EXPECT_EQ(e.view().items, QStringList({ "EUR", "USD", "JPY", "GBP", "---" }));
    EXPECT_EQ(f.headerCurrency, QStringLiteral("EUR")) << "the reference currency is selected afterwards";
    EXPECT_EQ(f.cur->StartDate, kStart) << "the starting date is back";
    // deleting rows is a change: abandoning it brings the currency back
    EXPECT_TRUE(e.changed());
    f.dialogs.answer(Answer::No);
    EXPECT_FALSE(e.mayClose());
    e.confirm();
    close();
    EXPECT_TRUE(ratesOf("CHF").empty());
    EXPECT_EQ(f.cur->CurCount(), 4);
}

TEST_F(Editing, DecimalsAreZeroOrTwo)
{
    struct Case {
        const char* typed;
        const char* shown;
        int stored;
    };
    const Case cases[] = { { "5", "2", 2 }, { "", "0", 0 }, { "2", "2", 2 }, { "0", "0", 0 }, { "x", "2", 2 } };
    open();
    e.selectCurrency(QStringLiteral("USD"));
    for (const Case& c : cases) {
        e.leaveDecimals(QString::fromLatin1(c.typed));
        EXPECT_EQ(e.view().decimals, QString::fromLatin1(c.shown)) << c.typed;
        for (const Row& r : f.shown())
            EXPECT_EQ(r[CURDEC].toInt(), c.stored) << c.typed;
        EXPECT_EQ(f.cur->find(u"USD")->decimals, QLatin1Char(c.shown[0])) << c.typed;
    }
    EXPECT_TRUE(e.changed());
    e.confirm();
    close();
    for (const Row& r : ratesOf("USD"))
        EXPECT_EQ(r[CURDEC].toInt(), 2);
}

TEST_F(Editing, TheBaseRowKeepsItsDate)
{
    open();
    e.selectCurrency(QStringLiteral("USD"));
    ASSERT_TRUE(f.gotoDate(kStart));
    f.type(CURDAT, QDate(2024, 1, 15));
    EXPECT_EQ(f.tones.refusals(), 1);
    EXPECT_TRUE(f.dialogs.messages().empty()) << "no message, the tones say it";
    EXPECT_EQ(f.dm->TblCur.value(CURDAT).toDate(), kStart);
    // its rate may change
    f.type(CURRAT, 0.95);
    f.dm->TblCur.post();
    EXPECT_EQ(f.tones.refusals(), 1);
    e.confirm();
    close();
    EXPECT_EQ(ratesOf("USD")[0], row("USD", 2, kStart, 0.95));
}

TEST_F(Editing, DatesOutOfOrderAreRefused)
{
    open();
    e.selectCurrency(QStringLiteral("USD"));
    f.dialogs.acceptPlainBoxes(true);
    struct Case {
        QDate typed;
        bool refused;
    };
    const Case cases[] = {
        { QDate(2024, 2, 1), true }, // before the previous row
        { QDate(2024, 3, 1), true }, // equal to the previous row
        { QDate(2024, 1, 1), true }, // the starting date
        { QDate(2024, 4, 15), false },
        { QDate(2024, 9, 1), false },
    };
    for (const Case& c : cases) {
        f.dialogs.clear();
        f.tones.clear();
        ASSERT_TRUE(f.dm->TblCur.locate(QStringLiteral("CURRAT"), { 1.20 }));
        const QDate before = f.dm->TblCur.value(CURDAT).toDate();
        f.type(CURDAT, c.typed);
        if (c.refused) {
            EXPECT_EQ(f.tones.refusals(), 1) << c.typed.toString().toStdString();
            EXPECT_EQ(f.dialogs.messageTexts(), QStringList({ "Dates must be in order" }));
            EXPECT_EQ(f.dm->TblCur.value(CURDAT).toDate(), before);
        } else {
            EXPECT_EQ(f.tones.refusals(), 0);
            EXPECT_TRUE(f.dialogs.messages().empty());
            EXPECT_EQ(f.dm->TblCur.value(CURDAT).toDate(), c.typed);
        }
        f.dm->TblCur.cancel();
        // the table never keeps a refused date, even when the edit is dropped
        const std::vector<Row> shown = f.shown();
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_LT(shown[i - 1][CURDAT].toDate(), shown[i][CURDAT].toDate()) << c.typed.toString().toStdString();
    }
    EXPECT_TRUE(e.changed());
}

TEST_F(Editing, ANewRateRowFollowsTheLastOne)
{
    open();
    e.selectCurrency(QStringLiteral("USD"));
    e.insertRateRow();
    engine::Table& t = f.dm->TblCur;
    ASSERT_EQ(t.state(), engine::Dataset::State::Insert);
    EXPECT_EQ(t.value(CURNAM).toString(), QStringLiteral("USD"));
    EXPECT_EQ(t.value(CURDEC).toInt(), 2);
    EXPECT_TRUE(t.value(CURDAT).isNull()) << "date and rate are for the user to type";
    EXPECT_EQ(f.rules->state.OldDate, QDate(2024, 6, 2));
    // a row without date or rate is not saved
    EXPECT_THROW(t.post(), engine::Abort);
    // a date saves it, with a missing rate as 1
    f.type(CURDAT, QDate(2024, 9, 1));
    EXPECT_EQ(f.tones.refusals(), 0);
    EXPECT_EQ(f.shown().back(), row("USD", 2, QDate(2024, 9, 1), 1.0));
    t.cancel();
    // a date before the last one is refused and the proposed date returns
    f.dialogs.acceptPlainBoxes(true);
    e.insertRateRow();
    f.type(CURDAT, QDate(2024, 8, 1));
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList({ "Dates must be in order" }));
    // the refused row is gone: no proposed date with a rate of 1 passes for a rate given
    EXPECT_EQ(t.state(), engine::Dataset::State::Browse);
    EXPECT_EQ(f.shown().size(), 4u);
    e.confirm();
    close();
    const std::vector<Row> usd = ratesOf("USD");
    ASSERT_EQ(usd.size(), 4u);
    EXPECT_EQ(usd[3], row("USD", 2, QDate(2024, 9, 1), 1.0));
}

TEST_F(Editing, TheReferenceCurrencyGetsNoRows)
{
    open();
    e.selectCurrency(QStringLiteral("EUR"));
    e.insertRateRow();
    EXPECT_EQ(f.dm->TblCur.state(), engine::Dataset::State::Browse);
    EXPECT_THROW(f.dm->TblCur.append(), engine::Abort);
    EXPECT_EQ(f.shown().size(), 1u);
    close();
}

TEST_F(Editing, AZeroRateBecomesOneAndAnEmptiedDateDeletesTheRow)
{
    open();
    e.selectCurrency(QStringLiteral("USD"));
    ASSERT_TRUE(f.gotoDate(QDate(2024, 3, 1)));
    f.type(CURRAT, 0.0);
    EXPECT_DOUBLE_EQ(f.dm->TblCur.value(CURRAT).toDouble(), 1.0);
    f.dm->TblCur.post();
    ASSERT_TRUE(f.gotoDate(QDate(2024, 6, 1)));
    f.type(CURDAT, engine::Value());
    EXPECT_EQ(f.shown(), std::vector<Row>({ row("USD", 2, kStart, 0.9), row("USD", 2, QDate(2024, 3, 1), 1.0) }));
    // the base row cannot go that way, nor through the grid's delete
    ASSERT_TRUE(f.gotoDate(kStart));
    f.type(CURDAT, engine::Value());
    f.dm->TblCur.cancel();
    EXPECT_THROW(f.dm->TblCur.remove(), engine::Abort);
    EXPECT_EQ(f.shown().size(), 2u);
    e.confirm();
    close();
    EXPECT_EQ(ratesOf("USD").size(), 2u);
}

TEST_F(Editing, CancelAfterARateChangeRestoresTheWholeTable)
{
    const QByteArray before = f.ratesBytes();
    open();
    // additions and renamings first, then one rate
    e.selectCurrency(QStringLiteral("---"));
    e.leaveName(QStringLiteral("NOK"));
    e.selectCurrency(QStringLiteral("CHF"));
    e.leaveName(QStringLiteral("SEK"));
    e.selectCurrency(QStringLiteral("USD"));
    ASSERT_TRUE(f.gotoDate(QDate(2024, 3, 1)));
    f.type(CURRAT, 1.11);
    EXPECT_TRUE(e.changed());

    f.dialogs.answer(Answer::No);
    EXPECT_FALSE(e.mayClose()) << "No keeps the window open";
    EXPECT_TRUE(e.filled());
    f.dialogs.answer(Answer::Yes);
    EXPECT_TRUE(e.mayClose());
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList({ "Abandon all changes?", "Abandon all changes?" }));
    EXPECT_EQ(f.dialogs.messages()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(f.ratesBytes(), before) << "the file is exactly as it was";
    EXPECT_EQ(f.cur->CurCount(), 5);
    EXPECT_EQ(f.cur->indexOf(u"NOK"), -1);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 3, 1)), 1.10);
}

TEST_F(Editing, OkKeepsTheChangesAndDropsIncompleteRows)
{
    std::vector<Row> rows = CurrencyFixture::defaultRates();
    rows.push_back({ QStringLiteral("USD"), 2, engine::Value(), 1.5 });
    rows.push_back({ QString(), 2, engine::Value(QDate(2024, 9, 1)), 1.5 });
    f.writeRates(rows);
    open();
    e.selectCurrency(QStringLiteral("USD"));
    ASSERT_TRUE(f.gotoDate(QDate(2024, 3, 1)));
    f.type(CURRAT, 1.11);
    e.confirm();
    EXPECT_FALSE(e.changed());
    close();
    EXPECT_TRUE(f.dialogs.messages().empty());
    rows = CurrencyFixture::defaultRates();
    rows[3][CURRAT] = 1.11;
    EXPECT_EQ(f.rates(), rows);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2024, 3, 1)), 1.11);
}
