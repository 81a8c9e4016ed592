#include "SessionFixture.h"

#include "store/PendingOperation.h"
#include "support/FolderState.h"

#include <QFileInfo>

using namespace kyo;
using namespace kyo::test;
using import::ImportMode;
using import::SeriesAction;
namespace VF = store::VoucherField;

// The whole road of the window's logic: a first import offers the source's
// whole range, warns for a later start, imports and queues the vouchers;
// History shows the run; Automatic then finds the source's new vouchers.
TEST(ImportSession, ImportsContinuesAndAutoImports)
{
    SessionFixture f(40);
    ASSERT_TRUE(f.open());
    const int before = f.targetVouchers();
    const auto hashesBefore = folderHashes(f.target);
    const size_t queued = readTable(f.target + QStringLiteral("KyoVpr.dbf")).size();
    const int last = f.dm->state.lastVoucherNumber;
    f.logic->open();
    EXPECT_FALSE(f.logic->hasHistory);
    EXPECT_EQ(f.logic->settings.actions, QStringLiteral("02222"));
    f.logic->leaveSource(f.source, QString(), QString());
    const std::vector<Row> sourceVouchers = readTable(f.source + QStringLiteral("KyoVou.dbf"));
    const QString first = sourceVouchers.front()[VF::VOUNUM].toString();
    const QString lastOfSource = sourceVouchers.back()[VF::VOUNUM].toString();
    EXPECT_EQ(f.logic->settings.sourceFirst, first);
    EXPECT_EQ(f.logic->settings.sourceLast, lastOfSource);
    EXPECT_EQ(f.logic->settings.targetFirst, import::numberText(last + 1));
    f.logic->settings.levels = QStringLiteral("99999");

    // a later start skips numbers: the warning says which, Cancel stops
    const int start = import::numberOf(first) + 2;
    f.logic->leaveSource(f.source, import::numberText(start), lastOfSource);
    f.dialogs.answer(platform::Answer::Cancel);
    f.logic->proceed();
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_EQ(f.dialogs.messageTexts()[0], import::rangeWarning(start, import::numberOf(lastOfSource), import::numberOf(first)));
    EXPECT_TRUE(f.dialogs.messageTexts()[0].contains(QStringLiteral(" not yet imported")));
    EXPECT_FALSE(f.logic->printPanel);
    f.dialogs.clear();

    f.dm->TblVou.open(); // the voucher cursor comes back as it was after the run
    f.logic->leaveSource(f.source, first, lastOfSource);
    f.logic->proceed();
    EXPECT_FALSE(f.dm->TblVou.isOpen());
    ASSERT_TRUE(f.logic->printPanel) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    const int count = static_cast<int>(sourceVouchers.size());
    EXPECT_EQ(f.logic->countText, QString::number(count) + QStringLiteral(" vouchers to be imported"));
    EXPECT_EQ(f.logic->nextCaption(), QStringLiteral("&Proceed"));
    EXPECT_TRUE(folderHashes(f.target) == hashesBefore); // nothing of the project changed before Proceed
    f.dialogs.acceptPlainBoxes(true);
    f.logic->proceed();
    EXPECT_EQ(f.dialogs.messageTexts().back(), QString::number(count) + QStringLiteral(" vouchers imported"));
    EXPECT_EQ(f.targetVouchers(), before + count);
    EXPECT_TRUE(f.dm->TblVou.isOpen());
    EXPECT_EQ(f.dm->TblVou.recordCount(), before + count);
    EXPECT_EQ(f.dm->state.lastVoucherNumber, last + count);
    EXPECT_EQ(f.printedFrom, QStringList { import::numberText(last + 1) });
    EXPECT_EQ(readTable(f.target + QStringLiteral("KyoVpr.dbf")).size(), queued + static_cast<size_t>(count));
    EXPECT_EQ(f.logic->mode, ImportMode::History);
    EXPECT_TRUE(f.logic->hasHistory);
    EXPECT_EQ(f.logic->settings.sequence, 1);

    // the next opening of the window: Setup offers nothing new, Automatic says so
    f.dialogs.clear();
    f.logic->open();
    EXPECT_EQ(f.logic->settings.sourceFirst, import::numberText(import::numberOf(lastOfSource) + 1));
    f.logic->selectMode(ImportMode::Automatic);
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList { QStringLiteral("Nothing to import") });

    // the source grows by two vouchers: Automatic offers them, tagged by F5
    std::vector<Row> grown = sourceVouchers;
    for (int i = 1; i <= 2; ++i) {
        Row extra = grown.back();
        extra[VF::VOUNUM] = import::numberText(import::numberOf(lastOfSource) + i);
        grown.push_back(extra);
    }
    writeTable(f.source + QStringLiteral("KyoVou.dbf"), engine::DbfFile::open(f.source + QStringLiteral("KyoVob.dbf"))->fields(), grown);
    f.dialogs.clear();
    f.logic->selectMode(ImportMode::Automatic);
    ASSERT_EQ(f.logic->automatic.size(), 1u);
    EXPECT_FALSE(f.logic->nextEnabled());
    f.logic->tagKey(0, import::TagKey::F5);
    EXPECT_TRUE(f.logic->nextEnabled());
    f.logic->print = import::PrintChoice::Never;
    f.logic->proceed();
    ASSERT_TRUE(f.logic->printPanel);
    f.logic->proceed();
    EXPECT_EQ(f.targetVouchers(), before + count + 2);
    EXPECT_EQ(f.logic->historyCount(), 2);
    EXPECT_EQ(f.logic->settings.sequence, 2);
    EXPECT_EQ(readTable(f.target + QStringLiteral("KyoVpr.dbf")).size(), queued + static_cast<size_t>(count)); // Never queues nothing
}

