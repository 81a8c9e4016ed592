// Voucher entry on a project opened as the program opens one: the field
// checks, the account check, saving with its numbering and print queue.
#include "VoucherFixture.h"

#include <QDir>

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;
using vouchers::Mode;
using vouchers::PrintChoice;
using vouchers::StatusColour;
using Outcome = vouchers::VoucherEntry::SaveOutcome;
namespace Tag = vouchers::Tag;


TEST(VoucherEntry, ANewVoucherTakesTheNextNumberTheWorkingDateAndTheProjectCurrency)
{
    VoucherFixture f;
    f.dm->state.lastVoucherNumber = 41;
    // a table whose last voucher is below this copy's number
    f.entry->open(Mode::New);
    EXPECT_EQ(f.entry->text(VOUCUR), f.session->header.currency);
    EXPECT_EQ(f.entry->value(VOUDAT).toDate(), f.session->period.workingDate);
    EXPECT_EQ(f.entry->value(VOUUSR).toInt(), 3);
    EXPECT_EQ(f.dm->TblVou.state(), engine::Dataset::State::Insert);
    EXPECT_EQ(f.app.screenTag, QStringLiteral("QVou"));
    f.entry->close();
    EXPECT_TRUE(f.app.screenTag.isEmpty());
}

TEST(VoucherEntry, DateChecksRefuseWithTheirMessagesAndAnEmptyValueDateTakesTheVoucherDate)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    const QString period = f.session->period.name;
    struct Case {
        QDate voucherDate;
        QDate valueDate;
        int tag;
        QString message;
    };
    const QDate first = f.session->period.firstDay;
    const std::vector<Case> cases {
        {first, {}, Tag::VoucherDate, {}},
        {first.addDays(-1), {}, Tag::VoucherDate, QStringLiteral("Voucher date must be within the current period: ") + period},
        {f.session->period.lastDay.addDays(1), {}, Tag::VoucherDate,
            QStringLiteral("Voucher date must be within the current period: ") + period},
        {first, f.app.today.addDays(1), Tag::ValueDate, QStringLiteral("Value date must be in the current BookYear")},
        {first, QDate(2000, 1, 1), Tag::ValueDate, QStringLiteral("Value date must be in the current BookYear")},
        {first, {}, Tag::ValueDate, {}},
    };
    for (const Case& c : cases) {
        f.entry->setStatusMessage({});
        f.entry->setValue(VOUDAT, engine::Value(c.voucherDate));
        f.entry->setValue(VOUVAL, engine::Value(c.valueDate));
        f.tones.clear();
        const bool ok = f.entry->checkFields(c.tag, c.tag);
        EXPECT_EQ(ok, c.message.isEmpty()) << c.message.toStdString();
        EXPECT_EQ(f.entry->statusMessage(), c.message);
        if (!ok) {
            EXPECT_EQ(f.entry->failedTag(), c.tag);
            EXPECT_EQ(f.entry->statusColour(), StatusColour::Error);
            ASSERT_EQ(f.tones.played().size(), 1u);
            EXPECT_EQ(f.tones.played()[0][0].frequencyHz, 720);
            EXPECT_EQ(f.tones.played()[0][1].frequencyHz, 480);
        }
    }
    EXPECT_EQ(f.entry->value(VOUVAL).toDate(), first);
}

TEST(VoucherEntry, AVoucherDatedAfterTodayCannotBeSaved)
{
    VoucherFixture f;
    f.app.today = f.session->period.firstDay.addDays(3);
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setValue(VOUDAT, engine::Value(f.app.today.addDays(1)));
    const auto before = f.current().size();
    EXPECT_EQ(f.entry->save(), Outcome::Refused);
    EXPECT_EQ(f.entry->failedTag(), Tag::VoucherDate);
    EXPECT_EQ(f.current().size(), before);
}

TEST(VoucherEntry, AmountsAreRoundedAndStoredOrRefused)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setValue(VOUAMT, engine::Value(12.347));
    EXPECT_TRUE(f.entry->checkFields(Tag::Amount, Tag::Amount));
    EXPECT_DOUBLE_EQ(f.entry->value(VOUAMT).toDouble(), 12.35);
    for (double refused : {0.0, 0.001, -5.0}) {
        f.entry->setValue(VOUAMT, engine::Value(refused));
        EXPECT_FALSE(f.entry->checkFields(Tag::Amount, Tag::Amount)) << refused;
        EXPECT_EQ(f.entry->failedTag(), Tag::Amount);
    }
    EXPECT_EQ(f.entry->statusMessage(), QStringLiteral("Negative amounts are NOT allowed"));
    // JPY has no decimals
    f.entry->setValue(VOUCUR, engine::Value(QStringLiteral("JPY")));
    f.entry->setValue(VOUAMT, engine::Value(1234.6));
    EXPECT_TRUE(f.entry->checkFields(Tag::Amount, Tag::Amount));
    EXPECT_DOUBLE_EQ(f.entry->value(VOUAMT).toDouble(), 1235);
}

