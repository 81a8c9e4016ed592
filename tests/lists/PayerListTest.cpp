#include "ProjectFixture.h"

#include "core/AppState.h"
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "lists/PayerList.h"
#include "lists/PayerRewrite.h"
#include "support/ScriptedDialogs.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <string>

using namespace kyo;
using namespace kyo::store::PayerField;
using kyo::test::Row;

namespace
{

Row entry(const char* list, const char* code, const QString& text)
{
    return { QString::fromLatin1(list), QString::fromLatin1(code), text };
}

// The rows of a table as "P AA Alpha Ltd" lines, in file order.
QStringList lines(const std::vector<Row>& rows)
{
    QStringList out;
    for (const Row& row : rows)
        out << row[PYRSER].toString() + QLatin1Char(' ') + row[PYRCOD].toString() + QLatin1Char(' ')
                + row[PYRDES].toString();
    return out;
}

// A project folder whose KyoPyr.dbf holds both lists, out of order, and an
// entry of a third list letter; TblPyr is bound to it.
struct ListFixture {
    test::Folder folder;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    store::TDM1 dm { app, dialogs };
    lists::PayerList list { dm };

    ListFixture()
    {
        test::writeTable(table(), store::payerLayout(),
            {
                entry("D", "CC", QStringLiteral("Coffee")),
                entry("P", "BB", QStringLiteral("Beta Traders")),
                entry("X", "ZZ", QStringLiteral("Left over")),
                entry("D", "AA", QStringLiteral("Rent of the office")),
                entry("P", "AA", QStringLiteral("Alpha Ltd")),
            });
        dm.TblPyr.setFolder(folder.path());
    }
    QString table() const { return folder.file(QStringLiteral("KyoPyr.dbf")); }
    engine::Table& pyr() { return dm.TblPyr; }
    bool go(const char* code) { return pyr().locate(QStringLiteral("PyrCod"), { QString::fromLatin1(code) }); }
    // An edit as the grid makes it: through the data source.
    void type(int field, const QString& text) { list.source().setFieldValue(field, text); }
};

struct RuleCase {
    std::string name;
    char list;
    std::function<void(ListFixture&)> act; // runs with the list open; checks what it must
    QStringList after; // KyoPyr.dbf after the list closed
};

const QStringList kUntouched {
    QStringLiteral("P AA Alpha Ltd"),
    QStringLiteral("P BB Beta Traders"),
    QStringLiteral("D AA Rent of the office"),
    QStringLiteral("D CC Coffee"),
};

std::vector<RuleCase> ruleCases()
{
    return {
        { "ClosingRewritesPayersThenDescriptionsByCodeAndDropsOtherLetters", 'P', [](ListFixture&) {}, kUntouched },
        { "TypedCodeIsUpperCased", 'P',
            [](ListFixture& f) {
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("ab"));
                f.type(PYRDES, QStringLiteral("Gamma Inc"));
                f.pyr().post();
                EXPECT_EQ(f.pyr().value(PYRCOD).toString(), QStringLiteral("AB"));
                EXPECT_EQ(f.pyr().value(PYRSER).toString(), QStringLiteral("P"));
                EXPECT_TRUE(f.list.codes().contains(QStringLiteral("AB")));
            },
            { QStringLiteral("P AA Alpha Ltd"), QStringLiteral("P AB Gamma Inc"), QStringLiteral("P BB Beta Traders"),
                QStringLiteral("D AA Rent of the office"), QStringLiteral("D CC Coffee") } },
        { "DuplicateCodeIsRefusedAndTheOldCodeReturns", 'P',
            [](ListFixture& f) {
                ASSERT_TRUE(f.go("BB"));
                f.type(PYRCOD, QStringLiteral("aa"));
                EXPECT_THROW(f.pyr().post(), engine::Abort);
                EXPECT_EQ(f.pyr().state(), engine::Dataset::State::Edit);
                EXPECT_EQ(f.pyr().value(PYRCOD).toString(), QStringLiteral("BB"));
                f.pyr().cancel();
            },
            kUntouched },
        { "TheSameCodeInTheOtherListIsAccepted", 'D',
            [](ListFixture& f) {
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("BB"));
                f.type(PYRDES, QStringLiteral("Bank fees"));
                f.pyr().post();
            },
            { QStringLiteral("P AA Alpha Ltd"), QStringLiteral("P BB Beta Traders"),
                QStringLiteral("D AA Rent of the office"), QStringLiteral("D BB Bank fees"),
                QStringLiteral("D CC Coffee") } },
        { "TwoCharacterTextIsRefused", 'D',
            [](ListFixture& f) {
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("EE"));
                f.type(PYRDES, QStringLiteral("  ab  "));
                EXPECT_THROW(f.pyr().post(), engine::Abort);
                EXPECT_EQ(f.pyr().state(), engine::Dataset::State::Insert);
                EXPECT_FALSE(f.list.codes().contains(QStringLiteral("EE")));
                f.type(PYRDES, QStringLiteral("abc"));
                f.pyr().post();
            },
            { QStringLiteral("P AA Alpha Ltd"), QStringLiteral("P BB Beta Traders"),
                QStringLiteral("D AA Rent of the office"), QStringLiteral("D CC Coffee"),
                QStringLiteral("D EE abc") } },
        { "ClearingTheCodeDeletesTheEntry", 'P',
            [](ListFixture& f) {
                ASSERT_TRUE(f.go("AA"));
                f.type(PYRCOD, QStringLiteral("  "));
                EXPECT_THROW(f.pyr().post(), engine::Abort);
                EXPECT_EQ(f.pyr().state(), engine::Dataset::State::Browse);
                EXPECT_EQ(f.pyr().recordCount(), 1);
                EXPECT_FALSE(f.list.codes().contains(QStringLiteral("AA")));
            },
            { QStringLiteral("P BB Beta Traders"), QStringLiteral("D AA Rent of the office"),
                QStringLiteral("D CC Coffee") } },
        { "ARenamedCodeFreesTheOldOne", 'P',
            [](ListFixture& f) {
                ASSERT_TRUE(f.go("AA"));
                f.type(PYRCOD, QStringLiteral("zz"));
                f.pyr().post();
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("AA"));
                f.type(PYRDES, QStringLiteral("Another Alpha"));
                f.pyr().post();
            },
            { QStringLiteral("P AA Another Alpha"), QStringLiteral("P BB Beta Traders"),
                QStringLiteral("P ZZ Alpha Ltd"), QStringLiteral("D AA Rent of the office"),
                QStringLiteral("D CC Coffee") } },
        { "CodesOfOneCharacterOrOtherSignsAreRefused", 'P',
            [](ListFixture& f) {
                f.list.newEntry();
                f.type(PYRDES, QStringLiteral("Delta"));
                for (const char* bad : { "A", "A-", "  ", "ÄÖ€" }) {
                    f.type(PYRCOD, QString::fromUtf8(bad));
                    EXPECT_THROW(f.pyr().post(), engine::Abort) << bad;
                    EXPECT_EQ(f.pyr().state(), engine::Dataset::State::Insert) << bad;
                }
                f.pyr().cancel();
            },
            kUntouched },
        { "DeleteFreesTheCodeAtOnce", 'D',
            [](ListFixture& f) {
                ASSERT_TRUE(f.go("CC"));
                f.list.deleteEntry();
                EXPECT_FALSE(f.list.codes().contains(QStringLiteral("CC")));
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("CC"));
                f.type(PYRDES, QStringLiteral("Cleaning"));
                f.pyr().post();
            },
            { QStringLiteral("P AA Alpha Ltd"), QStringLiteral("P BB Beta Traders"),
                QStringLiteral("D AA Rent of the office"), QStringLiteral("D CC Cleaning") } },
        { "DeletingAnEditedEntryFreesTheCodeItHadBefore", 'D',
            [](ListFixture& f) {
                ASSERT_TRUE(f.go("CC"));
                f.type(PYRCOD, QStringLiteral("DD"));
                f.list.deleteEntry();
                EXPECT_EQ(f.list.codes(), QStringList { QStringLiteral("AA") });
            },
            { QStringLiteral("P AA Alpha Ltd"), QStringLiteral("P BB Beta Traders"),
                QStringLiteral("D AA Rent of the office") } },
        { "APendingEntryIsSavedAtClosingWhenTheRulesAcceptIt", 'P',
            [](ListFixture& f) {
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("CC"));
                f.type(PYRDES, QStringLiteral("Gamma"));
            },
            { QStringLiteral("P AA Alpha Ltd"), QStringLiteral("P BB Beta Traders"), QStringLiteral("P CC Gamma"),
                QStringLiteral("D AA Rent of the office"), QStringLiteral("D CC Coffee") } },
        { "APendingEntryTheRulesRefuseIsDroppedAtClosing", 'P',
            [](ListFixture& f) {
                f.list.newEntry();
                f.type(PYRCOD, QStringLiteral("BB"));
                f.type(PYRDES, QStringLiteral("Second Beta"));
            },
            kUntouched },
    };
}

