// Browsing vouchers without the window: the status texts and buttons, the
// status line, Find, the voucher in hand across re-queries, and the
// cancellation with its questions and the revision that follows it.
#include "VoucherFixture.h"

#include "store/ProjectHeader.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherCancel.h"
#include "vouchers/VoucherNumbering.h"

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;
using platform::Answer;
using vouchers::BrowseButtons;
using vouchers::Mode;
using vouchers::TableChoice;
using vouchers::VoucherBrowse;
using vouchers::VoucherState;

namespace
{

// A voucher of series 0 booked from expense 600000 to the bank 100000.
Row booked(int number, const char* description = "", double amount = 10.0, QDate date = QDate(2026, 12, 1))
{
    Row row = voucherRow(vouchers::voucherNumberText(number), date, amount);
    row[VOUDES] = QString::fromUtf8(description);
    row[VOUWHO] = QStringLiteral("Payer %1").arg(number);
    row[VOUA0D] = QStringLiteral("600000");
    row[VOUA0C] = QStringLiteral("100000");
    row[VOUA1D] = QStringLiteral("P1F");
    row[VOUA1C] = QStringLiteral("P1T");
    row[VOURFD] = QStringLiteral("D%1").arg(number);
    row[VOURFC] = QStringLiteral("C%1").arg(number);
    return row;
}

std::vector<Row> numbered(int from, int to)
{
    std::vector<Row> rows;
    for (int n = from; n <= to; ++n)
        rows.push_back(booked(n, n == 7 ? "Rent" : "Office", 10.0 * n));
    return rows;
}

struct BrowseFixture {
    std::vector<Row> currentRows;
    std::vector<Row> archiveRows;
    std::unique_ptr<VoucherFixture> f;
    std::unique_ptr<VoucherBrowse> browse;

    BrowseFixture(std::vector<Row> current, std::vector<Row> archive = {})
        : currentRows(std::move(current))
        , archiveRows(std::move(archive))
    {
        VoucherFixture::Options options;
        options.current = &currentRows;
        options.archive = &archiveRows;
        f = std::make_unique<VoucherFixture>(options);
        browse = std::make_unique<VoucherBrowse>(f->app, *f->dm, *f->session, f->dialogs, *f->printing);
    }
    ~BrowseFixture() { browse->close(); }
};

} // namespace

TEST(VoucherStatus, TheLaterRuleWins)
{
    struct Case {
        const char* debit;
        const char* credit;
        QString description;
        VoucherState state;
        const char* text;
    };
    const QString rent = store::PadRight(QStringLiteral("Rent"), 24);
    const std::vector<Case> cases {
        {"600000", "100000", QStringLiteral("Rent"), VoucherState::Plain, ""},
        {"000000", "100000", QStringLiteral("Rent"), VoucherState::Imported, "This is an imported voucher"},
        {"600000", "000000", QStringLiteral("Rent"), VoucherState::Imported, "This is an imported voucher"},
        {"600000", "100000", rent + QLatin1Char('^'), VoucherState::Cancelled, "This voucher has been cancelled"},
        {"000000", "000000", rent + QLatin1Char('^'), VoucherState::Cancelled, "This voucher has been cancelled"},
        {"000000", "100000", rent + QLatin1Char('('), VoucherState::Cancellation, "This is a cancellation voucher"},
        // a caret anywhere else is an ordinary character of the text
        {"600000", "100000", QStringLiteral("Rent ^ ("), VoucherState::Plain, ""},
    };
    for (const Case& c : cases) {
        const VoucherState state = vouchers::voucherStateOf(
            QString::fromUtf8(c.debit), QString::fromUtf8(c.credit), store::PadRight(c.description, 25));
        EXPECT_EQ(state, c.state) << c.description.toStdString();
        EXPECT_EQ(vouchers::voucherStatusText(state), QString::fromUtf8(c.text));
    }
}

