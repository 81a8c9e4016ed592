// The cancellation pair between copies of KYO: a copy killed at any moment
// leaves both halves or, after the next opening's recovery, neither; two
// copies never cancel one voucher twice; a voucher one copy edits is
// refused to the other.
#include "KillSeed.h"
#include "VoucherFixture.h"

#include "engine/Table.h"
#include "store/PendingOperation.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherCancel.h"
#include "vouchers/VoucherNumbering.h"

#include <QDir>
#include <QElapsedTimer>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;
using vouchers::CancelResult;
using vouchers::TableChoice;

namespace
{

Row booked(int number)
{
    Row row = voucherRow(vouchers::voucherNumberText(number), QDate(2026, 12, 1), number);
    row[VOUDES] = QStringLiteral("Voucher %1").arg(number);
    row[VOUA0D] = QStringLiteral("600000");
    row[VOUA0C] = QStringLiteral("100000");
    return row;
}

// A project folder with only what cancelling reads: the current vouchers
// and the archive.
struct Tables {
    QTemporaryDir dir;
    QString folder = dir.path() + QLatin1Char('/');

    Tables(int current, int archived)
    {
        std::vector<Row> rows, archive;
        for (int n = 1; n <= archived; ++n)
            archive.push_back(booked(n));
        for (int n = archived + 1; n <= archived + current; ++n)
            rows.push_back(booked(n));
        writeTable(folder + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), rows);
        writeTable(folder + QStringLiteral("KyoVob.dbf"), store::voucherLayout(), archive);
    }
};

// Runs f in a child process; the child ends with 0 unless f throws.
template <typename F> pid_t spawn(F f)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            f();
        } catch (...) {
            code = 1;
        }
        _exit(code);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks what the tables hold: every cancelled voucher has exactly one
// reversal and every reversal its marked voucher; numbers are never shared.
::testing::AssertionResult pairsWhole(const QString& folder, int* pairs = nullptr)
{
    std::map<QString, int> reversals; // cancelled number -> reversals found
    std::set<QString> marked, numbers;
    for (const char* file : {"KyoVob.dbf", "KyoVou.dbf"})
        for (const Row& row : readTable(folder + QString::fromLatin1(file))) {
            const QString number = trimmed(row[VOUNUM]);
            if (!numbers.insert(number).second)
                return ::testing::AssertionFailure() << "number " << number.toStdString() << " given twice";
            const QString d = store::PadRight(row[VOUDES].toString(), 25);
            if (d.at(24) == QLatin1Char('^'))
                marked.insert(number);
            if (d.at(24) == QLatin1Char('('))
                ++reversals[d.mid(19, 5)];
        }
    for (const auto& [number, count] : reversals) {
        if (count != 1)
            return ::testing::AssertionFailure() << number.toStdString() << " reversed " << count << " times";
        if (!marked.count(number))
            return ::testing::AssertionFailure() << number.toStdString() << " reversed but not marked";
    }
    for (const QString& number : marked)
        if (!reversals.count(number))
            return ::testing::AssertionFailure() << number.toStdString() << " marked without a reversal";
    if (pairs)
        *pairs = static_cast<int>(marked.size());
    return ::testing::AssertionSuccess();
}

QStringList recover(const QString& folder)
{
    store::PendingRecovery recovery;
    vouchers::registerCancelRecovery(recovery);
    return recovery.recover(folder);
}

} // namespace

// The first voucher of the table that is neither cancelled nor a cancellation.
int firstPlain(const QString& path)
{
    for (const Row& row : readTable(path))
        if (store::PadRight(row[VOUDES].toString(), 25).at(24) == QLatin1Char(' '))
            return trimmed(row[VOUNUM]).toInt();
    return -1;
}

// Busy work the kill falls into: a counter the compiler must keep.
void spin(unsigned iterations)
{
    volatile unsigned counter = 0;
    for (unsigned i = 0; i < iterations; ++i)
        counter = counter + 1;
}

TEST(CancelSharing, AKillAtAnyMomentLeavesBothHalvesOrTheRecoveryMakesThemWhole)
{
    // how long one cancellation and one stretch of busy work take here, so
    // the kills spread over a whole cancellation whatever the machine's speed
    double perCancel = 0;
    {
        Tables scratch(12, 0);
        int last = 0;
        const vouchers::CancelContext context {scratch.folder, last, QDate(2026, 12, 2), 1};
        QElapsedTimer timer;
        timer.start();
        for (int n = 1; n <= 12; ++n)
            vouchers::cancelVoucher(context, TableChoice::Current, vouchers::voucherNumberText(n));
        perCancel = timer.nsecsElapsed() / 12.0;
    }
    QElapsedTimer timer;
    timer.start();
    spin(2000000);
    const double perIteration = std::max(timer.nsecsElapsed() / 2000000.0, 0.01);
    const unsigned window = static_cast<unsigned>(1.5 * perCancel / perIteration) + 1;

    Tables t(300, 300);
    std::mt19937 random(kyo::test::killSeed());
    int completed = 0, undone = 0;
    constexpr int kKills = 120;
    for (int round = 0; round < kKills; ++round) {
        const TableChoice table = round % 2 ? TableChoice::Archive : TableChoice::Current;
        const int start = firstPlain(t.folder + (table == TableChoice::Archive ? QStringLiteral("KyoVob.dbf")
                                                                             : QStringLiteral("KyoVou.dbf")));
        ASSERT_GT(start, 0) << "round " << round << ": nothing left to cancel";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = spawn([&] {
            close(fds[0]);
            int last = 0;
            const vouchers::CancelContext context {t.folder, last, QDate(2026, 12, 2), 1};
            if (write(fds[1], "r", 1) != 1)
                return;
            // a few at most: on a loaded machine the kill may come late, and
            // the table must not run out of vouchers to cancel
            for (int n = start; n < start + 3; ++n) {
                const auto result = vouchers::cancelVoucher(context, table, vouchers::voucherNumberText(n));
                if (result.outcome == CancelResult::Outcome::Done && write(fds[1], "x", 1) != 1)
                    return;
            }
        });
        close(fds[1]);
        // the kill falls after none or one whole cancellation, somewhere in the next
        char byte;
        const int before = 1 + static_cast<int>(random() % 2);
        for (int i = 0; i < before; ++i)
            if (read(fds[0], &byte, 1) != 1)
                break;
        spin(static_cast<unsigned>(random() % window));
        kill(child, SIGKILL);
        waitFor(child);
        close(fds[0]);
        for (const QString& message : recover(t.folder)) {
            completed += message.endsWith(QStringLiteral("was completed."));
            undone += message.endsWith(QStringLiteral("was undone."));
        }
        ASSERT_TRUE(store::pendingOperationFiles(t.folder).isEmpty()) << "round " << round;
        ASSERT_TRUE(pairsWhole(t.folder)) << "round " << round;
    }
    int pairs = 0;
    ASSERT_TRUE(pairsWhole(t.folder, &pairs));
    EXPECT_GT(pairs, 0);
    // kills fell inside cancellations, not only between them
    EXPECT_GT(completed + undone, 0);
    RecordProperty("pairs", pairs);
    RecordProperty("completed", completed);
    RecordProperty("undone", undone);
}