TEST(AccountCheck, QuickKeysSubAccountsTransferCurrencyUnknownCodesAndWhyACodeIsRefused)
{
    struct Case {
        const char* conf;
        const char* currency;
        int tag;
        const char* typed;
        const char* stored;
        const char* message;
    };
    const Case cases[] = {
        {"tNLXma", "EUR", 10, "r", "600000", ""},                 // quick key, letter case ignored
        {"tNLXma", "EUR", 10, "R", "600000", ""},
        {"tNLXma", "EUR", 11, "B", "100000", ""},
        {"tNLXma", "EUR", 10, "410000", "410000", "Invalid Account: the account has sub-accounts"},
        {"tNLXmA", "EUR", 10, "410000", "410000", ""},            // allowed by the preferences
        {"tNLXma", "EUR", 10, "999999", "999999", "Invalid Account"},
        {"tNLXma", "EUR", 10, "", "", "Invalid Account"},
        {"tNLXma", "EUR", 11, "110000", "110000", "Voucher currency must equal Account currency"},
        {"tNLXma", "USD", 11, "110000", "110000", ""},
        {"tNLXma", "EUR", 17, "", "000000", ""},                  // series 3 matches "---"
        // a code the series holds, refused by the match code ("ITE") beside the expense main debit
        {"tNLXma", "EUR", 12, "P1I", "P1I",
            "Invalid Account: the match code of this series allows only expense accounts beside this main account"},
        {"tNLXma", "EUR", 12, "P9X", "P9X", "Invalid Account"},
    };
    for (const Case& c : cases) {
        VoucherFixture::Options options;
        options.conf = QString::fromLatin1(c.conf);
        VoucherFixture f(options);
        f.entry->open(Mode::New);
        f.fill();
        f.entry->setValue(VOUCUR, engine::Value(QString::fromLatin1(c.currency)));
        const int field = vouchers::accountFieldOfTag(c.tag);
        f.entry->setValue(field, engine::Value(QString::fromLatin1(c.typed)));
        EXPECT_EQ(f.entry->checkAccount(c.tag), QString::fromLatin1(c.message)) << c.typed;
        EXPECT_EQ(f.entry->text(field), QString::fromLatin1(c.stored)) << c.typed;
        EXPECT_TRUE(f.dm->TblAcc.filter().isEmpty());
    }
}

TEST(AccountCheck, MatchCodesTieTheSeriesTypeToTheMainAccount)
{
    // series 1 "ITE": the main account's type itself; series 2 "-S-": a
    // transfer main account asks for the system account, others for any
    struct Case {
        const char* mainDebit;
        int tag;
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"600000", 12, "P1E", true},
        {"600000", 12, "P1I", false},
        {"600000", 12, "P1T", false},
        {"400000", 12, "P1I", true},
        {"400000", 12, "P1E", false},
        {"100000", 14, "000000", true},
        {"100000", 14, "P2E", false},
        {"600000", 14, "P2E", true},
        {"000000", 12, "000000", true},  // a system main account asks for the system account
        {"000000", 12, "P1E", false},
    };
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    for (const Case& c : cases) {
        f.entry->setValue(VOUA0D, engine::Value(QString::fromLatin1(c.mainDebit)));
        f.entry->setValue(vouchers::accountFieldOfTag(c.tag), engine::Value(QString::fromLatin1(c.typed)));
        const QString message = f.entry->checkAccount(c.tag);
        EXPECT_EQ(message.isEmpty() || message.startsWith(QLatin1Char('!')), c.accepted)
            << c.mainDebit << " " << c.typed << " " << message.toStdString();
    }
}

