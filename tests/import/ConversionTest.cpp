#include "ImportFixture.h"

#include "import/SourceCheck.h"
#include "import/VoucherConversion.h"

using namespace kyo;
using namespace kyo::test;
using import::ImportSettings;
namespace VF = store::VoucherField;

namespace
{

// A source chart of four levels in series 0 (1 > 11 > 111 > 1111, all
// expenses) and a transfer account; series 1 holds two accounts.
const std::vector<ImportAccount> kSourceChart = {
    { "0", "E", "1", "", 0 },
    { "0", "E", "11", "1", 1 },
    { "0", "E", "111", "11", 2 },
    { "0", "E", "1111", "111", 3 },
    { "0", "T", "BANK", "", 0 },
    { "1", "E", "P1", "", 0 },
    { "1", "E", "P2", "P1", 1 },
};

struct Projects {
    Folder root;
    QString source = root.file(QStringLiteral("source/"));
    QString target = root.file(QStringLiteral("target/"));
    import::AccountIndex targetAccounts;

    Projects(const std::vector<ImportAccount>& targetChart, const std::vector<Row>& vouchers,
        const std::vector<ImportAccount>& sourceChart = kSourceChart)
    {
        writeProject(source, QStringLiteral("SRC"), sourceChart, vouchers);
        writeProject(target, QStringLiteral("TGT"), targetChart, {});
        targetAccounts = import::readAccountIndex(target + QStringLiteral("KyoAcc.dbf"));
    }

    import::Conversion convert(const ImportSettings& s, QStringList currencies = { QStringLiteral("EUR") })
    {
        import::ConversionTarget t;
        t.projectFolder = target;
        t.layout = store::voucherLayout();
        t.accounts = &targetAccounts;
        t.currencies = currencies;
        t.workingDate = QDate(2024, 6, 30);
        return import::convertSource(s, t);
    }
};

// The converted vouchers as NixVo1.dbf holds them.
std::vector<Row> converted(const QString& target)
{
    return readTable(engine::FolderPath::resolve(target, QStringLiteral("NixVo1.dbf")));
}

} // namespace

// A level cut climbs to the ancestor of the level asked for; an account the
// target lacks climbs further, to the nearest ancestor the target has.
TEST(ImportConversion, AccountsLandOnTheAncestorOfTheLevelOrTheNearestPresentOne)
{
    struct Case {
        const char* name;
        int level;
        std::vector<ImportAccount> target;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "level 1, ancestor present", 1, { { "0", "E", "1", "", 0 }, { "0", "E", "11", "1", 1 }, { "0", "T", "BANK", "", 0 } }, "11" },
        { "level 1, ancestor missing", 1, { { "0", "E", "1", "", 0 }, { "0", "T", "BANK", "", 0 } }, "1" },
        { "level 9, itself present", 9, { { "0", "E", "1111", "", 0 }, { "0", "T", "BANK", "", 0 } }, "1111" },
        { "level 9, nearest present is level 2", 9, { { "0", "E", "1", "", 0 }, { "0", "E", "111", "", 0 }, { "0", "T", "BANK", "", 0 } }, "111" },
        { "level 0", 0, { { "0", "E", "1", "", 0 }, { "0", "E", "11", "1", 1 }, { "0", "T", "BANK", "", 0 } }, "1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projects p(c.target, { importVoucher(1, "1111", "BANK") });
        ImportSettings s = settingsFor(p.source, 1, 1);
        s.setLevel(0, c.level);
        const import::Conversion out = p.convert(s);
        ASSERT_FALSE(out.error) << out.error->message().toStdString();
        const std::vector<Row> rows = converted(p.target);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][VF::VOUA0D].toString(), QString::fromLatin1(c.expected));
        EXPECT_EQ(rows[0][VF::VOUA0C].toString(), QStringLiteral("BANK"));
    }
}

