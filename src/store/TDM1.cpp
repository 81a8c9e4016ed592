#include "store/TDM1.h"

#include "core/Dialogs.h"
#include "core/Translation.h"

#include "core/AppState.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "store/AccountTree.h"
#include "store/ProjectFiles.h"
#include "store/SeriesStats.h"
#include "store/VoucherSequence.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#include <fcntl.h>

namespace kyo::store
{


namespace
{
constexpr int kImportHistoryFields = 13;
// The dBase header byte that announces a production index file.
constexpr qint64 kIndexFlagOffset = 28;

QString folderFromEnvironment()
{
    QString folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp");
    return engine::Folder(folder).path();
}

// Tables whose files are the same in every project take their names once.
void bind(engine::Table& table, const char* fileName)
{
    table.setFileName(QString::fromLatin1(fileName));
}
} // namespace

TDM1::TDM1(app::AppState& app, platform::Dialogs& dialogs, StatusCallback status)
    : app_(app)
    , dialogs_(dialogs)
    , status_(std::move(status))
    , workingFolder_(folderFromEnvironment())
{
    bind(TblVou, kProjectFiles[0]);
    bind(TblVo1, kProjectFiles[0]);
    bind(TblAcc, kProjectFiles[1]);
    bind(TblAc1, kProjectFiles[1]);
    bind(TblAc2, kProjectFiles[1]);
    bind(TblCur, kProjectFiles[2]);
    bind(TblVpr, kProjectFiles[3]);
    bind(TblPyr, kProjectFiles[4]);
    bind(TblPre, kProjectFiles[6]);
    bind(TblImp, kProjectFiles[8]);
    bind(TblV1u, "KyoV1u.dbf");
    bind(TblDic, kDictionaryFile);
    TblV1u.setFolder(app_.programFolder);
    TblDic.setFolder(app_.programFolder);

    // the voucher grid edits only when the voucher window asks for it
    dsVou.autoEdit = false;
    QryAcc.setLive(true);
    QryQr1.setUnidirectional(true);
    bMvAll.mode = BatchMove::Mode::Append;

    QryVou.afterScroll = [this](engine::Dataset&) {
        if (app_.screenTag == QLatin1String("QVou") && onVoucherBrowserScroll)
            onVoucherBrowserScroll();
    };
    TblTmp.afterScroll = [this](engine::Dataset&) {
        if (app_.screenTag == QLatin1String("FFlt") && onFilterBuilderScroll)
            onFilterBuilderScroll();
    };
}

TDM1::~TDM1() = default;

std::vector<engine::Table*> TDM1::tables()
{
    return { &TblVou, &TblVo1, &TblAcc, &TblAc1, &TblAc2, &TblCur, &TblPyr, &TblVpr, &TblPre, &TblImp, &TblV1u, &TblDic,
        &TblTmp };
}

std::vector<engine::Query*> TDM1::queries()
{
    return { &QryVou, &QryAcc, &QryQr1, &QryTmp };
}

void TDM1::closeAll()
{
    for (engine::Query* query : queries())
        query->close();
    for (engine::Table* table : tables())
        table->close();
}

void TDM1::BindProjectTables(bool repair, QStringList* changes)
{
    // no table of the previous project stays open
    closeAll();
    const engine::Folder project(app_.projectFolder);
    const QString folder = project.path();

    // An index file of another program would go stale the moment KYO writes
    // the accounts, so it goes, and the header stops announcing it.
    const QString index = project.file("KYOACC.MDX");
    if (repair && QFileInfo::exists(index)) {
        QFile::remove(index);
        if (changes)
            *changes << kyo::tr(N_("Deleted the stale index file %1.")).arg(index);
    }
    const QString accounts = projectFile(project, ProjectFile::Accounts);
    {
        // read first: a project on read-only media still opens
        QFile file(accounts);
        if (!file.open(QIODevice::ReadOnly))
            throw engine::EngineError(
                QStringLiteral(N_("cannot open the accounts table: ")) + file.errorString(), accounts);
        char flag = 0;
        const bool announced = file.seek(kIndexFlagOffset) && file.read(&flag, 1) == 1 && flag != 0;
        file.close();
        if (announced && repair) {
            if (changes)
                *changes << kyo::tr(N_("Cleared the index flag of %1.")).arg(accounts);
            const char zero = 0;
            if (!file.open(QIODevice::ReadWrite) || !file.seek(kIndexFlagOffset) || file.write(&zero, 1) != 1)
                throw engine::EngineError(
                    QStringLiteral(N_("cannot write the accounts table: ")) + file.errorString(), accounts);
        }
    }
    TblAcc.setFilter({});
    TblAcc.setExclusive(false);
    TblAcc.setFolder(folder);
    TblAcc.open();

    state.accountStartValues.fill(engine::Value());
    state.accountAcceptedValues.fill(engine::Value());
    state.rulesSwitch = false;

    for (engine::Table* table : { &TblVou, &TblCur, &TblVpr, &TblPyr, &TblPre, &TblImp, &TblVo1, &TblAc1, &TblAc2 }) {
        table->close();
        table->setFolder(folder);
    }
    // the second cursors start on their usual files
    TblVo1.setFileName(QString::fromLatin1(kProjectFiles[0]));
    TblAc1.setFileName(QString::fromLatin1(kProjectFiles[1]));
    TblAc2.setFileName(QString::fromLatin1(kProjectFiles[1]));
    for (engine::Query* query : queries())
        query->setFolder(folder);
    TblV1u.setFolder(app_.programFolder);
    TblDic.setFolder(app_.programFolder);

    TblImp.open();
    const bool olderLayout = TblImp.fieldCount() < kImportHistoryFields;
    TblImp.close();
    if (olderLayout && repair) {
        upgradeImportHistory();
        if (changes)
            *changes << kyo::tr(N_("Upgraded the import history to the current layout."));
    }
}

// A fresh table of the current layout is built beside the history from the
// template, receives every row (fields matched by position), reaches the
// disk and takes the history's place in one rename: a failure or a kill at
// any moment leaves the old history whole, and at worst a file beside it
// that the next upgrade (or exclusive open) removes.
void TDM1::upgradeImportHistory()
{
    const QString folder = engine::Folder(app_.projectFolder).path();
    const QString history = projectFile(folder, ProjectFile::ImportHistory);
    const QString templ = projectFile(app_.programFolder, ProjectFile::ImportHistory);
    QFile source(templ);
    if (!QFileInfo(templ).isFile() || !source.open(QIODevice::ReadOnly))
        throw engine::EngineError(QStringLiteral(N_("the template of the import history is missing")), templ);
    const QByteArray empty = source.readAll();
    // the old history is held exclusively until the new one has its name;
    // opening it so removes what a killed upgrade left beside it
    engine::Table old(QStringLiteral("KyoImpOld"));
    old.setFolder(folder);
    old.setFileName(QFileInfo(history).fileName());
    old.setExclusive(true);
    old.open();
    const QString fresh = engine::AtomicFile::besideName(history);
    const QByteArray native = QFile::encodeName(fresh);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw engine::EngineError(QStringLiteral(N_("cannot create a file beside the import history")), history);
    try {
        try {
            engine::AtomicFile::writeAll(fd, empty.constData(), static_cast<size_t>(empty.size()), 0, fresh);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
        engine::Table upgraded(QStringLiteral("KyoImpNew"));
        upgraded.setFolder(folder);
        upgraded.setFileName(QFileInfo(fresh).fileName());
        upgraded.setExclusive(true);
        upgraded.open();
        upgraded.appendAll(old);
        upgraded.file()->sync();
        upgraded.close();
        engine::AtomicFile::commit(fresh, history);
    } catch (...) {
        ::unlink(native.constData());
        throw;
    }
}

bool TDM1::CheckVoucherSequence(const QString& suffix)
{
    const bool inSequence = store::CheckVoucherSequence(TblVou, app_.projectFolder, suffix, state);
    if (!inSequence)
        dialogs_.warning(kyo::tr("Error in KYOVOU: Voucher numbers out of sequence!"));
    return inSequence;
}

void TDM1::CountSeries(const std::array<QString, kSeriesCount>& seriesDefinitions)
{
    store::CountSeries(TblAcc, seriesDefinitions, state);
}

int TDM1::CheckAccountTree(int series, bool ask)
{
    return store::CheckAccountTree(TblAc2, state, series, ask, { &dialogs_, status_, &app_.projectName });
}

} // namespace kyo::store