TEST(AccountCheck, AnExpenseAccountWithoutBudgetInABudgetedSeriesOnlyWarns)
{
    VoucherFixture f;
    ASSERT_TRUE(f.dm->state.seriesBudgeted[1]);
    f.entry->open(Mode::New);
    f.fill(25.0);
    f.entry->setValue(VOUA1D, engine::Value(QStringLiteral("P1E")));
    EXPECT_EQ(f.entry->checkAccount(12), QStringLiteral("!Warning: Budget = 0 for Account P1E"));
    EXPECT_EQ(f.entry->warnedField(), 12);
    f.entry->setValue(VOUA1D, engine::Value(QStringLiteral("P1F")));
    EXPECT_EQ(f.entry->checkAccount(12), QString());  // P1F has a budget
    {
        // a budget of 0 that no tree check has blanked yet is no budget either
        engine::Table& accounts = f.dm->TblAcc;
        accounts.setFilter(QStringLiteral("AccSer='1'"));
        ASSERT_TRUE(accounts.locate(QStringLiteral("ACCCOD"), {engine::Value(QStringLiteral("P1F"))}));
        const engine::Value budget = accounts.value(store::AccountField::ACCBUD);
        accounts.edit();
        accounts.setValue(store::AccountField::ACCBUD, engine::Value(0.0));
        accounts.post();
        accounts.setFilter({});
        EXPECT_EQ(f.entry->checkAccount(12), QStringLiteral("!Warning: Budget = 0 for Account P1F"));
        accounts.setFilter(QStringLiteral("AccSer='1'"));
        ASSERT_TRUE(accounts.locate(QStringLiteral("ACCCOD"), {engine::Value(QStringLiteral("P1F"))}));
        accounts.edit();
        accounts.setValue(store::AccountField::ACCBUD, budget);
        accounts.post();
        accounts.setFilter({});
    }
    f.entry->setValue(VOUA1D, engine::Value(QStringLiteral("P1E")));
    f.entry->setStatusMessage(QStringLiteral("!Warning: Budget = 0 for Account P1E"));
    EXPECT_EQ(f.entry->statusColour(), StatusColour::Warning);
    EXPECT_EQ(f.entry->statusText(), QStringLiteral("Warning: Budget = 0 for Account P1E"));
    f.entry->setPrintChoice(PrintChoice::Never);
    const auto before = f.current().size();
    EXPECT_TRUE(f.saves());
    ASSERT_EQ(f.current().size(), before + 1);
    EXPECT_EQ(trimmed(f.current().back()[VOUA1D]), QStringLiteral("P1E"));
    // entering the warned field again clears the warning
    f.entry->setStatusMessage(QStringLiteral("!x"));
    f.entry->enterField(12);
    EXPECT_FALSE(f.entry->statusMessage().startsWith(QStringLiteral("!x")));
}

TEST(FieldEntry, ASeriesFieldWithOneAccountLeftIsFilledAndLeft)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setValue(VOUA2D, engine::Value(QString()));
    // main debit is a transfer account: series 2 ("-S-") leaves only 000000
    f.entry->setValue(VOUA0D, engine::Value(QStringLiteral("100000")));
    f.entry->setValue(VOUA0C, engine::Value(QStringLiteral("400000")));
    f.entry->setValue(VOUA1D, engine::Value(QStringLiteral("P1T")));
    f.entry->setValue(VOUA1C, engine::Value(QStringLiteral("P1I")));
    EXPECT_EQ(f.entry->enterField(14), 15);
    EXPECT_EQ(f.entry->text(VOUA2D), QStringLiteral("000000"));
    EXPECT_EQ(f.entry->nextAccountTag(19), Tag::FirstComment);
    // a comment line says comments are not stored
    f.entry->setStatusMessage({});
    f.entry->enterField(Tag::FirstComment);
    EXPECT_EQ(f.entry->statusMessage(), QStringLiteral("Comments will be printed but will NOT be stored"));
}

TEST(FieldEntry, AJumpRunsTheEntryRuleOfTheFieldItReaches)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    for (int tag = 12; tag <= 15; ++tag)
        f.entry->setValue(vouchers::accountFieldOfTag(tag), engine::Value(QString()));
    // a bank debit and an income credit: series 1 ("ITE") holds one transfer
    // and one income account, series 2 ("-S-") asks for its system account on the debit side
    f.entry->setValue(VOUA0D, engine::Value(QStringLiteral("100000")));
    f.entry->setValue(VOUA0C, engine::Value(QStringLiteral("400000")));
    EXPECT_EQ(f.entry->enterField(12), 15);
    EXPECT_EQ(f.entry->text(VOUA1D), QStringLiteral("P1T"));
    EXPECT_EQ(f.entry->text(VOUA1C), QStringLiteral("P1I"));
    EXPECT_EQ(f.entry->text(VOUA2D), QStringLiteral("000000"));
    EXPECT_EQ(f.entry->text(VOUA2C), QString());
}

