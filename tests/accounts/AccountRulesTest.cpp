#include "AccountsFixture.h"

#include "accounts/AccountRules.h"

using namespace kyo;
using namespace kyo::store::AccountField;
using engine::Value;
using platform::Answer;

namespace
{

// Series 0: a system account, an income tree, a free income account with a
// budget, expense and transfer accounts, one used by a current voucher and
// one used only by an archived voucher. Series 1: a chain nine levels deep.
const std::vector<test::AccountRow>& rulesChart()
{
    static const std::vector<test::AccountRow> chart = {
        { "0", "S", "000000", "", "System" },
        { "0", "I", "4000", "", "Income", "EUR", {}, "A" },
        { "0", "I", "4100", "4000", "Donations" },
        { "0", "I", "4500", "", "Interest", "EUR", Value(100.0) },
        { "0", "E", "6000", "", "Expenses" },
        { "0", "E", "6100", "6000", "Rent", "EUR", Value(40.0) },
        { "0", "E", "6800", "", "Archived only" },
        { "0", "E", "6900", "", "Used now" },
        { "0", "T", "1000", "", "Bank" },
        { "1", "S", "000000", "", "System" },
        { "1", "E", "C0", "", "Level 0" },
        { "1", "E", "C1", "C0", "Level 1" },
        { "1", "E", "C2", "C1", "Level 2" },
        { "1", "E", "C3", "C2", "Level 3" },
        { "1", "E", "C4", "C3", "Level 4" },
        { "1", "E", "C5", "C4", "Level 5" },
        { "1", "E", "C6", "C5", "Level 6" },
        { "1", "E", "C7", "C6", "Level 7" },
        { "1", "E", "C8", "C7", "Level 8" },
    };
    return chart;
}

struct RulesFixture : test::ProjectFixture {
    static Options options()
    {
        static const std::vector<test::Row> current
            = { test::voucherOf(QStringLiteral("00002"), QStringLiteral("6900"), QStringLiteral("000000")) };
        static const std::vector<test::Row> archive
            = { test::voucherOf(QStringLiteral("00001"), QStringLiteral("000000"), QStringLiteral("6800")) };
        Options o;
        o.chart = &rulesChart();
        o.current = &current;
        o.archive = &archive;
        return o;
    }

    explicit RulesFixture(int series = 0)
        : ProjectFixture(options())
    {
        EXPECT_TRUE(openEditor(series)) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
    }

    // A new account in the grid, with its code and description typed.
    void addAccount(const char* code, const char* description)
    {
        dm->TblAc1.insert();
        set(ACCCOD, Value(QString::fromUtf8(code)));
        set(ACCDES, Value(QString::fromUtf8(description)));
    }
};

} // namespace

TEST(AccountRules, SystemAccountKeepsEverythingButItsDescription)
{
    RulesFixture f;
    ASSERT_TRUE(f.goTo(QStringLiteral("000000")));
    f.set(ACCTYP, Value(QStringLiteral("I")));
    f.set(ACCCOD, Value(QStringLiteral("SYS1")));
    f.set(ACCCUR, Value(QStringLiteral("USD")));
    f.set(ACCDES, Value(QStringLiteral("No account")));
    EXPECT_EQ(f.text(ACCTYP), QStringLiteral("S"));
    EXPECT_EQ(f.text(ACCCOD), QStringLiteral("000000"));
    EXPECT_EQ(f.text(ACCCUR), QStringLiteral("EUR"));
    EXPECT_EQ(f.text(ACCDES), QStringLiteral("No account"));
    f.dm->TblAc1.post();
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());

    EXPECT_THROW(f.dm->TblAc1.remove(), engine::Abort);
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Cannot delete a system account!"));
    EXPECT_TRUE(f.goTo(QStringLiteral("000000")));
}