TEST(VoucherStatus, EditReprintAndDeleteFollowTableClosedFlagLevelAndStatus)
{
    struct Case {
        TableChoice table;
        bool closed;
        int level;
        VoucherState state;
        int count;
        BrowseButtons expected; // editAllowed, find, edit, delete
    };
    const auto C = TableChoice::Current;
    const auto A = TableChoice::Archive;
    const auto P = VoucherState::Plain;
    const std::vector<Case> cases {
        {C, false, 4, P, 5, {true, true, true, true}},
        // level 3 edits but cannot cancel
        {C, false, 3, P, 5, {true, true, true, false}},
        {C, false, 2, P, 5, {false, true, true, false}},
        // a closed project: neither, and the button reprints
        {C, true, 5, P, 5, {false, true, true, false}},
        // the archive is never edited, but its vouchers are cancelled
        {A, false, 5, P, 5, {false, true, true, true}},
        {C, false, 5, VoucherState::Cancelled, 5, {false, true, true, false}},
        {C, false, 5, VoucherState::Cancellation, 5, {false, true, true, false}},
        {C, false, 5, VoucherState::Imported, 5, {false, true, true, false}},
        {C, false, 5, P, 0, {true, false, false, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const BrowseButtons b = vouchers::browseButtons(c.table, c.closed, c.level, c.state, c.count);
        EXPECT_EQ(b.editAllowed, c.expected.editAllowed) << "case " << i;
        EXPECT_EQ(b.findEnabled, c.expected.findEnabled) << "case " << i;
        EXPECT_EQ(b.editEnabled, c.expected.editEnabled) << "case " << i;
        EXPECT_EQ(b.deleteEnabled, c.expected.deleteEnabled) << "case " << i;
    }
}

TEST(VoucherBrowse, TheStatusLineOfAFilteredResultCountsItAndShowsItsRange)
{
    // twelve vouchers of 00003 to 00019 carry 100, the others 1
    const std::set<int> big {3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 19};
    std::vector<Row> rows;
    for (int n = 1; n <= 20; ++n)
        rows.push_back(booked(n, "Office", big.count(n) ? 100.0 : 1.0));
    BrowseFixture b(rows);
    b.browse->reset(TableChoice::Current);
    b.browse->setup(false);
    EXPECT_EQ(b.browse->statusLine(), QStringLiteral("This period has 20 vouchers  [00001 - 00020]"));
    b.browse->setFilter(QStringLiteral("VOUAMT > 50"));
    b.browse->setup(false);
    EXPECT_EQ(b.browse->statusLine(), QStringLiteral("This period has 12 vouchers <Filter>  [00003 - 00019]"));
    // a filter joined by OR stays a filter of its own in the statement
    b.browse->setFilter(QStringLiteral("VOUAMT > 50 OR VOUAMT < 0"));
    b.browse->setup(true);
    EXPECT_EQ(b.browse->count(), 12);
    EXPECT_EQ(b.browse->statement(true),
        QStringLiteral("SELECT * FROM KyoVou.dbf WHERE (VOUAMT > 50 OR VOUAMT < 0\n)"));
}

TEST(VoucherBrowse, NumbersThatWrappedPastNinetyNineThousandKeepTheirOrderAndRange)
{
    // 00000 follows 99999: the stored order is the numbering order
    std::vector<Row> rows;
    for (int n : {99997, 99998, 99999, 0, 1})
        rows.push_back(booked(n, "Office", n == 0 ? 5.0 : 50.0 + n % 7));
    BrowseFixture b(rows);
    b.browse->reset(TableChoice::Current);
    for (bool tableView : {false, true}) {
        b.browse->setup(tableView);
        EXPECT_EQ(b.browse->statusLine(), QStringLiteral("This period has 5 vouchers  [99997 - 00001]")) << tableView;
        b.browse->query().first();
        EXPECT_EQ(b.browse->currentNumber(), QStringLiteral("99997")) << tableView;
        b.browse->query().last();
        EXPECT_EQ(b.browse->currentNumber(), QStringLiteral("00001")) << tableView;
    }
    // sorted on another column the range still names the first and last voucher
    b.browse->setSortField(QStringLiteral("VOUAMT"));
    b.browse->setup(true);
    b.browse->query().first();
    EXPECT_EQ(b.browse->currentNumber(), QStringLiteral("00000"));
    EXPECT_EQ(b.browse->statusLine(), QStringLiteral("This period has 5 vouchers  [99997 - 00001]"));
}

TEST(VoucherBrowse, FindConvertsTheTypedValueToTheColumnsType)
{
    std::vector<Row> rows = numbered(1, 12);
    rows[9][VOUDES] = QStringLiteral("Rental car");
    BrowseFixture b(rows);
    b.browse->reset(TableChoice::Current);
    b.browse->setup(false);
    struct Case {
        const char* field;
        const char* typed;
        const char* found; // the current voucher afterwards
    };
    const std::vector<Case> cases {
        {"VOUNUM", "7", "00007"},
        {"VOUNUM", "00011", "00011"},
        // partial and without regard to letter case: the first that starts so
        {"VOUDES", "ren", "00007"},
        {"VOUDES", "RENTAL", "00010"},
        {"VOUAMT", "120", "00012"},
        {"VOUWHO", "payer 3", "00003"},
        // a text that is no date does not move; nor does a value nobody has
        {"VOUDAT", "not a date", "00003"},
        {"VOUDES", "Nothing like it", "00003"},
        {"VOUAMT", "", "00003"},
    };
    for (const Case& c : cases) {
        b.browse->setFindColumn(b.browse->query().fieldIndex(QString::fromUtf8(c.field)));
        b.browse->find(QString::fromUtf8(c.typed));
        EXPECT_EQ(b.browse->currentNumber(), QString::fromUtf8(c.found)) << c.field << " " << c.typed;
    }
    // a date in the short format finds the first voucher of that day
    b.browse->setFindColumn(VOUDAT);
    EXPECT_TRUE(b.browse->find(QDate(2026, 12, 1).toString(b.f->app.dateFormats.shortFormat)));
    EXPECT_EQ(b.browse->currentNumber(), QStringLiteral("00001"));
    // the input names of Form view select their fields
    EXPECT_EQ(vouchers::findFieldOfInput(QStringLiteral("FVDat")), QStringLiteral("VOUDAT"));
    EXPECT_EQ(vouchers::findFieldOfInput(QStringLiteral("FCA1C")), QStringLiteral("VOUA1C"));
    EXPECT_EQ(vouchers::findFieldOfInput(QStringLiteral("EdtCm1")), QString());
}

TEST(VoucherBrowse, TheVoucherInHandIsKeptAcrossViewsAndSortsOrTheFirstStandsInWithAMessage)
{
    std::vector<Row> rows = numbered(1, 9);
    // amounts in another order than the numbers
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i][VOUAMT] = static_cast<double>((7 * i) % 9 + 1);
    BrowseFixture b(rows);
    b.browse->reset(TableChoice::Current);
    b.browse->setVoucherInHand(QStringLiteral("00004"));
    b.browse->setSortField(QStringLiteral("VOUAMT"));
    b.browse->setup(true);
    EXPECT_EQ(b.browse->currentNumber(), QStringLiteral("00004"));
    std::vector<double> order;
    for (b.browse->query().first(); !b.browse->query().eof(); b.browse->query().next())
        order.push_back(b.browse->query().value(VOUAMT).toDouble());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(b.browse->statusMessage().isEmpty());

    // another copy took voucher 00004 away meanwhile (a period move, say)
    b.browse->close();
    rows.erase(rows.begin() + 3);
    writeTable(b.f->project + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), rows);
    b.browse->setup(true);
    EXPECT_EQ(b.browse->query().recordNumber(), 1);
    EXPECT_EQ(b.browse->statusMessage(), QStringLiteral("Voucher 00004 can no longer be found"));
    // Edit of it says the same and stays in Form view
    b.f->entry->open(Mode::Form);
    b.f->entry->setVoucherInHand(QStringLiteral("00004"));
    b.f->entry->setMode(Mode::Edit);
    b.f->entry->setupMode();
    EXPECT_TRUE(b.f->entry->editRefused());
    EXPECT_EQ(b.f->entry->mode(), Mode::Form);
    EXPECT_EQ(b.f->entry->statusText(), QStringLiteral("Voucher 00004 can no longer be found"));
    b.f->entry->close();
    EXPECT_TRUE(b.f->dialogs.messageTexts().isEmpty());
}