TEST(FieldEntry, AMessageGoesWhenItsCauseIsMendedOrTheVoucherSaved)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setValue(VOUA0D, engine::Value(QStringLiteral("999999")));
    EXPECT_EQ(f.entry->enterField(11), 10);
    EXPECT_EQ(f.entry->statusMessage(), QStringLiteral("Invalid Account"));
    f.entry->setValue(VOUA0D, engine::Value(QStringLiteral("600000")));
    EXPECT_EQ(f.entry->enterField(11), std::nullopt);
    EXPECT_EQ(f.entry->statusMessage(), QString());
    EXPECT_EQ(f.entry->statusColour(), StatusColour::Normal);
    f.entry->enterField(Tag::FirstComment);
    EXPECT_FALSE(f.entry->statusMessage().isEmpty());
    f.entry->setPrintChoice(PrintChoice::Never);
    EXPECT_TRUE(f.saves());
    EXPECT_EQ(f.entry->statusMessage(), QString());
}

TEST(FieldEntry, EnteringAFieldChecksTheFieldsBeforeIt)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill(0.0);
    EXPECT_EQ(f.entry->enterField(Tag::Payer), Tag::Amount);
    EXPECT_EQ(f.entry->statusMessage(), QStringLiteral("Zero amount does not make sense"));
    f.entry->suspendEntry(true);
    EXPECT_EQ(f.entry->enterField(Tag::Payer), std::nullopt);
}

TEST(VoucherSave, HiddenSeriesLinesAreSavedAsTheNoAccountCode)
{
    // series 4 holds only its system account: its line is hidden
    VoucherFixture f;
    ASSERT_FALSE(f.entry->seriesShown(4));
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setValue(VOUA4D, engine::Value(QStringLiteral("XYZ")));
    f.entry->setValue(VOUA4C, engine::Value(QString()));
    ASSERT_TRUE(f.saves());
    const Row saved = f.current().back();
    EXPECT_EQ(trimmed(saved[VOUA4D]), QStringLiteral("000000"));
    EXPECT_EQ(trimmed(saved[VOUA4C]), QStringLiteral("000000"));
    EXPECT_EQ(saved[VOUUSR].toInt(), 3);
}

TEST(VoucherSave, NumbersFollowLastVoucherNumberAndUpdateTheWorkingDate)
{
    VoucherFixture f;
    const int last = f.dm->state.lastVoucherNumber;
    f.entry->open(Mode::New);
    const QString provisional = f.entry->text(VOUNUM);
    EXPECT_EQ(provisional, store::NextVoucherNumber(last));
    f.fill();
    f.entry->setValue(VOUDAT, engine::Value(f.session->period.firstDay.addDays(5)));
    ASSERT_TRUE(f.saves());
    EXPECT_EQ(trimmed(f.current().back()[VOUNUM]), provisional);
    EXPECT_EQ(f.dm->state.lastVoucherNumber, last + 1);
    EXPECT_EQ(f.entry->voucherInHand(), provisional);
    EXPECT_EQ(f.session->header.workingDate, store::dayNumber(f.session->period.firstDay.addDays(5)));
    // the next voucher is set up at once
    EXPECT_EQ(f.entry->mode(), Mode::New);
    EXPECT_EQ(f.entry->text(VOUNUM), store::NextVoucherNumber(last + 1));
}

TEST(VoucherSave, ANumberTakenMeanwhileGivesTheNextFreeOneAndSaysSo)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    const QString provisional = f.entry->text(VOUNUM);
    // another copy of KYO saves a voucher with that number
    {
        auto other = engine::DbfFile::open(f.project + QStringLiteral("KyoVou.dbf"));
        std::vector<char> record(static_cast<size_t>(other->recordLength()));
        other->blankRecord(record.data());
        other->setValue(record.data(), VOUNUM, engine::Value(provisional));
        other->append(record.data());
    }
    f.fill();
    ASSERT_TRUE(f.saves());
    const QString saved = trimmed(f.current().back()[VOUNUM]);
    EXPECT_EQ(saved, store::NextVoucherNumber(store::voucherNumberValue(provisional)));
    EXPECT_TRUE(f.entry->statusMessage().contains(saved));
    EXPECT_EQ(f.entry->statusColour(), StatusColour::Warning);
}