// Every conversion error names the voucher and the code, and the run stops.
TEST(ImportConversion, ErrorsNameTheVoucherAndTheCode)
{
    const std::vector<ImportAccount> target = { { "0", "E", "1", "", 0 }, { "0", "T", "BANK", "", 0 } };
    struct Case {
        const char* name;
        std::vector<Row> vouchers;
        std::vector<ImportAccount> sourceChart;
        int first, last;
        int code;
        const char* message;
    };
    const std::vector<ImportAccount> broken = { { "0", "E", "1", "", 0 }, { "0", "E", "22", "2", 1 }, { "0", "T", "BANK", "", 0 } };
    const std::vector<ImportAccount> foreign = { { "0", "E", "9", "", 0 }, { "0", "T", "BANK", "", 0 } };
    const std::vector<Case> cases = {
        { "no voucher in range", { importVoucher(1, "1", "BANK") }, kSourceChart, 5, 9, 1, "ERROR! No Vouchers!" },
        { "unknown currency", { importVoucher(1, "1", "BANK"), importVoucher(2, "1", "BANK", 5, "USD") }, kSourceChart, 1, 2, 2,
            "ERROR! Voucher No. 00002\n\rCurrency USD" },
        { "missing in source", { importVoucher(3, "XX", "BANK") }, kSourceChart, 1, 9, 3,
            "ERROR! Voucher No. 00003\n\rXX : Account not found in Source" },
        { "no ancestor in target", { importVoucher(4, "9", "BANK") }, foreign, 1, 9, 4,
            "ERROR! Voucher No. 00004\n\r9 : Account not found in Target" },
        { "broken chain", { importVoucher(5, "22", "BANK") }, broken, 1, 9, 5,
            "ERROR! Voucher No. 00005\n\r2 : Source KYOACC inconsistent" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Projects p(target, c.vouchers, c.sourceChart);
        ImportSettings s = settingsFor(p.source, c.first, c.last);
        s.setLevel(0, 9);
        const import::Conversion out = p.convert(s);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->code, c.code);
        EXPECT_EQ(out.error->message(), QString::fromLatin1(c.message));
        EXPECT_EQ(out.count, 0u);
    }
}

// 100 from A to B and 30 from B to A give 70 on A against the no-account
// code and 70 against B, both on the working date.
TEST(ImportConversion, SummarizeNetsEachCombinationAgainstTheNoAccountCode)
{
    const std::vector<ImportAccount> chart = { { "0", "E", "A", "", 0 }, { "0", "E", "B", "", 0 } };
    Projects p(chart, { importVoucher(1, "A", "B", 100.0), importVoucher(2, "B", "A", 30.0) }, chart);
    ImportSettings s = settingsFor(p.source, 1, 2);
    s.summarize = true;
    const import::Conversion out = p.convert(s);
    ASSERT_FALSE(out.error);
    const std::vector<Row> rows = converted(p.target);
    ASSERT_EQ(rows.size(), 2u);
    std::map<QString, std::pair<QString, double>> byDebit;
    for (const Row& r : rows) {
        byDebit[r[VF::VOUA0D].toString()] = { r[VF::VOUA0C].toString(), r[VF::VOUAMT].toDouble() };
        EXPECT_EQ(r[VF::VOUVAL].toDate(), QDate(2024, 6, 30));
        EXPECT_EQ(r[VF::VOUA1D].toString(), QStringLiteral("000000"));
        EXPECT_EQ(r[VF::VOUA1C].toString(), QStringLiteral("000000"));
    }
    EXPECT_EQ(byDebit[QStringLiteral("A")], std::make_pair(QStringLiteral("000000"), 70.0));
    EXPECT_EQ(byDebit[QStringLiteral("000000")], std::make_pair(QStringLiteral("B"), 70.0));
}