TEST(AccountRules, TypeChanges)
{
    struct Case {
        const char* code;
        const char* typed;
        const char* expectedType;
        const char* message; // "" for none
    };
    const Case cases[] = {
        { "6000", "X", "E", "" }, // not a type: the previous one stays
        { "4100", "E", "I", "This account is subaccount" },
        { "4000", "E", "I", "This account has subaccounts" },
        { "6900", "I", "E", "Some voucher used this Account! (6900)" },
        { "6800", "I", "E", "Some voucher used this Account! (6800)" }, // the archive counts
        { "6800", "T", "E", "Some voucher used this Account! (6800)" },
        { "1000", "E", "E", "" },
    };
    RulesFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::string(" typed ") + c.typed);
        f.dialogs.clear();
        ASSERT_TRUE(f.goTo(QString::fromUtf8(c.code)));
        f.set(ACCTYP, Value(QString::fromUtf8(c.typed)));
        EXPECT_EQ(f.text(ACCTYP), QString::fromUtf8(c.expectedType));
        if (*c.message)
            EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QString::fromUtf8(c.message) });
        else
            EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
        f.dm->TblAc1.cancel();
    }
}

TEST(AccountRules, ANewAccountChangesTypeFreely)
{
    RulesFixture f;
    f.addAccount("4600", "Fees");
    EXPECT_EQ(f.text(ACCSER), QStringLiteral("0"));
    EXPECT_EQ(f.text(ACCTYP), QStringLiteral("E"));
    EXPECT_EQ(f.text(ACCCUR), QStringLiteral("EUR")); // the project's default currency
    EXPECT_TRUE(f.editor->rules().newAccount());
    f.set(ACCTYP, Value(QStringLiteral("I")));
    EXPECT_EQ(f.text(ACCTYP), QStringLiteral("I"));
    f.dm->TblAc1.post();
    EXPECT_FALSE(f.editor->rules().newAccount());
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
    // saving a new account sorts the copy again, the new account current
    EXPECT_EQ(f.text(ACCCOD), QStringLiteral("4600"));
    f.dm->TblAc2.first();
    QStringList codes;
    for (f.dm->TblAc2.first(); !f.dm->TblAc2.eof(); f.dm->TblAc2.next())
        codes << f.dm->TblAc2.value(ACCCOD).toString().trimmed();
    EXPECT_EQ(codes.indexOf(QStringLiteral("4600")), codes.indexOf(QStringLiteral("4500")) + 1);
}

TEST(AccountRules, TransferAccountsHaveNoBudget)
{
    RulesFixture f;
    // a change to T zeroes the budget and takes it out of the totals
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("100.00;EUR;40.00") });
    f.set(ACCTYP, Value(QStringLiteral("T")));
    EXPECT_EQ(f.text(ACCTYP), QStringLiteral("T"));
    EXPECT_EQ(f.dm->TblAc1.value(ACCBUD).toDouble(), 0.0);
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("0.00;EUR;40.00") });
    EXPECT_EQ(f.tones.refusals(), 0);

    // a budget typed for a transfer account goes back to 0 with the two tones
    f.set(ACCBUD, Value(250.0));
    EXPECT_EQ(f.dm->TblAc1.value(ACCBUD).toDouble(), 0.0);
    EXPECT_EQ(f.tones.refusals(), 1);
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("0.00;EUR;40.00") });

    // back to income: a new budget counts once
    f.set(ACCTYP, Value(QStringLiteral("I")));
    f.set(ACCBUD, Value(30.0));
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("30.00;EUR;40.00") });
    f.set(ACCBUD, Value(35.0));
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("35.00;EUR;40.00") });
}

TEST(AccountRules, QuickKeysAreUniqueInTheSeries)
{
    RulesFixture f;
    ASSERT_TRUE(f.goTo(QStringLiteral("6000")));
    f.set(ACCQCK, Value(QStringLiteral("A")));
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Shortcut exists already : Income"));
    EXPECT_EQ(f.text(ACCQCK), QString());
    f.dialogs.clear();
    f.set(ACCQCK, Value(QStringLiteral("B")));
    EXPECT_EQ(f.text(ACCQCK), QStringLiteral("B"));
    f.dm->TblAc1.post();

    // clearing a shortcut is allowed although other accounts have none
    ASSERT_TRUE(f.goTo(QStringLiteral("4000")));
    f.set(ACCQCK, Value(QString()));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
    EXPECT_EQ(f.text(ACCQCK), QString());
}