class PayerRules : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(PayerRules, Apply)
{
    const RuleCase& c = GetParam();
    ListFixture f;
    f.list.open(QLatin1Char(c.list));
    c.act(f);
    const lists::RewriteResult result = f.list.close();
    EXPECT_EQ(result.outcome, lists::RewriteOutcome::Done) << result.message.toStdString();
    EXPECT_FALSE(f.pyr().isOpen());
    EXPECT_TRUE(f.pyr().filter().isEmpty());
    EXPECT_EQ(lines(test::readTable(f.table())), c.after);
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << "the rules refuse silently";
}

INSTANTIATE_TEST_SUITE_P(Lists, PayerRules, ::testing::ValuesIn(ruleCases()),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return p.param.name; });

TEST(PayerList, OpeningShowsOnlyTheListAndCollectsItsCodes)
{
    ListFixture f;
    f.list.open(QLatin1Char('D'));
    EXPECT_EQ(f.pyr().recordCount(), 2);
    EXPECT_EQ(f.list.codes(), (QStringList { QStringLiteral("CC"), QStringLiteral("AA") }));
    EXPECT_EQ(f.pyr().filter(), QStringLiteral("PyrSer='D'"));
    f.list.close();

    // no list of another letter is ever opened
    EXPECT_THROW(f.list.open(QLatin1Char('X')), engine::EngineError);
    EXPECT_FALSE(f.list.isOpen());
}