// Specify gives the expense side the chosen account and the other side the
// no-account code; Ignore gives both the no-account code; values dates stay.
TEST(ImportConversion, SpecifyAndIgnoreAndTheValueDate)
{
    const std::vector<ImportAccount> target = { { "0", "E", "1", "", 0 }, { "0", "T", "BANK", "", 0 },
        { "1", "E", "Q", "", 0 }, { "2", "E", "R", "", 0 } };
    Row v = importVoucher(1, "1", "BANK", 10.0, "EUR", QDate(2023, 12, 24));
    v[VF::VOUA1D] = QStringLiteral("P2");
    v[VF::VOUA1C] = QStringLiteral("P1");
    v[VF::VOUA2D] = QStringLiteral("P2");
    Row reversed = importVoucher(2, "BANK", "1");
    Projects p(target, { v, reversed });
    ImportSettings s = settingsFor(p.source, 1, 2);
    s.setAction(1, import::SeriesAction::Specify);
    s.account = QStringLiteral("Q");
    const import::Conversion out = p.convert(s);
    ASSERT_FALSE(out.error) << out.error->message().toStdString();
    const std::vector<Row> rows = converted(p.target);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][VF::VOUA1D].toString(), QStringLiteral("Q"));
    EXPECT_EQ(rows[0][VF::VOUA1C].toString(), QStringLiteral("000000"));
    EXPECT_EQ(rows[1][VF::VOUA1D].toString(), QStringLiteral("000000"));
    EXPECT_EQ(rows[1][VF::VOUA1C].toString(), QStringLiteral("Q"));
    EXPECT_EQ(rows[0][VF::VOUA2D].toString(), QStringLiteral("000000"));
    EXPECT_EQ(rows[0][VF::VOUVAL].toDate(), QDate(2023, 12, 24));
    EXPECT_EQ(rows[0][VF::VOUWHO].toString(), QStringLiteral("Payer 1"));
}

TEST(ImportSettings, SpecifyIsUniqueAndSeriesZeroStaysCopy)
{
    ImportSettings s;
    s.setAction(2, import::SeriesAction::Specify);
    s.setAction(3, import::SeriesAction::Specify);
    s.setAction(0, import::SeriesAction::Ignore);
    EXPECT_EQ(s.actions, QStringLiteral("02212"));
    s.setLevel(4, 3);
    EXPECT_EQ(s.levels, QStringLiteral("00003"));
}

// The source check: the target's own folder, a folder that is no project,
// the first range and the range after the history's last import.
TEST(ImportSource, ChecksTheFolderAndFindsTheNextNumberNotYetImported)
{
    Folder root;
    const QString source = root.file(QStringLiteral("Source/"));
    const QString target = root.file(QStringLiteral("target/"));
    writeProject(source, QStringLiteral("SRC"), kSourceChart, { importVoucher(3, "1", "BANK"), importVoucher(4, "1", "BANK"), importVoucher(9, "1", "BANK") });
    writeProject(target, QStringLiteral("TGT"), kSourceChart, {});

    EXPECT_EQ(import::checkSource(target, target, {}).code, 2);
    EXPECT_EQ(import::sourceMessage(import::checkSource(target, target, {})), QStringLiteral("Cannot import from destination"));
    const import::SourceInfo none = import::checkSource(root.path(), target, {});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(import::sourceMessage(none), QStringLiteral("KYO data files not found in ") + root.path());
    EXPECT_EQ(import::checkSource(QString(), target, {}).code, 1);
    QFile(source + QStringLiteral("KyoVou.dbf")).resize(10); // a header that is none
    EXPECT_EQ(import::checkSource(source, target, {}).code, 3);
    writeTable(source + QStringLiteral("KyoVou.dbf"), store::voucherLayout(),
        { importVoucher(3, "1", "BANK"), importVoucher(4, "1", "BANK"), importVoucher(9, "1", "BANK") });

    const import::SourceInfo first = import::checkSource(source, target, {});
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(first.project, QStringLiteral("SRC"));
    EXPECT_EQ(std::make_tuple(first.first, first.last, first.next), std::make_tuple(3, 9, 3));

    // a history row of this source (another letter case) up to 4, one of another source up to 8
    ImportSettings mine = settingsFor(source.toLower(), 3, 4);
    ImportSettings other = settingsFor(target, 1, 8);
    const import::SourceInfo next = import::checkSource(source, target, { mine, other });
    EXPECT_EQ(next.next, 5);
    EXPECT_TRUE(next.hasNew());
    ImportSettings all = settingsFor(source, 5, 9);
    EXPECT_FALSE(import::checkSource(source, target, { mine, all }).hasNew());
}

TEST(ImportSource, RangeWarnings)
{
    EXPECT_EQ(import::rangeWarning(5, 9, 5), QString());
    EXPECT_EQ(import::rangeWarning(3, 9, 5), QStringLiteral("Import 00003-00009\r\n00003-00004 already imported\r\nContinue?"));
    EXPECT_EQ(import::rangeWarning(7, 9, 5), QStringLiteral("Import 00007-00009\r\n00005-00006 not yet imported\r\nContinue?"));
}