// Specify on a series without expense accounts hides "&Next"; choosing
// Specify on a second series turns the first into Ignore.
TEST(ImportSession, SpecifyWithoutExpenseAccountsHidesNext)
{
    SessionFixture f(5);
    ASSERT_TRUE(f.open());
    f.logic->open();
    int withExpenses = -1, without = -1;
    for (int s = 1; s < 5; ++s)
        (f.logic->expenseChoices(s).isEmpty() ? without : withExpenses) = s;
    ASSERT_GT(withExpenses, 0);
    f.logic->setSeriesAction(withExpenses, SeriesAction::Specify);
    EXPECT_FALSE(f.logic->nextVisible()); // nothing chosen yet
    f.logic->setSeriesDetail(withExpenses, f.logic->expenseChoices(withExpenses).front());
    EXPECT_TRUE(f.logic->nextVisible());
    EXPECT_EQ(f.logic->settings.account, f.logic->expenseChoices(withExpenses).front().section(QLatin1Char(' '), 0, 0));
    if (without > 0) {
        f.logic->setSeriesAction(without, SeriesAction::Specify);
        EXPECT_EQ(f.logic->settings.action(withExpenses), SeriesAction::Ignore);
        EXPECT_FALSE(f.logic->nextVisible());
    }
    // a source folder that is the target itself is refused
    f.dialogs.acceptPlainBoxes(true);
    f.logic->leaveSource(f.target, QString(), QString());
    EXPECT_EQ(f.dialogs.messageTexts().back(), QStringLiteral("Cannot import from destination"));
}

// Another copy holding the vouchers table: "Try later", nothing changes.
TEST(ImportSession, AHeldVouchersTableSaysTryLater)
{
    SessionFixture f(5);
    ASSERT_TRUE(f.open());
    f.logic->open();
    f.logic->leaveSource(f.source, QString(), QString());
    f.logic->settings.levels = QStringLiteral("99999");
    auto other = engine::DbfFile::open(f.target + QStringLiteral("KyoVou.dbf"));
    f.dialogs.acceptPlainBoxes(true);
    f.logic->proceed();
    EXPECT_EQ(f.dialogs.messageTexts().back(), QStringLiteral("Another user is editing TblVou \r\nTry later"));
    EXPECT_FALSE(f.logic->printPanel);
}