TEST(PayerList, TheRulesStayQuietWhileNoListIsOpen)
{
    ListFixture f;
    f.pyr().open();
    f.pyr().append();
    f.pyr().setValue(PYRSER, QStringLiteral("P"));
    f.pyr().setValue(PYRCOD, QStringLiteral("AA"));
    f.pyr().setValue(PYRDES, QStringLiteral("x"));
    EXPECT_NO_THROW(f.pyr().post());
    f.pyr().close();
}

// ---- the rewrite at closing

TEST(PayerRewrite, KeepsTheStoredBytesAndDropsDeletedRecords)
{
    ListFixture f;
    {
        engine::Table t;
        t.setFolder(f.folder.path());
        t.setFileName(QStringLiteral("KyoPyr.dbf"));
        t.open();
        t.append();
        t.setValue(PYRSER, QStringLiteral("P"));
        t.setValue(PYRCOD, QStringLiteral("0C"));
        t.setValue(PYRDES, QStringLiteral("Café Müller"));
        t.post();
        ASSERT_TRUE(t.locate(QStringLiteral("PyrSer;PyrCod"), { QStringLiteral("D"), QStringLiteral("CC") }));
        t.remove();
        t.close();
    }
    ASSERT_EQ(lists::rewritePayerTable(f.folder.path()).outcome, lists::RewriteOutcome::Done);
    EXPECT_EQ(lines(test::readTable(f.table())),
        (QStringList { QStringLiteral("P 0C Café Müller"), QStringLiteral("P AA Alpha Ltd"),
            QStringLiteral("P BB Beta Traders"), QStringLiteral("D AA Rent of the office") }));
    auto file = engine::DbfFile::open(f.table());
    EXPECT_EQ(file->recordCount(), 4u) << "no deleted record is carried over";
    EXPECT_EQ(file->codePage().number(), 1252);
    EXPECT_TRUE(engine::sameLayout(file->fields(), store::payerLayout()));
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(PayerRewrite, AnotherHolderKeepsTheOldTableAsItWas)
{
    ListFixture f;
    const QByteArray before = bytesOf(f.table());
    const QStringList files = filesIn(f.folder.path());
    {
        auto other = engine::DbfFile::open(f.table(), engine::OpenMode::Shared);
        const lists::RewriteResult result = lists::rewritePayerTable(f.folder.path());
        EXPECT_EQ(result.outcome, lists::RewriteOutcome::Busy);
    }
    EXPECT_EQ(bytesOf(f.table()), before);
    EXPECT_EQ(filesIn(f.folder.path()), files) << "nothing is left beside it";

    // once the other holder is gone the rewrite goes through
    EXPECT_EQ(lists::rewritePayerTable(f.folder.path()).outcome, lists::RewriteOutcome::Done);
    EXPECT_EQ(lines(test::readTable(f.table())), kUntouched);
}

TEST(PayerRewrite, AFailedFlushIsAFailureNotDone)
{
    // the new copy may not be on disk: it must not take the table's place
    ListFixture f;
    const QByteArray before = bytesOf(f.table());
    const QStringList files = filesIn(f.folder.path());
    // the second flush: the one of the filled copy (the first is the empty
    // table's own)
    static int syncs;
    syncs = 0;
    engine::AtomicFile::setFaultHook([](engine::AtomicFile::IoCall call, size_t&) {
        return call == engine::AtomicFile::IoCall::Sync && ++syncs == 2 ? EIO : 0;
    });
    const lists::RewriteResult result = lists::rewritePayerTable(f.folder.path());
    engine::AtomicFile::setFaultHook(nullptr);
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(result.outcome, lists::RewriteOutcome::Failed);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(bytesOf(f.table()), before);
    EXPECT_EQ(filesIn(f.folder.path()), files);
}

TEST(PayerRewrite, AFailureKeepsTheOldTableAndLeavesNothingBehind)
{
    test::Folder folder;
    const QString path = folder.file(QStringLiteral("KyoPyr.dbf"));
    // a table without the list letter: the statement cannot run
    test::writeTable(path, { engine::FieldDef::character(QStringLiteral("PYRCOD"), 2) }, { { QStringLiteral("AA") } });
    const QByteArray before = bytesOf(path);
    const lists::RewriteResult result = lists::rewritePayerTable(folder.path());
    EXPECT_EQ(result.outcome, lists::RewriteOutcome::Failed);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(filesIn(folder.path()), QStringList { QStringLiteral("KyoPyr.dbf") });

    // and a folder without the table reports it, creating nothing
    test::Folder empty;
    EXPECT_EQ(lists::rewritePayerTable(empty.path()).outcome, lists::RewriteOutcome::Failed);
    EXPECT_TRUE(filesIn(empty.path()).isEmpty());
}

} // namespace
