#include "RunFixture.h"

#include "reports/PredefinedReports.h"
#include "reports/ReportDialog.h"

using namespace kyo;
using kyo::reports::ReportDialog;
using kyo::test::RunFixture;

namespace {

// The sample project's accounts: series 0 holds income, transfer and
// expense accounts (levels up to 3), series 1 only expense, series 2 only
// income accounts.
struct DialogFixture : RunFixture {
    std::optional<QString> filterAnswer;
    std::vector<QString> filterAsked; // table and starting expression
    std::unique_ptr<ReportDialog> dialog;

    DialogFixture() : RunFixture(10)
    {
        run->ResetAccCursor();
        dialog = std::make_unique<ReportDialog>(ReportDialog::Context { app, *dm, *session, dialogs, definition,
            [] { return QStringList { QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("JPY") }; },
            [this](const QString&, const QString& table, const QString& start) {
                filterAsked.push_back(table + QLatin1Char('|') + start);
                return filterAnswer;
            } });
    }
    ReportDialog& open(const QString& text)
    {
        definition = text;
        dialog->open();
        return *dialog;
    }
};

TEST(ReportDialog, ErrorCodesPerFamily)
{
    struct Case {
        const char* definition;
        int error;
        bool noAccountsShown;
    };
    const Case cases[] = {
        // the default of a freshly opened project ticks no type
        { "S00000000EURSC01-01-0501-01-05  ", reports::kNoAccountType, false },
        { "S00010000EURSC01-01-0501-01-05  ", 0, false },
        // a series with income accounts only ticks and locks Income
        { "S02000000EURSC01-01-0501-01-05  ", 0, false },
        // a tag list naming only accounts that are gone: no row
        { "S00010000EURSC01-01-0501-01-05  @TAG\xC2\xBB" "0ZZZZZZ", reports::kNoVerticalAccount, false },
        // a filter that does not evaluate, a tag list too short
        { "A00011100EURSC01-01-0501-01-05  NoSuchField = 1", reports::kNoAccounts, true },
        { "A00011100EURSC01-01-0501-01-05  @TA", reports::kNoAccounts, true },
        // a tag list needs six characters to be looked at: five are refused
        // as unusable, six reach the accounts query (which finds no account)
        { "A00011100EURSC01-01-0501-01-05  @TAG\xC2\xBB", reports::kNoAccounts, true },
        { "A00011100EURSC01-01-0501-01-05  @TAG\xC2\xBB" "0", reports::kNoVerticalAccount, false },
        // a filter that finds nothing
        { "O00011100EURSC01-01-0501-01-05  AccLev > 7", reports::kNoVerticalAccount, false },
        // cheques always select through the account box: none chosen yet
        { "Q00000100EURSC01-01-0501-01-05  ", reports::kNoAccounts, true },
        // vouchers without a field, and with two
        { "V0@@00000EURSC01-01-0501-01-05  ", reports::kNoVoucherField, false },
        { "V0@@00000EURSC01-01-0501-01-05  ad", 0, false },
        // a batch with nothing selected
        { "P10000000EURSC01-01-0501-01-05  ", reports::kNoPredefinedSelected, false },
    };
    DialogFixture f;
    for (const Case& c : cases) {
        ReportDialog& d = f.open(QString::fromUtf8(c.definition));
        EXPECT_EQ(d.errorCode(), c.error) << c.definition;
        EXPECT_EQ(d.view.okEnabled, c.error == 0) << c.definition;
        EXPECT_EQ(d.view.lblErr == QStringLiteral("No Accounts!"), c.noAccountsShown) << c.definition;
    }
}

TEST(ReportDialog, TypesFollowTheSeriesAndTheCrosstabRule)
{
    DialogFixture f;
    // cheques: with neither total chosen "Non zero totals" is; Details alone is an error
    ReportDialog& q = f.open(QStringLiteral("Q00000100EURSC01-01-0501-01-05  "));
    EXPECT_EQ(q.view.typChecked, (std::array<bool, 3> { false, true, true }));
    q.setAccountType(1, false);
    EXPECT_EQ(q.errorCode(), reports::kNoAccountType);
    EXPECT_FALSE(q.view.cmbAofVEnabled);

    ReportDialog& d = f.open(QStringLiteral("S02000000EURSC01-01-0501-01-05  "));
    EXPECT_TRUE(d.view.typChecked[0]);
    EXPECT_FALSE(d.view.pnlTypEnabled);
    EXPECT_EQ(d.view.typEnabled, (std::array<bool, 3> { true, false, false }));

    // crosstab over series 0 and 1: only Expense is common, Transfer never
    f.open(QStringLiteral("C00100000EURSC01-01-0501-01-05  \\vh/"));
    EXPECT_EQ(d.view.typChecked, (std::array<bool, 3> { false, false, true }));
    EXPECT_FALSE(d.view.typEnabled[1]);
    EXPECT_EQ(d.errorCode(), 0);

    // in series 0 ticking a type clears the level-entered flag: the level
    // field follows the deepest level of the chosen types
    f.open(QStringLiteral("S00010099EURSC01-01-0501-01-05  "));
    EXPECT_EQ(d.view.edtLvV, QStringLiteral("3"));
    d.setAccountType(0, false);
    d.setAccountType(1, true);
    EXPECT_EQ(d.view.edtLvV, QStringLiteral("2")); // transfer accounts go to level 2
}

TEST(ReportDialog, DefinitionStringWrittenBack)
{
    DialogFixture f;
    ReportDialog& d = f.open(QStringLiteral("S11000009USDCT01-02-0528-02-05 "));
    // series 1 has only expense accounts: Expense is chosen for the user
    ASSERT_EQ(d.errorCode(), 0);
    d.setUntil(QDate(2005, 1, 15)); // before From: becomes From
    d.selectCurrencyMode(0);
    ASSERT_TRUE(d.confirm(ReportDialog::Output::Print));
    EXPECT_EQ(f.definition.stored(), QStringLiteral("S1100010" "9" "USDCT01-02-0501-02-05A "));
    EXPECT_EQ(d.outputMode(), 2);
}

TEST(ReportDialog, FilterButtonsAskTheFilterBuilder)
{
    DialogFixture f;
    ReportDialog& d = f.open(QStringLiteral("S00010000EURSC01-01-0501-01-05  "));
    f.filterAnswer = QStringLiteral("AccLev < 2");
    d.selectVerticalAccounts(2);
    ASSERT_EQ(f.filterAsked.size(), 1u);
    EXPECT_EQ(f.filterAsked[0], QStringLiteral("KyoAcc.dbf|"));
    EXPECT_EQ(d.verticalText(), QStringLiteral("AccLev < 2"));
    EXPECT_EQ(d.errorCode(), 0);
    EXPECT_EQ(d.view.lblSlV, QStringLiteral("AccLev < 2"));
    // the builder starts from the text; an empty answer goes back to All
    f.filterAnswer = QString();
    d.selectVerticalAccounts(2);
    EXPECT_EQ(f.filterAsked[1], QStringLiteral("KyoAcc.dbf|AccLev < 2"));
    EXPECT_EQ(d.view.aofV, 0);
    EXPECT_TRUE(d.verticalText().isEmpty());

    // the voucher filter targets the voucher layout and fills the horizontal text
    ReportDialog& v = f.open(QStringLiteral("V0@@00000EURSC01-01-0501-01-05  ad\\vh/VOUAMT > 5 "));
    f.filterAnswer = QStringLiteral("VOUAMT > 10");
    v.editVoucherFilter();
    EXPECT_EQ(f.filterAsked.back(), QStringLiteral("KyoV1u.dbf|VOUAMT > 5"));
    v.confirm(ReportDialog::Output::Preview);
    EXPECT_TRUE(f.definition.stored().endsWith(QStringLiteral(" ad\\vh/VOUAMT > 10")));
}

TEST(ReportDialog, TaggingInTheAccountBoxMakesATagList)
{
    DialogFixture f;
    ReportDialog& d = f.open(QStringLiteral("S02010000EURSC01-01-0501-01-05  "));
    d.selectVerticalAccounts(1); // One or more: the box over series 2's income accounts
    ASSERT_TRUE(d.view.boxAcc);
    d.accountBoxKey(ReportDialog::GridKey::F5);
    EXPECT_EQ(d.taggedCount(), 10);
    d.accountBoxKey(ReportDialog::GridKey::F6);
    EXPECT_EQ(d.view.lblErr, QStringLiteral("No Accounts!"));
    engine::Table& acc = f.dm->TblAcc;
    acc.first();
    const QString firstCode = acc.field(u"ACCCOD").asString();
    d.accountBoxKey(ReportDialog::GridKey::Space); // tags and moves down
    d.accountBoxKey(ReportDialog::GridKey::F9, true); // tags, stays
    d.accountBoxKey(ReportDialog::GridKey::Space, true); // untags it again
    EXPECT_EQ(d.taggedCount(), 1);
    d.closeAccountBox();
    EXPECT_EQ(d.verticalText(), QStringLiteral("@TAG") + QChar(0xBB) + QLatin1Char('2') + firstCode.leftJustified(6));
    EXPECT_EQ(d.errorCode(), 0);
    EXPECT_EQ(d.view.lblSlV, firstCode + QLatin1Char(','));
    EXPECT_TRUE(acc.filter().isEmpty());

    // every account tagged comes back in the list, and the tags are cleared
    ReportDialog& all = f.open(QStringLiteral("S00000100EURSC01-01-0501-01-05  "));
    all.selectVerticalAccounts(1);
    all.accountBoxKey(ReportDialog::GridKey::F5);
    EXPECT_EQ(all.taggedCount(), 22);
    all.closeAccountBox();
    EXPECT_EQ(all.verticalText().size(), 4 + 22 * 8);
    int stillTagged = 0;
    for (acc.first(); !acc.eof(); acc.next())
        stillTagged += !acc.field(u"TAGFLD").asString().trimmed().isEmpty();
    EXPECT_EQ(stillTagged, 22); // CheckSum tagged them again from the list
}

TEST(ReportDialog, SavingAndTheBatchRule)
{
    DialogFixture f;
    f.app.userLevel = 5;
    ReportDialog& d = f.open(QStringLiteral("S00010000EURSC01-01-0501-01-05  "));
    EXPECT_TRUE(d.view.pnlSav);
    d.setSaveLetter(QStringLiteral("k"));
    d.setSaveDescription(QStringLiteral("Income"));
    EXPECT_TRUE(d.view.btnSavEnabled);
    d.savePredefined();
    d.setSaveLetter(QStringLiteral("M"));
    d.setSaveDescription(QStringLiteral("Income 2"));
    d.savePredefined();
    EXPECT_EQ(reports::PredefinedReports::description(f.dm->TblPre, QLatin1Char('K')), QStringLiteral("Income"));

    ReportDialog& p = f.open(QStringLiteral("P10000000EURSC01-01-0501-01-05  "));
    const auto k = p.view.preLines.indexOf(QStringLiteral("K - Income"));
    const auto m = p.view.preLines.indexOf(QStringLiteral("M - Income 2"));
    ASSERT_TRUE(k >= 0 && m >= 0) << p.view.preLines.join(QLatin1Char('|')).toStdString();
    std::vector<bool> selection(std::size_t(p.view.preLines.size()), false);
    // a batch of one report is refused
    selection[std::size_t(k)] = true;
    p.selectPredefined(selection);
    EXPECT_EQ(p.errorCode(), 0);
    p.setSaveLetter(QStringLiteral("X"));
    p.setSaveDescription(QStringLiteral("Batch"));
    f.dialogs.answer(platform::Answer::Ok);
    p.savePredefined();
    EXPECT_TRUE(f.dialogs.messageTexts().contains(QStringLiteral("Definition not saved!")));
    EXPECT_FALSE(reports::PredefinedReports::definition(f.dm->TblPre, QLatin1Char('X')).has_value());
    // two single reports make a batch
    selection[std::size_t(m)] = true;
    p.selectPredefined(selection);
    p.savePredefined();
    const auto batch = reports::PredefinedReports::definition(f.dm->TblPre, QLatin1Char('X'));
    ASSERT_TRUE(batch.has_value());
    EXPECT_TRUE(batch->startsWith(QLatin1Char('P')));
    EXPECT_TRUE(batch->endsWith(QStringLiteral(" KM")));

    // deleting through the list asks first
    ReportDialog& again = f.open(QStringLiteral("P10000000EURSC01-01-0501-01-05  "));
    const auto lines = again.view.preLines.size();
    const auto b = again.view.preLines.indexOf(QStringLiteral("X + Batch"));
    ASSERT_GE(b, 0);
    f.dialogs.answer(platform::Answer::Yes);
    again.deletePredefined(int(b));
    EXPECT_EQ(again.view.preLines.size(), lines - 1);
    EXPECT_FALSE(reports::PredefinedReports::definition(f.dm->TblPre, QLatin1Char('X')).has_value());
}

TEST(ReportDialog, PeriodPickersNeverCross)
{
    DialogFixture f;
    ReportDialog& d = f.open(QStringLiteral("S00010000EURSC01-01-0501-01-05  "));
    EXPECT_EQ(d.view.datIndex, 0);
    EXPECT_EQ(d.view.from, f.session->period.firstDay); // current period
    d.setFrom(d.view.until.addDays(5));
    EXPECT_EQ(d.view.from, d.view.until);
    EXPECT_EQ(d.view.datIndex, 1); // no longer the current period

    // balances ask only for an "On date"; From is the project's start
    f.session->startDate = QDate(2024, 1, 1);
    ReportDialog& l = f.open(QStringLiteral("L00010000EURST01-01-0531-01-05  "));
    EXPECT_FALSE(l.view.fromVisible);
    EXPECT_EQ(l.view.datEntries.size(), 2);
    ASSERT_TRUE(l.confirm(ReportDialog::Output::Preview));
    EXPECT_EQ(f.definition.stored().mid(13, 17),
        QStringLiteral("T01-01-2431-01-05"));
}

} // namespace