TEST(VoucherSave, AnEmptyTableNumbersAfterTheArchive)
{
    const std::vector<Row> none;
    const std::vector<Row> archive {voucherRow(QStringLiteral("00120"))};
    VoucherFixture::Options options;
    options.current = &none;
    options.archive = &archive;
    VoucherFixture f(options);
    f.dm->state.lastVoucherNumber = 7; // stale: the archive decides
    f.entry->open(Mode::New);
    f.fill();
    ASSERT_TRUE(f.saves());
    EXPECT_EQ(trimmed(f.current().back()[VOUNUM]), QStringLiteral("00121"));
    EXPECT_EQ(f.dm->state.lastVoucherNumber, 121);
}

TEST(VoucherSave, AmountReEntryMismatchKeepsTheFirstAmountUnsaved)
{
    VoucherFixture::Options options;
    options.conf = QStringLiteral("TNLXma");
    VoucherFixture f(options);
    f.entry->open(Mode::New);
    f.fill(80.0);
    const auto before = f.current().size();
    EXPECT_EQ(f.entry->save(), Outcome::ReentryShown);
    EXPECT_TRUE(f.entry->reentryShown());
    EXPECT_DOUBLE_EQ(f.entry->value(VOUAMT).toDouble(), 0.0);
    f.entry->setReentryAmount(81.0);
    EXPECT_EQ(f.entry->save(), Outcome::Refused);
    EXPECT_FALSE(f.entry->reentryShown());
    EXPECT_EQ(f.entry->statusText(), QStringLiteral("Voucher not saved"));
    EXPECT_EQ(f.entry->statusColour(), StatusColour::Warning);
    EXPECT_EQ(f.entry->focusRequest(), Tag::Amount);
    EXPECT_DOUBLE_EQ(f.entry->value(VOUAMT).toDouble(), 80.0);
    EXPECT_EQ(f.current().size(), before);
    // Escape in the box counts as 0: a mismatch as well
    EXPECT_EQ(f.entry->save(), Outcome::ReentryShown);
    EXPECT_EQ(f.entry->escapeReentry(), Outcome::Refused);
    // the same amount saves
    EXPECT_EQ(f.entry->save(), Outcome::ReentryShown);
    f.entry->setReentryAmount(80.0);
    EXPECT_TRUE(f.saves());
    EXPECT_EQ(f.current().size(), before + 1);
    EXPECT_DOUBLE_EQ(f.current().back()[VOUAMT].toDouble(), 80.0);
}

TEST(PrintQueueUpkeep, NowLaterAndNeverKeepTheQueue)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setComment(0, QStringLiteral("first"));
    f.entry->setComment(2, QStringLiteral("third"));
    f.entry->setPrintChoice(PrintChoice::Later);
    ASSERT_TRUE(f.saves());
    const QString number = f.entry->voucherInHand();
    auto queue = f.queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(trimmed(queue[0][0]), number);
    EXPECT_EQ(trimmed(queue[0][1]), QStringLiteral("first"));
    EXPECT_EQ(trimmed(queue[0][3]), QStringLiteral("third"));

    // Edit the queued voucher: its queued comments come back; Later keeps one entry
    f.entry->cancel();
    f.entry->setVoucherInHand(number);
    f.entry->setMode(Mode::Edit);
    f.entry->setupMode();
    EXPECT_EQ(f.entry->comment(2), QStringLiteral("This is an edited REPRINT"));
    ASSERT_TRUE(f.saves());
    EXPECT_EQ(f.entry->comment(0), QStringLiteral("first"));
    EXPECT_EQ(f.entry->comment(2), QStringLiteral("third"));
    EXPECT_EQ(f.queue().size(), 1u);
    EXPECT_EQ(f.entry->mode(), Mode::Form);

    // Never removes the entry
    f.entry->setMode(Mode::Edit);
    f.entry->setupMode();
    f.entry->setPrintChoice(PrintChoice::Never);
    ASSERT_TRUE(f.saves());
    EXPECT_TRUE(f.queue().empty());
    EXPECT_TRUE(QDir(f.pdfFolder).isEmpty());
}