TEST(AccountRules, CodesAreNormalised)
{
    struct Case {
        const char* typed;
        bool special;
        const char* stored;
    };
    const Case cases[] = {
        { "a1", false, "A1" },
        { "a1", true, "a1" },
        { "  b22  ", false, "B22" },
        { "abcdefg", false, "ABCDEF" },
        { "\xc3\xa9\xc3\xa9x1", false, "X1" }, // leading characters above "z" go
        { "", false, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            accounts::AccountRules::normalizedCode(QString::fromUtf8(c.typed), c.special), QString::fromUtf8(c.stored))
            << c.typed;
}

TEST(AccountRules, CodeChanges)
{
    struct Case {
        const char* code;
        const char* typed;
        const char* stored;
        const char* message;
    };
    const Case cases[] = {
        { "4500", "a1", "A1", "" },
        { "4500", "b", "4500", "Error in field ACCCOD" },
        { "4500", "4000", "4500", "Account 4000 exists already : Income" },
        { "6900", "6901", "6900", "Some voucher used this Account! (6900)" },
        { "4000", "4001", "4000", "This account has subaccounts" },
        { "4500", "4500888", "450088", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::string(" typed ") + c.typed);
        RulesFixture f;
        ASSERT_TRUE(f.goTo(QString::fromUtf8(c.code)));
        f.set(ACCCOD, Value(QString::fromUtf8(c.typed)));
        EXPECT_EQ(f.text(ACCCOD), QString::fromUtf8(c.stored));
        if (*c.message)
            EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QString::fromUtf8(c.message) });
        else
            EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
        // a refused change leaves the record in edit mode with its start value
        EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Edit);
    }
}

TEST(AccountRules, TheSpecialSeriesSwitchKeepsTheLetterCase)
{
    RulesFixture f;
    f.dm->state.specialSeries = true;
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    f.set(ACCCOD, Value(QStringLiteral("a1")));
    EXPECT_EQ(f.text(ACCCOD), QStringLiteral("a1"));
}

TEST(AccountRules, AnEmptyCodeDeletesTheAccount)
{
    RulesFixture f;
    // a new account is simply dropped
    f.addAccount("4700", "Gifts");
    f.set(ACCCOD, Value(QString()));
    EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Browse);
    EXPECT_FALSE(f.goTo(QStringLiteral("4700")));
    EXPECT_FALSE(f.editor->rules().newAccount());

    // an existing one goes through the deletion rules: a parent stays
    ASSERT_TRUE(f.goTo(QStringLiteral("6000")));
    f.set(ACCCOD, Value(QString()));
    EXPECT_EQ(f.lastMessage(), QStringLiteral("This account has subaccounts.\nDelete subaccounts first"));
    EXPECT_TRUE(f.goTo(QStringLiteral("6000")));

    // a free account goes once the user confirms
    f.dialogs.answer(Answer::Ok);
    ASSERT_TRUE(f.goTo(QStringLiteral("1000")));
    f.set(ACCCOD, Value(QString()));
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Account 1000\nOK to DELETE ?"));
    EXPECT_FALSE(f.goTo(QStringLiteral("1000")));
}

TEST(AccountRules, ParentNeedsCodeAndDescriptionFirst)
{
    RulesFixture f;
    QStringList moves;
    struct View : accounts::SeriesEditorView {
        QStringList& moves;
        explicit View(QStringList& m)
            : moves(m)
        {
        }
        void workingCopyChanged() override { }
        void moveToColumn(const QString& field) override { moves << field; }
        void budgetTotalsChanged() override { }
    } view(moves);
    f.editor->setView(&view);

    f.dm->TblAc1.insert();
    f.set(ACCSUB, Value(QStringLiteral("6000")));
    EXPECT_EQ(f.text(ACCSUB), QString());
    f.set(ACCCOD, Value(QStringLiteral("6200")));
    f.set(ACCSUB, Value(QStringLiteral("6000")));
    EXPECT_EQ(f.text(ACCSUB), QString());
    EXPECT_EQ(moves, (QStringList { QStringLiteral("ACCCOD"), QStringLiteral("ACCDES") }));

    f.set(ACCDES, Value(QStringLiteral("Energy")));
    f.set(ACCSUB, Value(QStringLiteral("6000")));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
    // the account was saved and the tree derived again
    EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Browse);
    ASSERT_TRUE(f.goTo(QStringLiteral("6200")));
    EXPECT_EQ(f.text(ACCSUB), QStringLiteral("6000"));
    EXPECT_EQ(f.dm->TblAc1.value(ACCLEV).toInt(), 1);
    f.editor->setView(nullptr);
}

