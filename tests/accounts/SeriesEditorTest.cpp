#include "AccountsFixture.h"

#include "engine/FolderPath.h"
#include "store/ScratchTables.h"

#include <QByteArray>
#include <QFileInfo>
#include <map>
#include <sys/stat.h>

using namespace kyo;
using namespace kyo::store::AccountField;
using accounts::SeriesEditor;
using engine::Value;
using platform::Answer;

namespace
{

// The stored bytes of every live record of the accounts table, by series.
std::map<QString, std::vector<QByteArray>> rawRecordsBySeries(const QString& path)
{
    auto file = engine::DbfFile::open(path);
    std::map<QString, std::vector<QByteArray>> out;
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    for (std::uint32_t n = 0; n < file->recordCount(); ++n) {
        file->readRecord(n, record.data());
        if (record[0] == '*')
            continue;
        out[file->value(record.data(), ACCSER).toString()].emplace_back(record.data(), file->recordLength());
    }
    return out;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

QStringList codesInOrder(engine::Table& table)
{
    QStringList codes;
    for (table.first(); !table.eof(); table.next())
        codes << table.value(ACCCOD).toString().trimmed();
    return codes;
}

QString accountsPath(const test::ProjectFixture& f)
{
    return engine::FolderPath::resolve(f.project, QStringLiteral("KyoAcc.dbf"));
}

} // namespace

TEST(SeriesEditor, OpeningCopiesOneSeriesSortedByCode)
{
    test::ProjectFixture f;
    const auto before = rawRecordsBySeries(accountsPath(f));
    ASSERT_TRUE(f.openEditor(1));
    EXPECT_EQ(f.dm->TblAc1.path(), store::scratchPath(f.project, QStringLiteral("Nix1.dbf")));
    EXPECT_EQ(f.dm->TblAc1.recordCount(), static_cast<int>(before.at(QStringLiteral("1")).size()));
    QStringList codes;
    for (f.dm->TblAc1.first(); !f.dm->TblAc1.eof(); f.dm->TblAc1.next()) {
        EXPECT_EQ(f.text(ACCSER), QStringLiteral("1"));
        codes << f.text(ACCCOD);
    }
    QStringList sorted = codes;
    sorted.sort();
    EXPECT_EQ(codes, sorted);
    EXPECT_EQ(f.editor->sortField(), QStringLiteral("ACCCOD"));
    EXPECT_EQ(f.editor->seriesName(), QStringLiteral("Projects"));
    EXPECT_EQ(f.editor->matchCode(), QStringLiteral("SSE"));
    EXPECT_FALSE(f.editor->changed());
    EXPECT_TRUE(f.dm->state.rulesSwitch);
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.lastMessage().toStdString();
}

TEST(SeriesEditor, OkMergesOneSeriesAndLeavesTheOthersByteForByte)
{
    test::ProjectFixture f;
    const QString path = accountsPath(f);
    const auto before = rawRecordsBySeries(path);
    const ino_t inodeBefore = inodeOf(path);
    ASSERT_TRUE(f.openEditor(2));

    f.dm->TblAc1.insert();
    f.set(ACCCOD, Value(QStringLiteral("d900")));
    f.set(ACCDES, Value(QStringLiteral("Legacies")));
    f.set(ACCTYP, Value(QStringLiteral("I")));
    f.dm->TblAc1.post();
    f.editor->setSeriesName(QStringLiteral("  Givers "));
    EXPECT_EQ(f.editor->accept(), SeriesEditor::AcceptResult::Accepted)
        << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    f.editor->close();

    const auto after = rawRecordsBySeries(path);
    for (const char* s : { "0", "1", "3", "4" })
        EXPECT_EQ(after.at(QString::fromLatin1(s)), before.at(QString::fromLatin1(s))) << "series " << s;
    EXPECT_EQ(after.at(QStringLiteral("2")).size(), before.at(QStringLiteral("2")).size() + 1);
    // the chart was put in place by one rename, not rewritten where it lay
    EXPECT_NE(inodeOf(path), inodeBefore);
    EXPECT_EQ(f.session->header.series[2], QStringLiteral("ISSGivers"));
    EXPECT_EQ(f.dm->state.seriesName[2], QStringLiteral("Givers"));
    const store::ProjectHeader written = store::readHeader(f.project, f.app.today);
    EXPECT_EQ(written.series[2], QStringLiteral("ISSGivers"));

    // the merged chart is sorted by series and code and holds the new account
    engine::Table acc;
    acc.setFolder(f.project);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    EXPECT_TRUE(
        acc.locate(QStringLiteral("AccSer;AccCod"), { Value(QStringLiteral("2")), Value(QStringLiteral("D900")) }));
    QStringList keys;
    for (acc.first(); !acc.eof(); acc.next())
        keys << acc.value(ACCSER).toString() + acc.value(ACCCOD).toString();
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
    // the accounts table is shared again for every copy of KYO
    EXPECT_FALSE(f.dm->TblAcc.exclusive());
    EXPECT_TRUE(f.dm->TblAcc.isOpen());
}

TEST(SeriesEditor, SortingKeepsTheCurrentAccount)
{
    test::ProjectFixture f;
    ASSERT_TRUE(f.openEditor(0));
    ASSERT_TRUE(f.goTo(QStringLiteral("6210")));
    f.set(ACCDES, Value(QStringLiteral("Zz rent")));
    ASSERT_TRUE(f.editor->sortBy(QStringLiteral("ACCDES")));
    EXPECT_EQ(f.text(ACCCOD), QStringLiteral("6210"));
    EXPECT_EQ(f.text(ACCDES), QStringLiteral("Zz rent")); // saved before sorting
    EXPECT_EQ(f.editor->sortField(), QStringLiteral("ACCDES"));
    QStringList descriptions;
    for (f.dm->TblAc2.first(); !f.dm->TblAc2.eof(); f.dm->TblAc2.next())
        descriptions << f.dm->TblAc2.value(ACCDES).toString();
    QStringList sorted = descriptions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(descriptions, sorted);
    EXPECT_EQ(descriptions.last().trimmed(), QStringLiteral("Zz rent"));

    // a new account sorts in by the bold column
    f.dm->TblAc1.insert();
    f.set(ACCCOD, Value(QStringLiteral("6999")));
    f.set(ACCDES, Value(QStringLiteral("Aaa first")));
    f.dm->TblAc1.post();
    EXPECT_EQ(f.text(ACCCOD), QStringLiteral("6999"));
    EXPECT_EQ(codesInOrder(f.dm->TblAc2).value(0), QStringLiteral("6999"));
}

TEST(SeriesEditor, MatchCodes)
{
    test::ProjectFixture f;
    // series 0 reads Full Accounts and cannot choose
    ASSERT_TRUE(f.openEditor(0));
    EXPECT_EQ(f.editor->matchChoice(), accounts::MatchCode::FullAccounts);
    EXPECT_FALSE(f.editor->matchChoiceEnabled());
    f.editor->close();

    // a stored code with a character outside S, I, T, E, - opens as SSE
    for (const char* stored : { "I?E", "I E", "", "IT" }) {
        f.dm->state.matchCode[3] = QString::fromLatin1(stored);
        ASSERT_TRUE(f.openEditor(3));
        EXPECT_EQ(f.editor->matchCode(), QStringLiteral("SSE")) << stored;
        f.editor->close();
    }

    f.dm->state.matchCode[4] = QStringLiteral("---");
    ASSERT_TRUE(f.openEditor(4));
    EXPECT_EQ(f.editor->matchChoice(), accounts::MatchCode::OpenSystem);
    EXPECT_TRUE(f.editor->chooseMatch(accounts::MatchCode::PartialSystem));
    EXPECT_EQ(f.editor->matchListEntries(), (std::array<int, 3> { 0, 0, 0 }));
    f.editor->chooseMatchEntry(0, 0); // Anything
    f.editor->chooseMatchEntry(1, 3); // Expense
    f.editor->chooseMatchEntry(2, 4); // Non Applicable
    EXPECT_EQ(f.editor->matchCode(), QStringLiteral("-ES"));
    EXPECT_EQ(f.editor->matchChoice(), accounts::MatchCode::PartialSystem);
    EXPECT_TRUE(f.editor->changed());
    EXPECT_FALSE(f.editor->chooseMatch(accounts::MatchCode::FullAccounts));
    EXPECT_EQ(f.editor->matchCode(), QStringLiteral("ITE"));
    f.editor->chooseMatch(accounts::MatchCode::OpenSystem);
    EXPECT_EQ(f.editor->matchCode(), QStringLiteral("---"));
}

TEST(SeriesEditor, OkNeedsANameForASeriesWithAccounts)
{
    test::ProjectFixture f;
    ASSERT_TRUE(f.openEditor(3));
    f.editor->setSeriesName(QStringLiteral("   "));
    EXPECT_EQ(f.editor->accept(), SeriesEditor::AcceptResult::NeedsName);
    EXPECT_EQ(f.editor->seriesName(), QStringLiteral("?Name Series"));
    // the placeholder is no name either
    EXPECT_EQ(f.editor->accept(), SeriesEditor::AcceptResult::NeedsName);
    f.editor->setSeriesName(QStringLiteral("Centres"));
    EXPECT_EQ(f.editor->accept(), SeriesEditor::AcceptResult::Accepted);
    f.editor->close();

    // a series of nothing but its system account may go without a name
    static const std::vector<test::AccountRow> chart = {
        { "0", "S", "000000", "", "System" },
        { "0", "I", "4000", "", "Income" },
        { "1", "S", "000000", "", "System" },
    };
    test::ProjectFixture::Options options;
    options.chart = &chart;
    options.vouchers = 0;
    test::ProjectFixture empty(options);
    ASSERT_TRUE(empty.openEditor(1));
    empty.editor->setSeriesName(QString());
    EXPECT_EQ(empty.editor->accept(), SeriesEditor::AcceptResult::Accepted)
        << empty.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST(SeriesEditor, ATreeFaultAtOkMergesNothing)
{
    test::ProjectFixture f;
    const QByteArray before = [&] {
        QFile file(accountsPath(f));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    ASSERT_TRUE(f.openEditor(0));
    // a fault the rules did not see: written to the copy behind their back
    ASSERT_TRUE(f.goTo(QStringLiteral("6210")));
    f.dm->TblAc1.edit();
    f.dm->state.rulesSwitch = false;
    f.dm->TblAc1.setValue(ACCSUB, Value(QStringLiteral("4000")));
    f.dm->TblAc1.post();
    f.dm->state.rulesSwitch = true;
    f.editor->markChanged();

    EXPECT_EQ(f.editor->accept(), SeriesEditor::AcceptResult::TreeFault);
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Warning);
    EXPECT_TRUE(f.lastMessage().startsWith(QStringLiteral("Must be same TYPE ("))) << f.lastMessage().toStdString();
    EXPECT_TRUE(f.editor->isOpen());
    QFile file(accountsPath(f));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(SeriesEditor, CancelAsksWhenSomethingChanged)
{
    test::ProjectFixture f;
    const auto before = rawRecordsBySeries(accountsPath(f));
    ASSERT_TRUE(f.openEditor(0));
    EXPECT_TRUE(f.editor->mayClose()); // nothing changed: no question
    ASSERT_TRUE(f.goTo(QStringLiteral("6210")));
    f.set(ACCDES, Value(QStringLiteral("Lease")));
    f.dm->TblAc1.post();
    EXPECT_TRUE(f.editor->changed());

    f.dialogs.answer(Answer::No);
    EXPECT_FALSE(f.editor->mayClose());
    f.dialogs.answer(Answer::Yes);
    EXPECT_TRUE(f.editor->mayClose());
    EXPECT_EQ(f.dialogs.messageTexts(),
        (QStringList { QStringLiteral("Abandon all changes?"), QStringLiteral("Abandon all changes?") }));
    f.editor->close();
    EXPECT_FALSE(f.dm->state.rulesSwitch);
    EXPECT_EQ(rawRecordsBySeries(accountsPath(f)), before);
}

TEST(SeriesEditor, ASecondCopyCannotOpenTheEditorAtTheSameTime)
{
    test::ProjectFixture f;
    ASSERT_TRUE(f.openEditor(0));

    // another copy of KYO on the same folder: its own data module
    app::AppState other = f.app;
    platform::ScriptedDialogs otherDialogs;
    otherDialogs.acceptPlainBoxes(true);
    store::TDM1 otherDm(other, otherDialogs);
    otherDm.TblAcc.setFolder(f.project);
    EXPECT_FALSE(accounts::ReopenAccountsExclusive(otherDm));
    EXPECT_THROW(otherDm.TblAcc.open(), engine::EngineError);

    // once this copy has closed the editor and the project, the other gets in
    f.editor->close();
    EXPECT_FALSE(accounts::ReopenAccountsExclusive(otherDm)); // this copy still has the project open
    f.session->CloseProject();
    EXPECT_TRUE(accounts::ReopenAccountsExclusive(otherDm));
    otherDm.TblAcc.close();
}

TEST(SeriesEditor, AnotherHolderOfTheAccountsKeepsTheEditorClosed)
{
    test::ProjectFixture f;
    engine::Table holder;
    holder.setFolder(f.project);
    holder.setFileName(QStringLiteral("KyoAcc.dbf"));
    holder.open();
    EXPECT_FALSE(accounts::ReopenAccountsExclusive(*f.dm));
    // the look-ups still have their table
    EXPECT_TRUE(f.dm->TblAcc.isOpen());
    EXPECT_FALSE(f.dm->TblAcc.exclusive());
}
