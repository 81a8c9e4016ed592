#include "ProjectFixture.h"

#include "engine/EngineError.h"
#include "support/ScriptedDialogs.h"
#include "store/AccountTree.h"
#include "store/SeriesStats.h"
#include "store/StoreHelpers.h"
#include "store/VoucherSequence.h"

#include <QFile>

using namespace kyo;
using namespace kyo::store;
using kyo::test::AccountRow;

namespace
{

std::vector<test::Row> vouchers(const std::vector<const char*>& numbers)
{
    std::vector<test::Row> rows;
    for (const char* n : numbers)
        rows.push_back(test::voucherRow(QString::fromLatin1(n)));
    return rows;
}

struct SequenceCase {
    const char* name;
    std::vector<const char*> archive;
    std::vector<const char*> current;
    int highest;
    int warnings;
};

class VoucherSequence : public testing::TestWithParam<SequenceCase>
{
};

} // namespace

TEST_P(VoucherSequence, RecordsTheHighestNumberAndWarnsOfGaps)
{
    const SequenceCase& c = GetParam();
    test::Folder folder;
    test::writeTable(folder.file(QStringLiteral("KyoVob.dbf")), voucherLayout(), vouchers(c.archive));
    test::writeTable(folder.file(QStringLiteral("KyoVou.dbf")), voucherLayout(), vouchers(c.current));
    engine::Table table(QStringLiteral("TblVou"));
    ProjectState state;
    int gaps = 0;
    gaps += CheckVoucherSequence(table, folder.path(), QStringLiteral("Vob"), state) ? 0 : 1;
    gaps += CheckVoucherSequence(table, folder.path(), QStringLiteral("Vou"), state) ? 0 : 1;
    EXPECT_EQ(state.lastVoucherNumber, c.highest);
    EXPECT_EQ(gaps, c.warnings);
    // the cursor is left closed on the current vouchers
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.fileName(), QStringLiteral("KyoVou.dbf"));
}

INSTANTIATE_TEST_SUITE_P(Store, VoucherSequence,
    testing::Values(SequenceCase { "gap_in_current", {}, { "00001", "00002", "00004" }, 4, 1 },
        SequenceCase { "empty_current_continues_after_the_archive", { "00118", "00119", "00120" }, {}, 120, 0 },
        SequenceCase { "archive_then_current", { "00001", "00002" }, { "00003", "00004", "00005" }, 5, 0 },
        SequenceCase { "new_project", {}, {}, 0, 0 },
        SequenceCase { "gaps_in_both", { "00001", "00003" }, { "00005", "00009" }, 9, 2 },
        SequenceCase { "unreadable_first_number", {}, { "0x001", "00002" }, 2, 1 },
        // numbers count modulo 100000: 00000 follows 99999
        SequenceCase { "wrapped_numbering", {}, { "99998", "99999", "00000", "00001" }, 1, 0 },
        SequenceCase { "wrapped_between_archive_and_current", { "99998", "99999" }, { "00000", "00001" }, 1, 0 },
        SequenceCase { "number_repeated_too_soon", { "99999", "00000", "99999" }, {}, 99999, 1 },
        SequenceCase { "gap_across_the_wrap", {}, { "99998", "00000" }, 0, 1 }),
    [](const testing::TestParamInfo<SequenceCase>& param) { return std::string(param.param.name); });

TEST(VoucherSequenceTest, TheNextVoucherFollowsTheArchiveWhenTheCurrentTableIsEmpty)
{
    test::Folder folder;
    test::writeTable(folder.file(QStringLiteral("KYOVOB.DBF")), voucherLayout(), vouchers({ "00119", "00120" }));
    test::writeTable(folder.file(QStringLiteral("KyoVou.dbf")), voucherLayout(), {});
    engine::Table table(QStringLiteral("TblVou"));
    ProjectState state;
    CheckVoucherSequence(table, folder.path(), QStringLiteral("Vob"), state);
    CheckVoucherSequence(table, folder.path(), QStringLiteral("Vou"), state);
    EXPECT_EQ(NextVoucherNumber(state.lastVoucherNumber), QStringLiteral("00121"));
}

TEST(VoucherSequenceTest, DeletedVouchersDoNotCount)
{
    test::Folder folder;
    test::writeTable(
        folder.file(QStringLiteral("KyoVou.dbf")), voucherLayout(), vouchers({ "00001", "00002", "00003" }));
    {
        engine::Table t;
        t.setFolder(folder.path());
        t.setFileName(QStringLiteral("KyoVou.dbf"));
        t.open();
        t.last();
        t.remove();
    }
    engine::Table table(QStringLiteral("TblVou"));
    ProjectState state;
    EXPECT_TRUE(CheckVoucherSequence(table, folder.path(), QStringLiteral("Vou"), state));
    EXPECT_EQ(state.lastVoucherNumber, 2);
}