TEST(CancelSharing, TwoCopiesCancellingTheSameVouchersCancelEachOnce)
{
    Tables t(40, 0);
    auto cancelAll = [&] {
        int last = 0;
        const vouchers::CancelContext context {t.folder, last, QDate(2026, 12, 2), 1};
        for (int n = 1; n <= 40; ++n)
            vouchers::cancelVoucher(context, TableChoice::Current, vouchers::voucherNumberText(n));
    };
    const pid_t a = spawn(cancelAll);
    const pid_t b = spawn(cancelAll);
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    int pairs = 0;
    EXPECT_TRUE(pairsWhole(t.folder, &pairs));
    EXPECT_EQ(pairs, 40);
    EXPECT_EQ(readTable(t.folder + QStringLiteral("KyoVou.dbf")).size(), 80u);
}

TEST(CancelSharing, AVoucherAnotherCopyEditsIsNeitherCancelledNorEditedHere)
{
    VoucherFixture f;
    const QString number = trimmed(f.current().at(2)[VOUNUM]);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = spawn([&] {
        engine::Table vouchers;
        vouchers.setFolder(f.project);
        vouchers.setFileName(QStringLiteral("KyoVou.dbf"));
        vouchers.open();
        if (!vouchers.locate(QStringLiteral("VOUNUM"), {engine::Value(number)}) || !vouchers.lockCurrentRecord())
            throw 1;
        char byte = 'x';
        if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1)
            throw 2;
    });
    char byte;
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    const auto before = f.current();

    const vouchers::CancelContext context {f.project, f.dm->state.lastVoucherNumber, QDate(2026, 12, 2), 1};
    const CancelResult result = vouchers::cancelVoucher(context, TableChoice::Current, number);
    EXPECT_EQ(result.outcome, CancelResult::Outcome::Busy);
    EXPECT_EQ(result.message, QStringLiteral("Another user is editing this voucher"));

    f.entry->open(vouchers::Mode::Form);
    f.entry->setVoucherInHand(number);
    f.entry->setMode(vouchers::Mode::Edit);
    f.entry->setupMode();
    EXPECT_TRUE(f.entry->editRefused());
    EXPECT_EQ(f.entry->mode(), vouchers::Mode::Form);
    EXPECT_EQ(f.entry->statusText(), QStringLiteral("Another user is editing this voucher"));
    f.entry->close();
    EXPECT_EQ(f.current(), before);

    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    EXPECT_EQ(waitFor(child), 0);
    // once the other copy lets go, the edit starts from the record as it is now
    f.entry->open(vouchers::Mode::Form);
    f.entry->setVoucherInHand(number);
    f.entry->setMode(vouchers::Mode::Edit);
    f.entry->setupMode();
    EXPECT_FALSE(f.entry->editRefused());
    EXPECT_EQ(f.dm->TblVou.state(), engine::Dataset::State::Edit);
    f.entry->cancel();
    f.entry->close();
}

TEST(CancelSharing, AnEditStartsFromWhatAnotherCopyWroteSinceTheVoucherWasShown)
{
    VoucherFixture f;
    const QString number = trimmed(f.current().at(1)[VOUNUM]);
    f.entry->open(vouchers::Mode::Form);
    engine::Table& vouchers = f.dm->TblVou;
    vouchers.open();
    ASSERT_TRUE(vouchers.locate(QStringLiteral("VOUNUM"), {engine::Value(number)}));
    // another copy writes the description while this one shows the voucher
    {
        engine::Table other;
        other.setFolder(f.project);
        other.setFileName(QStringLiteral("KyoVou.dbf"));
        other.open();
        ASSERT_TRUE(other.locate(QStringLiteral("VOUNUM"), {engine::Value(number)}));
        other.edit();
        other.setValue(VOUDES, engine::Value(QStringLiteral("Changed elsewhere")));
        other.post();
    }
    f.entry->setVoucherInHand(number);
    f.entry->setMode(vouchers::Mode::Edit);
    f.entry->setupMode();
    ASSERT_FALSE(f.entry->editRefused());
    EXPECT_EQ(f.entry->text(VOUDES), QStringLiteral("Changed elsewhere"));
    f.entry->cancel();
    f.entry->close();
}