TEST(VoucherBrowse, ColumnTitlesComeFromTheDictionary)
{
    BrowseFixture b(numbered(1, 2));
    const QStringList titles = b.browse->columnTitles();
    ASSERT_EQ(titles.size(), 20);
    // read independently: the seventh column of the dictionary's VO rows in English
    const auto dictionary = readTable(b.f->app.programFolder + QStringLiteral("KyoDic.dbf"));
    QStringList expected;
    for (const Row& row : dictionary)
        if (trimmed(row[4]) == QStringLiteral("VO") && trimmed(row[5]) == QStringLiteral("EN") && expected.size() < 20)
            expected << trimmed(row[6]);
    EXPECT_EQ(titles, expected);
    EXPECT_NE(titles.front(), QStringLiteral("VOUNUM"));
}

TEST(VoucherCancellation, RentIsMarkedAndReversedUnderTheNextNumberOnTheWorkingDate)
{
    BrowseFixture b(numbered(1, 20));
    b.f->dm->state.lastVoucherNumber = 20;
    b.browse->reset(TableChoice::Current);
    b.browse->setVoucherInHand(QStringLiteral("00007"));
    b.browse->setup(false);
    b.f->dialogs.answer(Answer::Yes); // cancel it
    b.f->dialogs.answer(Answer::No); // print later
    b.f->dialogs.answer(Answer::No); // no revision
    const auto outcome = b.browse->cancelCurrent();
    ASSERT_TRUE(outcome.cancelled) << b.browse->statusMessage().toStdString();
    EXPECT_EQ(outcome.cancellationNumber, QStringLiteral("00021"));
    EXPECT_EQ(b.f->dm->state.lastVoucherNumber, 21);

    const auto rows = b.f->current();
    ASSERT_EQ(rows.size(), 21u);
    const Row& cancelled = rows[6];
    EXPECT_EQ(cancelled[VOUDES].toString(), QStringLiteral("Rent                    ^"));
    const Row& reversal = rows[20];
    EXPECT_EQ(trimmed(reversal[VOUNUM]), QStringLiteral("00021"));
    EXPECT_EQ(reversal[VOUDES].toString(), QStringLiteral("Rent               00007("));
    EXPECT_EQ(reversal[VOUDAT].toDate(), b.f->session->period.workingDate);
    EXPECT_EQ(reversal[VOUAMT].toDouble(), 70.0);
    EXPECT_EQ(trimmed(reversal[VOURFD]), QStringLiteral("C7"));
    EXPECT_EQ(trimmed(reversal[VOURFC]), QStringLiteral("D7"));
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(reversal[static_cast<size_t>(VOUA0D + 2 * n)], cancelled[static_cast<size_t>(VOUA0C + 2 * n)]);
        EXPECT_EQ(reversal[static_cast<size_t>(VOUA0C + 2 * n)], cancelled[static_cast<size_t>(VOUA0D + 2 * n)]);
    }
    EXPECT_EQ(reversal[VOUUSR].toInt(), 3);
    EXPECT_EQ(reversal[VOUVAL], cancelled[VOUVAL]);
    EXPECT_EQ(reversal[VOUWHO], cancelled[VOUWHO]);

    // "Later": the queue holds the cancellation with the third comment line
    const auto queue = b.f->queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(trimmed(queue[0][0]), QStringLiteral("00021"));
    EXPECT_EQ(trimmed(queue[0][3]), QStringLiteral("This is a CANCELLATION of voucher no.00007"));
    EXPECT_EQ(b.f->dialogs.messageTexts(),
        QStringList({QStringLiteral("Are you sure to CANCEL this voucher?"),
            QStringLiteral("Cancellation Voucher has been saved.\nDo you want to print it now? (No=Later, Cancel=Never)"),
            QStringLiteral("Do you want to make a revised voucher?")}));
    EXPECT_TRUE(store::pendingOperationFiles(b.f->project).isEmpty());

    // neither half can be cancelled again
    for (const char* number : {"00007", "00021"}) {
        b.browse->setVoucherInHand(QString::fromUtf8(number));
        b.browse->setup(false);
        EXPECT_FALSE(b.browse->buttons().deleteEnabled) << number;
    }
}