// An import whose copy died before it finished: the next opening of the
// project undoes it and says so.
TEST(ImportSession, TheOpeningUndoesAnImportItsCopyLeft)
{
    SessionFixture f(5);
    const QString vouchers = f.target + QStringLiteral("KyoVou.dbf");
    const QString history = f.target + QStringLiteral("KyoImp.dbf");
    if (!QFileInfo::exists(history))
        writeTable(history, store::importHistoryLayout(), {});
    const size_t count = readTable(vouchers).size();
    {
        // what a killed import leaves: its intent file, and vouchers appended
        QMap<QString, QString> facts;
        facts.insert(QStringLiteral("vouchers"), vouchers);
        facts.insert(QStringLiteral("history"), history);
        facts.insert(QStringLiteral("vouchersBefore"), QString::number(count));
        facts.insert(QStringLiteral("historyBefore"), QStringLiteral("0"));
        facts.insert(QStringLiteral("count"), QStringLiteral("2"));
        store::PendingOperation op(f.target, QString::fromLatin1(import::kImportKind), facts);
        op.step(QStringLiteral("archived"));
        auto file = engine::DbfFile::open(vouchers, engine::OpenMode::Exclusive);
        std::vector<char> rec(static_cast<size_t>(file->recordLength()));
        file->readRecord(0, rec.data());
        file->append(rec.data());
        file->append(rec.data());
    } // no commit: the intent file stays, unlocked, as after a kill
    ASSERT_EQ(readTable(vouchers).size(), count + 2);
    f.app.projectName = QStringLiteral("Target");
    f.app.userLevel = 14;
    f.dialogs.acceptPlainBoxes(true);
    ASSERT_TRUE(f.session->OpenProject());
    EXPECT_TRUE(f.dialogs.messageTexts().contains(QStringLiteral("The import was interrupted and undone; no voucher of it was imported.")))
        << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readTable(vouchers).size(), count);
    EXPECT_TRUE(store::pendingOperationFiles(f.target).isEmpty());
}

// Cancel at each step of Next (the conversion) and of Proceed (the safety
// archive, then the append): until the vouchers are appended the project
// is byte for byte as before and the run can be started again; a stop after
// that comes too late and the import is whole.
TEST(ImportSession, CancelAtAnyStepLeavesTheProjectAsItWas)
{
    const auto prepared = [](SessionFixture& f) {
        EXPECT_TRUE(f.open());
        f.logic->open();
        f.logic->leaveSource(f.source, QString(), QString());
        f.logic->settings.levels = QStringLiteral("99999");
        f.dialogs.acceptPlainBoxes(true);
    };
    int steps = 0;
    {
        SessionFixture f(40);
        prepared(f);
        const QStringList before = folderSnapshot(f.target);
        // Next cancelled at its first step: nothing held, nothing written
        f.dialogs.jobs().stopAtStep(1);
        f.logic->proceed();
        EXPECT_TRUE(f.dialogs.jobs().outcome().stopped());
        EXPECT_FALSE(f.logic->printPanel);
        EXPECT_EQ(folderSnapshot(f.target), before);
        EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
        f.dialogs.jobs().stopAtStep(0);
        f.logic->proceed();
        ASSERT_TRUE(f.logic->printPanel);
        f.logic->proceed();
        ASSERT_TRUE(f.dialogs.jobs().outcome().finished());
        EXPECT_EQ(f.dialogs.jobs().titles().mid(f.dialogs.jobs().titles().size() - 3),
            (QStringList { QStringLiteral("Import"), QStringLiteral("Import"), QStringLiteral("Import") }));
        steps = f.dialogs.jobs().steps();
        ASSERT_GE(steps, 3);
    }
    for (const int step : { 1, 2, steps / 2, steps - 1, steps }) {
        SCOPED_TRACE(step);
        SessionFixture f(40);
        prepared(f);
        const int before = f.targetVouchers();
        f.logic->proceed();
        ASSERT_TRUE(f.logic->printPanel);
        const QStringList snapshot = folderSnapshot(f.target);
        f.dialogs.jobs().stopAtStep(step);
        f.logic->proceed();
        if (step == 1) {
            EXPECT_TRUE(f.dialogs.jobs().outcome().stopped());
        }
        if (f.dialogs.jobs().outcome().stopped()) {
            EXPECT_EQ(folderSnapshot(f.target), snapshot);
            EXPECT_FALSE(f.logic->printPanel);
            EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
        } else {
            EXPECT_EQ(f.targetVouchers(), before + 40);
        }
    }
}