TEST(AccountRules, TreeFaultsOfAParentChange)
{
    struct Case {
        int series;
        const char* code;
        const char* parent;
        const char* fault; // "" when accepted
    };
    const Case cases[] = {
        { 0, "6800", "4000", "Must be same TYPE" }, { 0, "6800", "9999", "Reference to non existing Code" },
        { 0, "6800", "6000", "" }, { 1, "C0", "C8", "" }, // a cycle: whichever the climb meets first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + std::string(" under ") + c.parent);
        RulesFixture f(c.series);
        ASSERT_TRUE(f.goTo(QString::fromUtf8(c.code)));
        f.set(ACCSUB, Value(QString::fromUtf8(c.parent)));
        ASSERT_TRUE(f.goTo(QString::fromUtf8(c.code)));
        if (c.series == 1) {
            ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
            EXPECT_TRUE(f.lastMessage().startsWith(QStringLiteral("Circular Reference ("))
                || f.lastMessage().startsWith(QStringLiteral("Nesting too deep (")))
                << f.lastMessage().toStdString();
            EXPECT_EQ(f.text(ACCSUB), QString());
        } else if (*c.fault) {
            ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
            EXPECT_TRUE(f.lastMessage().startsWith(QString::fromUtf8(c.fault) + QStringLiteral(" (")))
                << f.lastMessage().toStdString();
            EXPECT_TRUE(f.lastMessage().endsWith(QLatin1Char(')')));
            // the old parent is back, saved, and the levels are sound again
            EXPECT_EQ(f.text(ACCSUB), QString());
            EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Browse);
            ASSERT_TRUE(f.goTo(QStringLiteral("4000")));
            EXPECT_TRUE(f.dm->TblAc1.value(ACCHSB).toBool());
        } else {
            EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
            EXPECT_EQ(f.text(ACCSUB), QString::fromUtf8(c.parent));
        }
    }
}

TEST(AccountRules, CurrencyOfTheParentMattersForIncomeOnly)
{
    RulesFixture f;
    // an income account in USD may not hang below a EUR income account
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    f.set(ACCCUR, Value(QStringLiteral("USD")));
    f.dm->TblAc1.post();
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    f.set(ACCSUB, Value(QStringLiteral("4000")));
    EXPECT_TRUE(f.lastMessage().startsWith(QStringLiteral("Must be same Currency ("))) << f.lastMessage().toStdString();
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    EXPECT_EQ(f.text(ACCSUB), QString());

    // an expense account may
    f.dialogs.clear();
    ASSERT_TRUE(f.goTo(QStringLiteral("6800")));
    f.set(ACCCUR, Value(QStringLiteral("JPY")));
    f.dm->TblAc1.post();
    ASSERT_TRUE(f.goTo(QStringLiteral("6800")));
    f.set(ACCSUB, Value(QStringLiteral("6000")));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
}

TEST(AccountRules, NineLevelsAndNoMore)
{
    RulesFixture f(1);
    ASSERT_TRUE(f.goTo(QStringLiteral("C8")));
    EXPECT_EQ(f.dm->TblAc1.value(ACCLEV).toInt(), 8);
    f.addAccount("C9", "Level 9");
    f.set(ACCSUB, Value(QStringLiteral("C8")));
    EXPECT_TRUE(f.lastMessage().startsWith(QStringLiteral("Nesting too deep ("))) << f.lastMessage().toStdString();
    ASSERT_TRUE(f.goTo(QStringLiteral("C9")));
    EXPECT_EQ(f.text(ACCSUB), QString());
    EXPECT_EQ(f.dm->TblAc1.value(ACCLEV).toInt(), 0);
}