namespace {

// Adds an account to the accounts table of the open project.
void addAccount(DialogFixture& f, const char* series, const char* type, const char* code, int level)
{
    engine::Table& acc = f.dm->TblAcc;
    acc.append();
    acc.field(u"ACCSER").setString(QString::fromLatin1(series));
    acc.field(u"ACCTYP").setString(QString::fromLatin1(type));
    acc.field(u"ACCCOD").setString(QString::fromLatin1(code));
    acc.field(u"ACCDES").setString(QStringLiteral("Added"));
    acc.field(u"ACCLEV").setInteger(level);
    acc.field(u"ACCCUR").setString(QStringLiteral("EUR"));
    acc.post();
}

TEST(ReportDialog, CrosstabTicksIncomeOrExpenseNeverBoth)
{
    DialogFixture f;
    // an income account in series 1 makes Income and Expense common to both sides
    addAccount(f, "1", "I", "P950", 0);
    struct Click {
        char family;
        int box;
        std::array<bool, 3> after; // income, transfer, expense
    };
    // each family starts from Income alone; the clicks follow one another
    const Click clicks[] = {
        { 'C', 2, { false, false, true } }, // Expense clears Income
        { 'C', 0, { true, false, false } }, // Income clears Expense
        { 'C', 2, { false, false, true } },
        { 'S', 2, { true, false, true } },  // elsewhere the types add up
        { 'S', 1, { true, true, true } },
    };
    char open = 0;
    for (const Click& c : clicks) {
        if (c.family != open) {
            open = c.family;
            ReportDialog& d = f.open(QString(QLatin1Char(c.family)) + QStringLiteral("00110000EURSC01-01-0501-01-05  \\vh/"));
            ASSERT_TRUE(d.view.typEnabled[0] && d.view.typEnabled[2]) << c.family;
            ASSERT_EQ(d.view.typChecked, (std::array<bool, 3> { true, false, false })) << c.family;
        }
        f.dialog->setAccountType(c.box, true);
        EXPECT_EQ(f.dialog->view.typChecked, c.after) << c.family << " box " << c.box;
        EXPECT_EQ(f.dialog->errorCode(), 0) << c.family << " box " << c.box;
    }
}

TEST(ReportDialog, LevelsStayWithinTheDeepestAndTheLowestLineLevel)
{
    DialogFixture f;
    // series 0's income accounts go down to level 3
    ReportDialog& d = f.open(QStringLiteral("S00010099EURSC01-01-0501-01-05  "));
    struct Entry {
        const char* typed;
        const char* shown;
    };
    const Entry vertical[] = { { "7", "3" }, { "9", "3" }, { "4", "3" }, { "3", "3" }, { "2", "2" }, { "0", "0" }, { " ", "3" } };
    for (const Entry& e : vertical) {
        d.setVerticalLevel(QString::fromLatin1(e.typed));
        EXPECT_EQ(d.view.edtLvV, QString::fromLatin1(e.shown)) << e.typed;
    }

    // the special report: an expense account tagged "by line" (L) sets the
    // lowest horizontal level to its own; other tags do not
    struct Special {
        char tag;
        const char* opened; // the horizontal level once the tags are loaded
        const char* typed;
        const char* shown;
    };
    const Special special[] = {
        { 'L', "3", "1", "3" }, // Electricity (6221) is at level 3
        { 'L', "3", "9", "3" },
        { 'A', "0", "1", "1" },
        { 'A', "0", "9", "3" }, // the deepest expense level of series 0
        { 'A', "0", " ", "3" },
    };
    for (const Special& s : special) {
        ReportDialog& e = f.open(QStringLiteral("E00000030EURSC01-01-0501-01-05  @Tag") + QLatin1Char(s.tag)
            + QStringLiteral("06221  "));
        EXPECT_EQ(e.view.edtLvH, QStringLiteral("0")) << s.tag;
        e.openAccountBox(); // loads the tags, then checks
        EXPECT_EQ(e.view.edtLvH, QString::fromLatin1(s.opened)) << s.tag;
        e.setHorizontalLevel(QString::fromLatin1(s.typed));
        EXPECT_EQ(e.view.edtLvH, QString::fromLatin1(s.shown)) << s.tag << " typed " << s.typed;
    }
}

TEST(ReportDialog, CurrencyModesOfferedPerFamily)
{
    DialogFixture f;
    struct Case {
        char family;
        int entries;       // 0: the box is not shown
        char askedMode;    // position 13 as opened
        char writtenMode;  // position 13 as written back
    };
    const Case cases[] = {
        { 'S', 3, 'A', 'A' },
        { 'L', 3, 'A', 'A' },
        { 'O', 3, 'A', 'A' },
        { 'B', 3, 'A', 'A' },
        // analytical, special and crosstab have no "Account currencies":
        // a stored "A" falls back to the last entry offered
        { 'A', 2, 'A', 'S' },
        { 'E', 2, 'A', 'S' },
        { 'C', 2, 'A', 'S' },
        { 'S', 3, 'C', 'C' },
        { 'C', 2, 'C', 'C' },
        { 'S', 3, 'x', 'S' },
        { 'Q', 0, 'C', 'C' },
    };
    for (const Case& c : cases) {
        ReportDialog& d = f.open(QString(QLatin1Char(c.family)) + QStringLiteral("00111100USD") + QLatin1Char(c.askedMode)
            + QStringLiteral("T01-01-0501-01-05  \\vh/"));
        EXPECT_EQ(d.view.cuaVisible, c.entries > 0) << c.family;
        if (c.entries == 0)
            continue;
        ASSERT_EQ(d.view.cuaEntries.size(), c.entries) << c.family;
        EXPECT_EQ(d.view.cuaEntries[0], QStringLiteral("Convert to USD")) << c.family;
        EXPECT_EQ(d.view.cuaEntries[1], QStringLiteral("Select only USD")) << c.family;
        if (c.entries == 3) {
            EXPECT_EQ(d.view.cuaEntries[2], QStringLiteral("Account currencies")) << c.family;
        }
        EXPECT_EQ(d.MakeRptString().currencyMode, QLatin1Char(c.writtenMode)) << c.family << " opened with " << c.askedMode;
    }
}

TEST(ReportDialog, ChequesTagOneAccountOnly)
{
    DialogFixture f;
    ReportDialog& q = f.open(QStringLiteral("Q00000100EURSC01-01-0501-01-05  "));
    q.openAccountBox();
    ASSERT_TRUE(q.view.boxAcc);
    engine::Table& acc = f.dm->TblAcc;
    auto tagged = [&] {
        QStringList codes;
        for (acc.first(); !acc.eof(); acc.next())
            if (!acc.field(u"TAGFLD").asString().trimmed().isEmpty())
                codes << acc.field(u"ACCCOD").asString().trimmed();
        return codes;
    };
    // space tags the account under the cursor and untags any other; on a
    // tagged account it untags it
    struct Step {
        int row;
        QStringList after;
        int count;
    };
    acc.first();
    const QString first = acc.field(u"ACCCOD").asString().trimmed();
    acc.next();
    const QString second = acc.field(u"ACCCOD").asString().trimmed();
    const Step steps[] = {
        { 0, { first }, 1 },
        { 1, { second }, 1 },
        { 1, {}, 0 },
        { 0, { first }, 1 },
    };
    for (const Step& s : steps) {
        acc.first();
        for (int r = 0; r < s.row; ++r)
            acc.next();
        q.accountBoxKey(ReportDialog::GridKey::Space);
        EXPECT_EQ(q.taggedCount(), s.count) << s.row;
        EXPECT_EQ(tagged(), s.after) << s.row;
    }
    // F5 tags nothing in the cheques' box
    q.accountBoxKey(ReportDialog::GridKey::F5);
    EXPECT_EQ(tagged(), QStringList { first });
    q.closeAccountBox();
    EXPECT_EQ(q.verticalText(), QStringLiteral("@TAG") + QChar(0xBB) + QLatin1Char('0') + first.leftJustified(6));
    EXPECT_EQ(q.errorCode(), 0);
}

TEST(ReportDialog, BalancesTakeTheVoucherOrTheValueDate)
{
    DialogFixture f;
    struct Case {
        char family;
        char kind;
        int index;
        const char* entry;
        char written;
    };
    const Case cases[] = {
        { 'L', 'V', 1, "On value date", 'V' },
        { 'L', 'T', 0, "On voucher date", 'T' },
        { 'L', 'C', 0, "On voucher date", 'T' }, // no current period for balances
        { 'L', 'x', 0, "On voucher date", 'T' },
        { 'S', 'V', 2, "On value date", 'V' },
        { 'S', 'C', 0, "Current period", 'C' },
        { 'S', 'x', 1, "On voucher date", 'T' },
    };
    for (const Case& c : cases) {
        ReportDialog& d = f.open(QString(QLatin1Char(c.family)) + QStringLiteral("00010000EURS") + QLatin1Char(c.kind)
            + QStringLiteral("01-01-0531-01-05  "));
        EXPECT_EQ(d.view.datIndex, c.index) << c.family << c.kind;
        EXPECT_EQ(d.view.datEntries.value(d.view.datIndex), QString::fromLatin1(c.entry)) << c.family << c.kind;
        EXPECT_EQ(d.MakeRptString().period.kind, QLatin1Char(c.written)) << c.family << c.kind;
    }
}

TEST(ReportDialog, SideLabelShowsWhatFitsIn79Characters)
{
    DialogFixture f;
    // 20 accounts of series 0 with four-character codes: "4000," and
    // so on take five characters each, so 15 of them fit
    QStringList codes;
    engine::Table& acc = f.dm->TblAcc;
    for (acc.first(); !acc.eof() && codes.size() < 20; acc.next())
        if (acc.field(u"ACCSER").asString() == QLatin1String("0") && acc.field(u"ACCCOD").asString().trimmed().size() == 4)
            codes << acc.field(u"ACCCOD").asString().trimmed();
    ASSERT_EQ(codes.size(), 20);
    struct Case {
        int accounts;
        int shown;
    };
    const Case cases[] = { { 1, 1 }, { 15, 15 }, { 16, 15 }, { 20, 15 } };
    for (const Case& c : cases) {
        QString list = QStringLiteral("@TAG");
        for (int i = 0; i < c.accounts; ++i)
            list += QChar(0xBB) + QLatin1Char('0') + codes[i].leftJustified(6);
        ReportDialog& d = f.open(QStringLiteral("S00011100EURSC01-01-0501-01-05  ") + list);
        ASSERT_EQ(d.errorCode(), 0) << c.accounts << list.toStdString();
        EXPECT_EQ(d.view.lblSlV, codes.mid(0, c.shown).join(QLatin1Char(',')) + QLatin1Char(',')) << c.accounts;
    }
    // a filter shows its first 80 characters
    QString filter = QStringLiteral("AccLev < 9");
    while (filter.size() < 100)
        filter += QStringLiteral(" AND AccLev < 9");
    ReportDialog& d = f.open(QStringLiteral("S00011100EURSC01-01-0501-01-05  ") + filter);
    ASSERT_EQ(d.errorCode(), 0);
    EXPECT_EQ(d.view.lblSlV, filter.left(80));
}

TEST(ReportDialog, OnlyTheCrosstabWritesAnEmptyHorizontalSide)
{
    DialogFixture f;
    struct Case {
        const char* opened;
        const char* tail; // how the written definition ends
    };
    const Case cases[] = {
        { "C00100000EURSC01-01-0501-01-05  ", "A \\vh/" },
        { "C00100000EURSC01-01-0501-01-05  \\vh/", "A \\vh/" },
        { "S00010000EURSC01-01-0501-01-05  ", "A " },
        { "S00010000EURSC01-01-0501-01-05  \\vh/", "A " },
        { "E00000000EURSC01-01-0501-01-05  @TagA06221  ", "A @TagA06221  " },
    };
    for (const Case& c : cases) {
        ReportDialog& d = f.open(QString::fromLatin1(c.opened));
        ASSERT_EQ(d.errorCode(), 0) << c.opened;
        ASSERT_TRUE(d.confirm(ReportDialog::Output::Preview));
        EXPECT_TRUE(f.definition.stored().endsWith(QString::fromLatin1(c.tail))) << c.opened << " wrote " << f.definition.stored().toStdString();
    }
}

} // namespace