TEST(PrintQueueUpkeep, NowPrintsAndRemovesAQueuedEntry)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill();
    f.entry->setPrintChoice(PrintChoice::Later);
    ASSERT_TRUE(f.saves());
    const QString number = f.entry->voucherInHand();
    f.entry->setVoucherInHand(number);
    f.entry->setMode(Mode::Edit);
    f.entry->setupMode();
    f.entry->setPrintChoice(PrintChoice::Now);
    ASSERT_TRUE(f.saves());
    EXPECT_TRUE(f.queue().empty());
    const QString pdf = f.pdfFolder + QStringLiteral("voucher-") + number + QStringLiteral(".pdf");
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(f.entry->statusText().contains(pdf));
    // a print-out that does not happen names no file of an earlier one
    EXPECT_EQ(f.printing->PrintVoucher(QStringLiteral("99998"), {}), vouchers::VoucherPrinting::Result::NoSuchVoucher);
    EXPECT_TRUE(f.printing->lastPdfFile().isEmpty());
}

TEST(VoucherModes, CopyKeepsTheFieldsZeroesTheAmountAndTotals)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill(30.0);
    f.entry->setValue(VOUWHO, engine::Value(QStringLiteral("Smith")));
    f.entry->setComment(1, QStringLiteral("kept"));
    f.entry->setNextAction(vouchers::NextAction::CopyVoucher);
    ASSERT_TRUE(f.saves());
    EXPECT_EQ(f.entry->mode(), Mode::New);
    EXPECT_DOUBLE_EQ(f.entry->runningTotal(), 30.0);
    EXPECT_EQ(f.entry->text(VOUWHO), QStringLiteral("Smith"));
    EXPECT_DOUBLE_EQ(f.entry->value(VOUAMT).toDouble(), 0.0);
    EXPECT_EQ(f.entry->comment(1), QStringLiteral("kept"));
    EXPECT_EQ(f.entry->focusRequest(), Tag::Amount);
    // the copy is entered as New but the window keeps the Copy layout with its total
    EXPECT_TRUE(vouchers::layoutOf(f.entry->layoutMode()).runningTotal);
    f.entry->setValue(VOUAMT, engine::Value(5.0));
    f.entry->setNextAction(vouchers::NextAction::NewVoucher);
    ASSERT_TRUE(f.saves());
    EXPECT_EQ(trimmed(f.current().back()[VOUWHO]), QStringLiteral("Smith"));
    EXPECT_FALSE(vouchers::layoutOf(f.entry->layoutMode()).runningTotal);
    f.fill(12.0);
    f.entry->setValue(VOUWHO, engine::Value(QStringLiteral("Smith")));
    f.entry->setNextAction(vouchers::NextAction::Exit);
    EXPECT_EQ(f.entry->save(), Outcome::Closed);
    EXPECT_EQ(trimmed(f.current().back()[VOUWHO]), QStringLiteral("Smith"));
}

TEST(VoucherModes, RevisionSwapsDebitAndCreditAndCancelDropsTheRecord)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.fill(30.0, "600000", "100000");
    f.entry->setValue(VOUDES, engine::Value(QStringLiteral("A long description text")));
    ASSERT_TRUE(f.saves());
    const QString number = f.entry->voucherInHand();
    const auto before = f.current().size();
    f.entry->setVoucherInHand(number);
    f.entry->setMode(Mode::Revision);
    f.entry->setupMode();
    EXPECT_EQ(f.entry->text(VOUA0D), QStringLiteral("100000"));
    EXPECT_EQ(f.entry->text(VOUA0C), QStringLiteral("600000"));
    EXPECT_EQ(f.entry->text(VOUDES), QStringLiteral("A long description"));
    EXPECT_EQ(f.entry->comment(2), QStringLiteral("This is a Revision of Cancelled voucher ") + number);
    EXPECT_FALSE(f.entry->cancel());
    EXPECT_EQ(f.current().size(), before);
}

TEST(VoucherModes, LeavingTheCurrencyMakesItTheProjectCurrency)
{
    VoucherFixture f;
    f.entry->open(Mode::New);
    f.entry->setValue(VOUCUR, engine::Value(QStringLiteral("JPY")));
    EXPECT_TRUE(f.entry->leaveCurrency());
    EXPECT_EQ(f.session->header.currency, QStringLiteral("JPY"));
    EXPECT_EQ(f.entry->amountEditFormat(), QStringLiteral("#0"));
    f.entry->setValue(VOUCUR, engine::Value(QStringLiteral("XXX")));
    EXPECT_FALSE(f.entry->leaveCurrency());
    EXPECT_EQ(f.session->header.currency, QStringLiteral("JPY"));
}
