#include "ProjectFixture.h"

#include "support/FolderState.h"
#include "support/ScriptedDialogs.h"
#include "store/AccountTree.h"

#include <QFileInfo>
#include <QMap>
#include <algorithm>

using namespace kyo;
using namespace kyo::store;
using kyo::platform::Answer;
using kyo::test::AccountRow;

namespace
{

struct Level {
    int level;
    bool hasSubaccounts;
};

// A chart in a fresh folder with the tree check's cursor on it.
class Chart
{
public:
    explicit Chart(const std::vector<AccountRow>& accounts)
    {
        test::writeAccounts(path(), accounts);
        table.setFolder(folder_.path());
        table.setFileName(QStringLiteral("KyoAcc.dbf"));
        table.open();
    }

    QString path() const { return folder_.file(QStringLiteral("KyoAcc.dbf")); }

    int check(int series, bool ask = false, platform::Dialogs* dialogs = nullptr)
    {
        AccountTreeUi ui;
        ui.dialogs = dialogs;
        ui.projectName = &projectName;
        ui.status = [this](const QString& text, bool busy) {
            statusLines << (busy ? QStringLiteral("*") : QString()) + text;
        };
        return CheckAccountTree(table, state, series, ask, ui);
    }

    // code of series -> level and has-subaccounts flag, as stored now
    QMap<QString, Level> levels(const char* series = "0")
    {
        QMap<QString, Level> out;
        using namespace AccountField;
        for (const test::Row& row : test::readTable(path()))
            if (row[ACCSER].toString() == QLatin1String(series))
                out.insert(row[ACCCOD].toString(), { static_cast<int>(row[ACCLEV].toInt()), row[ACCHSB].toBool() });
        return out;
    }
    QMap<QString, engine::Value> budgets()
    {
        QMap<QString, engine::Value> out;
        for (const test::Row& row : test::readTable(path()))
            out.insert(row[AccountField::ACCCOD].toString(), row[AccountField::ACCBUD]);
        return out;
    }
    QString parentOf(const char* code)
    {
        for (const test::Row& row : test::readTable(path()))
            if (row[AccountField::ACCCOD].toString() == QLatin1String(code))
                return row[AccountField::ACCSUB].toString();
        return QStringLiteral("?");
    }

