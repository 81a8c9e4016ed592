#include "ProjectFixture.h"

#include "core/AppState.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectFiles.h"
#include "store/ScratchTables.h"
#include "store/TDM1.h"
#include "store/TDM2.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kyo;
using namespace kyo::store;

namespace
{

const QString kProgram = QStringLiteral(KYO_PROGRAM_DIR);

// A project folder made from the program folder's templates, as a new
// project starts.
class Project
{
public:
    Project()
    {
        for (int n = 1; n <= kProjectFileCount; ++n)
            engine::AtomicFile::copy(kProgram + projectFileName(n), folder.file(projectFileName(n)));
        app.programFolder = kProgram;
        app.projectFolder = folder.path();
        app.projectName = QStringLiteral("Demo");
    }

    // The import history of the older layout: the twelve settings fields
    // without the selection mark.
    void writeOlderHistory(const std::vector<test::Row>& rows)
    {
        engine::FieldList older = importHistoryLayout();
        older.pop_back();
        test::writeTable(folder.file(QStringLiteral("KyoImp.dbf")), older, rows);
    }

    test::Folder folder;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
};

std::vector<test::Row> olderHistoryRows()
{
    using namespace ImportField;
    std::vector<test::Row> rows;
    for (int i = 1; i <= 3; ++i) {
        test::Row r(TAGFLD);
        r[IMPACT] = QStringLiteral("02222");
        r[IMPLEV] = QStringLiteral("00000");
        r[IMPSUM] = i == 2;
        r[IMPVS0] = QStringLiteral("0000%1").arg(i);
        r[IMPVS1] = QStringLiteral("0001%1").arg(i);
        r[IMPVT0] = QStringLiteral("0010%1").arg(i);
        r[IMPVT1] = QStringLiteral("0011%1").arg(i);
        r[IMPACC] = QStringLiteral("6100");
        r[IMPDAT] = QDate(2024, 3, i);
        r[IMPSRC] = QStringLiteral("/data/Müller/branch%1/").arg(i);
        r[IMPPRJ] = QStringLiteral("BRANCH%1").arg(i);
        r[IMPSEQ] = i;
        rows.push_back(r);
    }
    return rows;
}

} // namespace

TEST(BindProjectTables, BindsEveryProjectTableToTheProjectFolder)
{
    Project p;
    TDM1 dm(p.app, p.dialogs);
    dm.state.rulesSwitch = true;
    dm.state.accountStartValues[3] = QStringLiteral("4000");
    dm.BindProjectTables();
    for (engine::Table* t : { &dm.TblVou, &dm.TblVo1, &dm.TblAcc, &dm.TblAc1, &dm.TblAc2, &dm.TblCur, &dm.TblPyr,
             &dm.TblVpr, &dm.TblPre, &dm.TblImp })
        EXPECT_EQ(t->folder(), p.folder.path()) << t->name().toStdString();
    EXPECT_EQ(dm.TblV1u.folder(), kProgram);
    EXPECT_EQ(dm.TblDic.folder(), kProgram);
    EXPECT_EQ(dm.TblVou.fileName(), QStringLiteral("KyoVou.dbf"));
    EXPECT_EQ(dm.TblImp.fileName(), QStringLiteral("KyoImp.dbf"));
    EXPECT_EQ(dm.QryVou.folder(), p.folder.path());
    EXPECT_TRUE(dm.TblAcc.isOpen());
    EXPECT_FALSE(dm.TblImp.isOpen());
    EXPECT_FALSE(dm.TblVou.isOpen());
    EXPECT_FALSE(dm.state.rulesSwitch);
    EXPECT_TRUE(dm.state.accountStartValues[3].isNull());
    EXPECT_EQ(dm.TblAcc.recordCount(), 5);
}