TEST(VoucherCancellation, NoOnTheFirstQuestionOrAVoucherGoneMeanwhileWritesNothing)
{
    BrowseFixture b(numbered(1, 5));
    b.browse->reset(TableChoice::Current);
    b.browse->setup(false);
    b.f->dialogs.answer(Answer::No);
    EXPECT_FALSE(b.browse->cancelCurrent().cancelled);
    EXPECT_EQ(b.f->dialogs.messageTexts().size(), 1);
    const auto untouched = b.f->current();
    EXPECT_EQ(untouched.size(), 5u);

    const vouchers::CancelContext context {b.f->project, b.f->dm->state.lastVoucherNumber, QDate(2026, 12, 2), 1};
    EXPECT_EQ(vouchers::cancelVoucher(context, TableChoice::Current, QStringLiteral("00099")).outcome,
        vouchers::CancelResult::Outcome::NotFound);
    EXPECT_EQ(b.f->current(), untouched);
}

TEST(VoucherCancellation, AnArchivedVoucherIsMarkedInTheArchiveAndReversedInTheCurrentVouchers)
{
    BrowseFixture b(numbered(31, 32), numbered(1, 30));
    b.browse->reset(TableChoice::Archive);
    b.browse->setVoucherInHand(QStringLiteral("00007"));
    b.browse->setup(false);
    EXPECT_FALSE(b.browse->buttons().editAllowed);
    ASSERT_TRUE(b.browse->buttons().deleteEnabled);
    b.f->dialogs.answer(Answer::Yes);
    b.f->dialogs.answer(Answer::Cancel); // never print
    b.f->dialogs.answer(Answer::Yes); // a revised voucher
    const auto outcome = b.browse->cancelCurrent();
    ASSERT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.revisionWanted);
    EXPECT_EQ(b.browse->tableChoice(), TableChoice::Current);
    const auto archive = readTable(b.f->project + QStringLiteral("KyoVob.dbf"));
    EXPECT_EQ(archive[6][VOUDES].toString(), QStringLiteral("Rent                    ^"));
    const auto current = b.f->current();
    ASSERT_EQ(current.size(), 3u);
    EXPECT_EQ(trimmed(current[2][VOUNUM]), QStringLiteral("00033"));
    EXPECT_EQ(current[2][VOUDES].toString(), QStringLiteral("Rent               00007("));
    EXPECT_TRUE(b.f->queue().empty());

    // the revision prefills the cancelled voucher's own bookings, whichever table it is in
    b.f->entry->open(Mode::New);
    b.f->entry->setVoucherInHand(outcome.cancelledNumber);
    b.f->entry->setRevisionSource(outcome.cancellationNumber);
    b.f->entry->setMode(Mode::Revision);
    b.f->entry->setupMode();
    const Row& original = archive[6];
    EXPECT_EQ(b.f->entry->text(VOUA0D), trimmed(original[VOUA0D]));
    EXPECT_EQ(b.f->entry->text(VOUA0C), trimmed(original[VOUA0C]));
    EXPECT_EQ(b.f->entry->text(VOURFD), QStringLiteral("D7"));
    EXPECT_EQ(b.f->entry->text(VOUDES), QStringLiteral("Rent"));
    EXPECT_EQ(b.f->entry->value(VOUAMT).toDouble(), 70.0);
    EXPECT_EQ(b.f->entry->text(VOUNUM), QStringLiteral("00034"));
    EXPECT_EQ(b.f->entry->comment(2), QStringLiteral("This is a Revision of Cancelled voucher 00007"));
    b.f->entry->close();
}