namespace
{

std::array<QString, kSeriesCount> definitions(
    const char* d0, const char* d1 = "SSE", const char* d2 = "SSE", const char* d3 = "SSE", const char* d4 = "SSE")
{
    return { QString::fromUtf8(d0), QString::fromUtf8(d1), QString::fromUtf8(d2), QString::fromUtf8(d3),
        QString::fromUtf8(d4) };
}

struct Accounts {
    explicit Accounts(const std::vector<AccountRow>& rows)
    {
        test::writeAccounts(folder.file(QStringLiteral("KyoAcc.dbf")), rows);
        table.setFolder(folder.path());
        table.setFileName(QStringLiteral("KyoAcc.dbf"));
    }
    test::Folder folder;
    engine::Table table { QStringLiteral("TblAcc") };
};

} // namespace

TEST(CountSeries, CountsAccountsMinusOneAndNegatesBudgetedSeries)
{
    Accounts accounts({
        { "0", "S", "000000", "" }, { "0", "E", "6000", "" }, { "0", "E", "6100", "6000" }, { "0", "I", "4000", "" },
        { "1", "S", "000000", "" }, // only its system account: not in use
        { "3", "S", "000000", "" }, { "3", "E", "C1", "", {}, "EUR", 100.0 }, // two accounts, budgeted: 1 becomes -1
        { "4", "S", "000000", "" }, { "4", "E", "R1", "" }, { "4", "E", "R2", "" },
        { "4", "E", "R3", "", {}, "EUR", 50.0 }, // four accounts, budgeted: 3 becomes -3
    });
    ProjectState state;
    CountSeries(accounts.table, definitions("ITEMain"), state);
    EXPECT_EQ(state.seriesCount, (std::array<int, kSeriesCount> { 3, 0, -1, -1, -3 }));
    EXPECT_EQ(state.seriesBudgeted, (std::array<bool, kSeriesCount> { false, false, false, true, true }));
    EXPECT_EQ(state.seriesInUse, 3);
}

TEST(CountSeries, ABlankBudgetDoesNotMarkAndAZeroBudgetOnlyUntilTheTreeCheck)
{
    Accounts accounts({ { "0", "S", "000000", "" }, { "0", "E", "6000", "", {}, "EUR", 0.0 }, { "0", "E", "6100", "6000" },
        { "1", "S", "000000", "" }, { "1", "E", "P1", "" } });
    ProjectState state;
    CountSeries(accounts.table, definitions("ITE"), state);
    EXPECT_TRUE(state.seriesBudgeted[0]);
    EXPECT_EQ(state.seriesCount[0], -2);
    EXPECT_FALSE(state.seriesBudgeted[1]);
    EXPECT_EQ(state.seriesCount[1], 1);

    accounts.table.close();
    engine::Table tree(QStringLiteral("TblAc2"));
    tree.setFolder(accounts.folder.path());
    tree.setFileName(QStringLiteral("KyoAcc.dbf"));
    tree.open();
    ASSERT_EQ(CheckAccountTree(tree, state, -1, false, {}), 0);
    tree.close();
    CountSeries(accounts.table, definitions("ITE"), state);
    EXPECT_FALSE(state.seriesBudgeted[0]);
    EXPECT_EQ(state.seriesCount[0], 2);
}

TEST(CountSeries, SplitsTheSeriesDefinitionsAndSetsTheSpecialSeriesSwitch)
{
    struct Case {
        const char* seriesTwo;
        bool special;
    };
    const Case cases[] = { { "---Promesses", true }, { "SSEPROMES", true }, { "SSE Compromesso", true },
        { "SSEPromises", false }, { "", false } };
    for (const Case& c : cases) {
        Accounts accounts({ { "0", "S", "000000", "" } });
        ProjectState state;
        CountSeries(accounts.table, definitions("ITEMain series and more", "-ES", c.seriesTwo), state);
        EXPECT_EQ(state.specialSeries, c.special) << c.seriesTwo;
        EXPECT_EQ(state.matchCode[0], QStringLiteral("ITE"));
        EXPECT_EQ(state.seriesName[0], QStringLiteral("Main series ")); // twelve characters
        EXPECT_EQ(state.matchCode[1], QStringLiteral("-ES"));
        EXPECT_TRUE(state.seriesName[1].isEmpty());
    }
}

TEST(VoucherSequenceTest, ADamagedTableIsAnEngineErrorAndTheCursorIsRebound)
{
    test::Folder folder;
    {
        QFile f(folder.file(QStringLiteral("KyoVob.dbf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a dBase table");
    }
    engine::Table table(QStringLiteral("TblVou"));
    ProjectState state;
    state.lastVoucherNumber = 7;
    EXPECT_THROW(
        CheckVoucherSequence(table, folder.path(), QStringLiteral("Vob"), state), engine::EngineError);
    EXPECT_FALSE(table.isOpen());
    EXPECT_EQ(table.fileName(), QStringLiteral("KyoVou.dbf"));
    EXPECT_EQ(state.lastVoucherNumber, 7);
}

TEST(AccountTreeTest, ATableWithoutTheAccountFieldsIsAnEngineError)
{
    test::Folder folder;
    test::writeTable(
        folder.file(QStringLiteral("KyoAcc.dbf")), voucherLayout(), { test::voucherRow(QStringLiteral("00001")) });
    engine::Table table(QStringLiteral("TblAc2"));
    table.setFolder(folder.path());
    table.setFileName(QStringLiteral("KyoAcc.dbf"));
    ProjectState state;
    EXPECT_THROW(CheckAccountTree(table, state, -1, false, {}), engine::EngineError);
}