TEST(BindProjectTables, DropsAStaleAccountIndexAndItsHeaderFlag)
{
    Project p;
    const QString accounts = p.folder.file(QStringLiteral("KyoAcc.dbf"));
    {
        QFile f(accounts);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(28);
        f.write("\x01", 1);
        QFile index(p.folder.file(QStringLiteral("KYOACC.MDX")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("stale");
    }
    TDM1 dm(p.app, p.dialogs);
    dm.BindProjectTables();
    EXPECT_FALSE(QFileInfo::exists(p.folder.file(QStringLiteral("KYOACC.MDX"))));
    QFile f(accounts);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().at(28), '\0');
}

TEST(BindProjectTables, UpgradesAnOlderImportHistoryKeepingItsRows)
{
    Project p;
    const std::vector<test::Row> older = olderHistoryRows();
    p.writeOlderHistory(older);
    TDM1 dm(p.app, p.dialogs);
    dm.BindProjectTables();

    auto file = engine::DbfFile::open(p.folder.file(QStringLiteral("KyoImp.dbf")));
    ASSERT_EQ(file->fieldCount(), 13);
    const auto rows = test::readTable(p.folder.file(QStringLiteral("KyoImp.dbf")));
    ASSERT_EQ(rows.size(), older.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t f = 0; f < older[i].size(); ++f)
            EXPECT_EQ(rows[i][f].toString(), older[i][f].toString()) << i << " " << f;
        EXPECT_TRUE(rows[i][ImportField::TAGFLD].toString().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(p.folder.file(QStringLiteral("KyoImb.dbf"))));
    EXPECT_TRUE(QDir(p.folder.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files).isEmpty());

    // a second opening finds nothing to upgrade
    dm.BindProjectTables();
    EXPECT_EQ(test::readTable(p.folder.file(QStringLiteral("KyoImp.dbf"))).size(), older.size());
}

TEST(BindProjectTables, AnUpgradeThatCannotFinishPutsTheOldHistoryBack)
{
    Project p;
    p.writeOlderHistory(olderHistoryRows());
    test::Folder emptyProgramFolder;
    p.app.programFolder = emptyProgramFolder.path();
    TDM1 dm(p.app, p.dialogs);
    EXPECT_THROW(dm.BindProjectTables(), engine::EngineError);
    auto file = engine::DbfFile::open(p.folder.file(QStringLiteral("KyoImp.dbf")));
    EXPECT_EQ(file->fieldCount(), 12);
    EXPECT_EQ(file->recordCount(), 3u);
}

// Fails the nth write system call of the engine and every one after it.
int failFrom = 0;
int callsSeen = 0;
int failCallsFrom(engine::AtomicFile::IoCall, size_t&)
{
    return ++callsSeen >= failFrom ? EIO : 0;
}

TEST(BindProjectTables, AnUpgradeFailingAtAnyWriteLeavesTheOldHistoryWhole)
{
    // The history is replaced by one rename at the end, so a failure (or a
    // kill) at any write before it leaves the old table with all its rows,
    // never a missing or empty one.
    Project p;
    const std::vector<test::Row> older = olderHistoryRows();
    bool finished = false;
    for (failFrom = 1; failFrom < 200 && !finished; ++failFrom) {
        SCOPED_TRACE(failFrom);
        p.writeOlderHistory(older);
        TDM1 dm(p.app, p.dialogs);
        callsSeen = 0;
        engine::AtomicFile::setFaultHook(failCallsFrom);
        try {
            dm.BindProjectTables();
            finished = true;
        } catch (const engine::EngineError&) {
        }
        engine::AtomicFile::setFaultHook(nullptr);
        const auto file = engine::DbfFile::open(p.folder.file(QStringLiteral("KyoImp.dbf")));
        EXPECT_EQ(file->fieldCount(), finished ? 13 : 12);
        EXPECT_EQ(file->recordCount(), older.size());
        EXPECT_TRUE(QDir(p.folder.path()).entryList({ QStringLiteral("*.tmp") }, QDir::Files).isEmpty());
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(failFrom, 3);
}

TEST(BindProjectTables, AnUpgradeRemovesWhatAKilledUpgradeLeftBeside)
{
    Project p;
    p.writeOlderHistory(olderHistoryRows());
    const QString leftover = p.folder.file(QStringLiteral("KyoImp.dbf.kyo999999-0.tmp"));
    engine::AtomicFile::copy(p.folder.file(QStringLiteral("KyoImp.dbf")), leftover);
    TDM1 dm(p.app, p.dialogs);
    dm.BindProjectTables();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(engine::DbfFile::open(p.folder.file(QStringLiteral("KyoImp.dbf")))->fieldCount(), 13);
}

TEST(BindProjectTables, AMissingAccountsTableIsAnEngineError)
{
    Project p;
    QFile::remove(p.folder.file(QStringLiteral("KyoAcc.dbf")));
    TDM1 dm(p.app, p.dialogs);
    EXPECT_THROW(dm.BindProjectTables(), engine::EngineError);
}

TEST(TDM1, ScreensFollowTheGeneralCursorOnlyWhileTheirTagIsSet)
{
    Project p;
    TDM1 dm(p.app, p.dialogs);
    int moves = 0;
    dm.onFilterBuilderScroll = [&] { ++moves; };
    dm.TblTmp.setFolder(kProgram);
    dm.TblTmp.setFileName(QStringLiteral("KyoDic.dbf"));
    dm.TblTmp.open();
    dm.TblTmp.next();
    EXPECT_EQ(moves, 0);
    p.app.screenTag = QStringLiteral("FFlt");
    dm.TblTmp.next();
    EXPECT_EQ(moves, 1);
    p.app.screenTag = QStringLiteral("QVou");
    dm.TblTmp.next();
    EXPECT_EQ(moves, 1);
}

TEST(TDM1, HoldsEveryObjectOnceByItsName)
{
    Project p;
    TDM1 dm(p.app, p.dialogs);
    QStringList names;
    for (engine::Table* t : dm.tables())
        names << t->name();
    for (engine::Query* q : dm.queries())
        names << q->name();
    EXPECT_EQ(names.join(QLatin1Char(' ')),
        QStringLiteral("TblVou TblVo1 TblAcc TblAc1 TblAc2 TblCur TblPyr TblVpr TblPre TblImp TblV1u TblDic "
                       "TblTmp QryVou QryAcc QryQr1 QryTmp"));
    EXPECT_EQ(dm.dsVou.dataset(), &dm.TblVou);
    EXPECT_FALSE(dm.dsVou.autoEdit);
    EXPECT_EQ(dm.dsQr1.dataset(), &dm.QryQr1);
    EXPECT_TRUE(dm.QryAcc.live());
    TDM2 dm2;
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(dm2.accountQuery(s).name(), QStringLiteral("QryAc%1").arg(s));
        EXPECT_EQ(dm2.accountSource(s).dataset(), &dm2.accountQuery(s));
    }
    EXPECT_THROW(dm2.accountQuery(5), engine::EngineError);
}

TEST(BatchMove, CopiesEveryRecordByPosition)
{
    Project p;
    TDM1 dm(p.app, p.dialogs);
    dm.BindProjectTables();
    copyTemplateToScratch(kProgram, QStringLiteral("KyoAcc.dbf"), p.folder.path(), QStringLiteral("Nix1.dbf"));
    dm.TblAc1.setFileName(QStringLiteral("Nix1.dbf"));
    dm.TblAc1.setExclusive(true);
    dm.bMvAll.source = &dm.TblAcc;
    dm.bMvAll.destination = &dm.TblAc1;
    dm.bMvAll.mode = BatchMove::Mode::Copy;
    EXPECT_EQ(dm.bMvAll.execute(), 5); // the template's own five went first
    EXPECT_EQ(dm.TblAc1.recordCount(), 5);
    dm.bMvAll.mode = BatchMove::Mode::Append;
    EXPECT_EQ(dm.bMvAll.execute(), 5);
    EXPECT_EQ(dm.TblAc1.recordCount(), 10);
}

TEST(ScratchTables, ACopyReplacesTheEarlierOneAndClosingRemovesThemAll)
{
    test::Folder project;
    copyTemplateToScratch(kProgram, QStringLiteral("KyoAcc.dbf"), project.path(), QStringLiteral("Nix1.dbf"));
    EXPECT_EQ(engine::DbfFile::open(project.file(QStringLiteral("Nix1.dbf")))->recordCount(), 5u);
    copyTemplateToScratch(kProgram, QStringLiteral("KyoVou.dbf"), project.path(), QStringLiteral("Nix1.dbf"));
    EXPECT_EQ(engine::DbfFile::open(project.file(QStringLiteral("Nix1.dbf")))->fieldCount(), 20);
    EXPECT_THROW(
        copyTemplateToScratch(kProgram, QStringLiteral("NoSuch.dbf"), project.path(), QStringLiteral("Nix2.dbf")),
        engine::EngineError);

    for (const char* name : { "NixImp.Zip", "nix3.DBF", "KyoVou.dbf", "Nixe" })
        QFile(project.file(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    EXPECT_EQ(removeScratchFiles(project.path()), 4);
    EXPECT_EQ(QDir(project.path()).entryList(QDir::Files), QStringList({ QStringLiteral("KyoVou.dbf") }));
}