TEST(AccountRules, CurrencyCompletion)
{
    const QString list = QStringLiteral("EUR2USD2JPY0");
    struct Case {
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        { "US", "USD" },
        { "U", "EUR" },
        { "J", "JPY" }, // the first place the text occurs counts { "", "EUR" }, { "EU", "EUR" },
        { "JPY", "JPY" },
        { "XX", "CHF" },
        { "R2U", "CHF" },
        { "D2", "USD" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(accounts::AccountRules::completedCurrency(QString::fromUtf8(c.typed), list, QStringLiteral("CHF")),
            QString::fromUtf8(c.result))
            << c.typed;

    RulesFixture f;
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    f.set(ACCCUR, Value(QStringLiteral("jp")));
    EXPECT_EQ(f.text(ACCCUR), QStringLiteral("JPY"));
    f.set(ACCCUR, Value(QStringLiteral("ZZZ")));
    EXPECT_EQ(f.text(ACCCUR), QStringLiteral("JPY"));
    f.dm->TblAc1.cancel();
    // a subaccount and a parent keep their currency
    ASSERT_TRUE(f.goTo(QStringLiteral("6100")));
    f.set(ACCCUR, Value(QStringLiteral("USD")));
    EXPECT_EQ(f.text(ACCCUR), QStringLiteral("EUR"));
    EXPECT_EQ(f.lastMessage(), QStringLiteral("This account is subaccount"));
    f.dm->TblAc1.cancel();
    ASSERT_TRUE(f.goTo(QStringLiteral("6000")));
    f.set(ACCCUR, Value(QStringLiteral("USD")));
    EXPECT_EQ(f.lastMessage(), QStringLiteral("This account has subaccounts"));
}

TEST(AccountRules, BudgetTotalsFollowEditsCurrencyChangesAndCancel)
{
    RulesFixture f;
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("100.00;EUR;40.00") });
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    f.set(ACCCUR, Value(QStringLiteral("USD")));
    EXPECT_EQ(
        f.editor->budgetLines(), (QStringList { QStringLiteral("0.00;EUR;40.00"), QStringLiteral("100.00;USD;0.00") }));
    f.set(ACCBUD, Value(1250.5));
    EXPECT_EQ(f.editor->budgetLines(),
        (QStringList { QStringLiteral("0.00;EUR;40.00"), QStringLiteral("1,250.50;USD;0.00") }));
    f.dm->TblAc1.cancel();
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("100.00;EUR;40.00") });

    // a saved change stays, and the next edit starts from it
    ASSERT_TRUE(f.goTo(QStringLiteral("6100")));
    f.set(ACCBUD, Value(60.0));
    f.dm->TblAc1.post();
    ASSERT_TRUE(f.goTo(QStringLiteral("6100")));
    f.set(ACCBUD, Value(10.0));
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("100.00;EUR;10.00") });
    f.dm->TblAc1.post();

    // deleting an income account takes its budget out
    f.dialogs.answer(Answer::Ok);
    ASSERT_TRUE(f.goTo(QStringLiteral("4500")));
    f.dm->TblAc1.remove();
    EXPECT_EQ(f.editor->budgetLines(), QStringList { QStringLiteral("0.00;EUR;10.00") });
}

TEST(AccountRules, DeletionRules)
{
    struct Case {
        const char* code;
        Answer answer; // Cancel when no question is expected to be asked
        bool asked;
        bool deleted;
        const char* message;
    };
    const Case cases[] = {
        { "4000", Answer::Ok, false, false, "This account has subaccounts.\nDelete subaccounts first" },
        { "6800", Answer::Ok, false, false, "Some voucher used this account! (6800)" },
        { "6900", Answer::Ok, false, false, "Some voucher used this account! (6900)" },
        { "1000", Answer::Cancel, true, false, "Account 1000\nOK to DELETE ?" },
        { "1000", Answer::Ok, true, true, "Account 1000\nOK to DELETE ?" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RulesFixture f;
        if (c.asked)
            f.dialogs.answer(c.answer);
        ASSERT_TRUE(f.goTo(QString::fromUtf8(c.code)));
        if (c.deleted)
            f.dm->TblAc1.remove();
        else
            EXPECT_THROW(f.dm->TblAc1.remove(), engine::Abort);
        EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_EQ(f.goTo(QString::fromUtf8(c.code)), !c.deleted);
        EXPECT_EQ(f.dialogs.pendingAnswers(), 0);
    }
}

TEST(AccountRules, SaveCheck)
{
    RulesFixture f;
    f.dm->TblAc1.insert();
    f.set(ACCCOD, Value(QStringLiteral("4800")));
    EXPECT_THROW(f.dm->TblAc1.post(), engine::Abort);
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Field must not be empty"));
    EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Insert);

    // a description of blanks is empty too
    f.dialogs.clear();
    f.dm->TblAc1.cancel();
    ASSERT_TRUE(f.goTo(QStringLiteral("6000")));
    f.set(ACCDES, Value(QStringLiteral("   ")));
    EXPECT_THROW(f.dm->TblAc1.post(), engine::Abort);
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Field must not be empty"));
    EXPECT_EQ(f.text(ACCDES), QStringLiteral("Expenses"));
    f.dm->TblAc1.post();
    EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Browse);
}