    engine::Table table { QStringLiteral("TblAc2") };
    ProjectState state;
    QString projectName = QStringLiteral("Demo");
    QStringList statusLines;

private:
    test::Folder folder_;
};

// A chain of accounts L0 <- L1 <- ... <- Ln (n links), stored from the top
// down or from the deepest account up.
std::vector<AccountRow> chain(int links, bool deepestFirst)
{
    std::vector<AccountRow> rows;
    for (int i = 0; i <= links; ++i)
        rows.push_back({ "0", "E", QStringLiteral("L%1").arg(i), i == 0 ? QString() : QStringLiteral("L%1").arg(i - 1) });
    if (deepestFirst)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

struct FaultCase {
    const char* name;
    std::vector<AccountRow> accounts;
    int expected;
    const char* failingCode; // where the climb stood when it stopped
};

class TreeFaults : public testing::TestWithParam<FaultCase>
{
};

} // namespace

TEST_P(TreeFaults, StopWithTheFaultCode)
{
    const FaultCase& c = GetParam();
    Chart chart(c.accounts);
    EXPECT_EQ(chart.check(0), c.expected);
    if (c.failingCode) {
        EXPECT_EQ(chart.state.failingCode[0], QLatin1String(c.failingCode));
    }
    if (c.expected != 0) {
        EXPECT_FALSE(AccountTreeMessage(c.expected).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(AccountTree, TreeFaults,
    testing::Values(
        FaultCase { "sound", { { "0", "I", "4000", "" }, { "0", "I", "4100", "4000" }, { "0", "I", "4110", "4100" } },
            0, nullptr },
        FaultCase { "missing_parent", { { "0", "I", "4000", "" }, { "0", "I", "4100", "4999" } },
            TreeFault::MissingParent, "4100" },
        FaultCase { "missing_grandparent", { { "0", "I", "4100", "4000" }, { "0", "I", "4110", "4100" } },
            TreeFault::MissingParent, "4100" },
        FaultCase { "parent_of_another_type", { { "0", "I", "4000", "" }, { "0", "E", "6100", "4000" } },
            TreeFault::TypeMismatch, "4000" },
        FaultCase { "income_in_another_currency", { { "0", "I", "4000", "" }, { "0", "I", "4100", "4000", {}, "USD" } },
            TreeFault::CurrencyMismatch, "4000" },
        FaultCase { "transfer_in_another_currency", { { "0", "T", "1000", "", {}, "USD" }, { "0", "T", "1100", "1000" } },
            TreeFault::CurrencyMismatch, "1000" },
        FaultCase { "expense_in_another_currency", { { "0", "E", "6000", "" }, { "0", "E", "6100", "6000", {}, "USD" } }, 0,
            nullptr },
        FaultCase { "two_accounts_naming_each_other", { { "0", "E", "A1", "B1" }, { "0", "E", "B1", "A1" } },
            TreeFault::Circular, nullptr },
        FaultCase { "own_parent", { { "0", "E", "A1", "A1" } }, TreeFault::Circular, "A1" },
        FaultCase { "one_character_parent_is_a_top_account",
            { { "0", "E", "6000", "X" }, { "0", "E", "6100", "6000" } }, 0, nullptr },
        FaultCase { "nine_levels", chain(8, false), 0, nullptr },
        FaultCase { "nine_levels_deepest_first", chain(8, true), 0, nullptr },
        FaultCase { "ten_levels", chain(9, false), TreeFault::TooDeep, "L8" },
        FaultCase { "ten_levels_deepest_first", chain(9, true), TreeFault::TooDeep, "L0" },
        FaultCase { "ten_links_deepest_first", chain(10, true), TreeFault::Circular, "L0" }),
    [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

TEST(AccountTree, DerivesLevelsFlagsAndTheGreatestDepth)
{
    Chart chart({ { "0", "S", "000000", "" }, { "0", "T", "1000", "" },
        { "0", "T", "1110", "1100" }, // stored before its parent
        { "0", "T", "1100", "1000" }, { "0", "T", "1200", "1000" }, { "1", "E", "P1", "" } });
    ASSERT_EQ(chart.check(0), 0);
    const auto levels = chart.levels();
    EXPECT_EQ(levels["000000"].level, 0);
    EXPECT_EQ(levels["1000"].level, 0);
    EXPECT_EQ(levels["1100"].level, 1);
    EXPECT_EQ(levels["1110"].level, 2);
    EXPECT_EQ(levels["1200"].level, 1);
    EXPECT_TRUE(levels["1000"].hasSubaccounts);
    EXPECT_TRUE(levels["1100"].hasSubaccounts);
    EXPECT_FALSE(levels["1110"].hasSubaccounts);
    EXPECT_FALSE(levels["000000"].hasSubaccounts);
    EXPECT_EQ(chart.state.greatestDepth[0], 2);
}

TEST(AccountTree, AStaleFlagOrLevelIsRecomputed)
{
    Chart chart({ { "0", "E", "6000", "" }, { "0", "E", "6100", "" } });
    {
        // both stored as if 6100 hung below 6000 at level 3
        engine::Table t;
        t.setFolder(QFileInfo(chart.path()).path());
        t.setFileName(QStringLiteral("KyoAcc.dbf"));
        t.open();
        t.first();
        t.edit();
        t.field(u"ACCHSB").setBoolean(true);
        t.post();
        t.next();
        t.edit();
        t.field(u"ACCLEV").setInteger(3);
        t.post();
    }
    ASSERT_EQ(chart.check(0), 0);
    EXPECT_FALSE(chart.levels()["6000"].hasSubaccounts);
    EXPECT_EQ(chart.levels()["6100"].level, 0);
}

TEST(AccountTree, AZeroBudgetBecomesBlankAndOthersStay)
{
    Chart chart({ { "0", "E", "6000", "", {}, "EUR", 0.0 }, { "0", "E", "6100", "6000", {}, "EUR", 250.5 },
        { "0", "E", "6200", "6000" } });
    ASSERT_EQ(chart.check(0), 0);
    const auto budgets = chart.budgets();
    EXPECT_TRUE(budgets["6000"].isNull());
    EXPECT_DOUBLE_EQ(budgets["6100"].toDouble(), 250.5);
    EXPECT_TRUE(budgets["6200"].isNull());
}

TEST(AccountTree, WithoutAskAFaultLeavesTheSeriesAsFarAsTheCheckGot)
{
    Chart chart(
        { { "0", "E", "A1", "" }, { "0", "E", "B1", "A1" }, { "0", "E", "C1", "Z9" }, { "0", "E", "D1", "B1" } });
    EXPECT_EQ(chart.check(0), TreeFault::MissingParent);
    const auto levels = chart.levels();
    EXPECT_EQ(levels["B1"].level, 1);
    EXPECT_TRUE(levels["A1"].hasSubaccounts);
    EXPECT_EQ(levels["C1"].level, kLevelPending);
    EXPECT_EQ(levels["D1"].level, kLevelPending);
    EXPECT_FALSE(levels["B1"].hasSubaccounts);
}

TEST(AccountTree, AllSeriesStopAtTheFirstFaultySeries)
{
    Chart chart({ { "0", "E", "A1", "" }, { "0", "E", "A2", "A1" }, { "1", "E", "B1", "B9" }, { "2", "E", "C1", "" },
        { "2", "E", "C2", "C1" } });
    EXPECT_EQ(chart.check(-1), TreeFault::MissingParent);
    EXPECT_EQ(chart.levels("0")["A2"].level, 1);
    // series 2 comes after the faulty series 1 and is not checked
    EXPECT_EQ(chart.levels("2")["C2"].level, 0);
    EXPECT_FALSE(chart.levels("2")["C1"].hasSubaccounts);
    EXPECT_EQ(chart.state.failingCode[1], QLatin1String("B1"));
}

TEST(AccountTree, OneSeriesLeavesTheOthersAlone)
{
    Chart chart({ { "0", "E", "A1", "" }, { "1", "E", "B1", "B9" }, { "1", "E", "B2", "B1" } });
    EXPECT_EQ(chart.check(0), 0);
    EXPECT_EQ(chart.levels("1")["B2"].level, 0);
}

TEST(AccountTree, OkAtTheRepairQuestionCutsTheAccountLooseAndChecksAgain)
{
    Chart chart(
        { { "0", "E", "A1", "" }, { "0", "E", "B1", "Z9" }, { "0", "E", "C1", "B1" }, { "0", "I", "D1", "A1" } });
    platform::ScriptedDialogs dialogs;
    dialogs.answer(Answer::Ok);
    dialogs.answer(Answer::Ok);
    EXPECT_EQ(chart.check(0, true, &dialogs), 0);
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Reference to non existing Code (B1)"));
    EXPECT_EQ(messages[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(messages[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(messages[1].text, QStringLiteral("Must be same TYPE (D1)"));
    EXPECT_TRUE(chart.parentOf("B1").isEmpty());
    EXPECT_TRUE(chart.parentOf("D1").isEmpty());
    const auto levels = chart.levels();
    EXPECT_EQ(levels["B1"].level, 0);
    EXPECT_EQ(levels["C1"].level, 1);
    EXPECT_TRUE(levels["B1"].hasSubaccounts);
    EXPECT_EQ(chart.projectName, QStringLiteral("Demo"));
}

TEST(AccountTree, CancelAtTheRepairQuestionEndsWithSixAndClearsTheProjectName)
{
    Chart chart({ { "0", "E", "A1", "" }, { "0", "E", "B1", "Z9" }, { "1", "E", "C1", "" }, { "1", "E", "C2", "C1" } });
    platform::ScriptedDialogs dialogs;
    dialogs.answer(Answer::Cancel);
    EXPECT_EQ(chart.check(-1, true, &dialogs), TreeFault::Cancelled);
    EXPECT_TRUE(chart.projectName.isEmpty());
    EXPECT_EQ(chart.parentOf("B1"), QStringLiteral("Z9"));
    EXPECT_EQ(chart.levels("1")["C2"].level, 0); // never reached
}

// The check runs as a job that tells each series it checks; the status bar
// shows the project again at its end. Cancelled before it writes anything,
// the opening fails and the accounts stay as they were; once a repair is
// written the check runs to its end.
TEST(AccountTree, RunsAsAJobThatTellsEachSeriesAndStopsOnlyBeforeItWrites)
{
    {
        Chart chart({ { "0", "E", "A1", "" }, { "1", "E", "B1", "" } });
        platform::ScriptedDialogs dialogs;
        ASSERT_EQ(chart.check(-1, false, &dialogs), 0);
        EXPECT_EQ(dialogs.jobs().texts(),
            QStringList({ QStringLiteral("Checking SubLevels 0"), QStringLiteral("Checking SubLevels 1"),
                QStringLiteral("Checking SubLevels 2"), QStringLiteral("Checking SubLevels 3"),
                QStringLiteral("Checking SubLevels 4") }));
        EXPECT_EQ(chart.statusLines, QStringList { QStringLiteral("Demo") });
    }
    for (const int step : { 1, 2, 3, 5, 6 }) {
        SCOPED_TRACE(step);
        // series 0 is sound as stored; series 1 has its levels to write
        Chart chart({ { "0", "E", "A1", "" }, { "1", "E", "C1", "" }, { "1", "E", "C2", "C1" } });
        ASSERT_EQ(chart.check(0), 0);
        chart.table.close();
        const QByteArray before = test::readFile(chart.path());
        platform::ScriptedDialogs dialogs;
        dialogs.jobs().stopAtStep(step);
        const int result = chart.check(-1, false, &dialogs);
        chart.table.close();
        if (step <= 2) {
            EXPECT_EQ(result, TreeFault::Cancelled);
            EXPECT_TRUE(chart.projectName.isEmpty());
            EXPECT_EQ(test::readFile(chart.path()), before);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(chart.levels("1")["C2"].level, 1);
        }
    }
}

TEST(AccountTree, DeletedAccountsAreNotPartOfTheTree)
{
    Chart chart({ { "0", "E", "A1", "" }, { "0", "E", "B1", "A1" } });
    chart.table.last();
    chart.table.remove();
    ASSERT_EQ(chart.check(0), 0);
    chart.table.close();
    EXPECT_FALSE(chart.levels()["A1"].hasSubaccounts);
}

TEST(AccountTree, MessagesOfTheFaultCodes)
{
    EXPECT_EQ(AccountTreeMessage(1), QStringLiteral("Reference to non existing Code"));
    EXPECT_EQ(AccountTreeMessage(2), QStringLiteral("Circular Reference"));
    EXPECT_EQ(AccountTreeMessage(3), QStringLiteral("Nesting too deep"));
    EXPECT_EQ(AccountTreeMessage(4), QStringLiteral("Must be same TYPE"));
    EXPECT_EQ(AccountTreeMessage(5), QStringLiteral("Must be same Currency"));
    EXPECT_TRUE(AccountTreeMessage(0).isEmpty());
    EXPECT_TRUE(AccountTreeMessage(6).isEmpty());
}
