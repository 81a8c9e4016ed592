#include "store/ProjectCheck.h"

#include "core/AppState.h"
#include "core/EngineMessages.h"
#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/FolderPath.h"
#include "core/ConsoleDialogs.h"
#include "store/VoucherSequence.h"
#include "store/AccountTree.h"
#include "store/PendingOperation.h"
#include "store/ProjectDamage.h"
#include "store/ProjectFiles.h"
#include "store/ProjectFolder.h"
#include "store/ProjectHeader.h"
#include "store/StoreHelpers.h"
#include "store/TDM1.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace kyo::store {

namespace {
// The series count is the number of accounts minus one, negated when the
// series is budgeted: -1 is an empty series unless it carries budgets.
int accountsOf(int count, bool budgeted)
{
    if (count == -1 && !budgeted)
        return 0;
    return std::abs(count) + 1;
}
} // namespace

ProjectCheckResult checkProject(const QString& folderIn, const QString& programFolder, bool convert)
{
    ProjectCheckResult result;
    QStringList& out = result.lines;
    const engine::Folder project(QFileInfo(folderIn).absoluteFilePath());
    const QString folder = project.path();
    bool sound = true;

    if (!project.hasFile(kHeaderFile) && project.hasFile(kLegacyHeaderFile) && !convert) {
        out << kyo::tr(N_("The header exists only in its older form %1; run again with --convert to convert it."))
                   .arg(QString::fromLatin1(kLegacyHeaderFile));
        return result;
    }
    // Only --convert changes anything, and then it says what it changed.
    QStringList changes;
    QString problem;
    const int missing = CheckProjectFolder(folder, programFolder, {convert, &problem, &changes});
    if (!problem.isEmpty()) {
        out << problem;
        return result;
    }
    if (missing == ProjectFile::Header) {
        out << kyo::tr(N_("The project header %1 is missing.")).arg(QString::fromLatin1(kHeaderFile));
        return result;
    }
    if (missing != 0) {
        out << kyo::tr(N_("The table %1 is missing.")).arg(projectFileName(missing));
        return result;
    }
    out << kyo::tr(N_("Folder: all project files are present."));
    // an operation over several files caught half-way: the tables are mixed
    // until it is finished or undone
    for (const QString& path : pendingOperationFiles(folder)) {
        PendingRecord record;
        const bool readable = readPendingRecord(path, &record);
        const QString what = readable ? kyo::tr(N_("%1, begun %2")).arg(record.kind, record.started)
                                      : kyo::tr(N_("unreadable"));
        if (pendingOperationLive(path))
            out << kyo::tr(N_("Unfinished operation (%1): another copy of KYO is at work on it: %2")).arg(what, path);
        else
            out << kyo::tr(N_("Unfinished operation (%1) of a copy of KYO that ended: %2; the next opening of the "
                              "project (or kyo --backup, --balance or --report) finishes or undoes it."))
                       .arg(what, path);
        sound = false;
    }
    if (const std::optional<QString> damaged = damagedHeaderMessage(folder)) {
        out << *damaged;
        return result;
    }
    const QStringList damage = projectDamage(folder, DamageScan::Records);
    out << damage;
    if (!damage.isEmpty())
        sound = false;

    app::AppState app;
    app.programFolder = engine::FolderPath::withSlash(programFolder);
    app.projectFolder = folder;
    app.today = QDate::currentDate();
    const ProjectHeader header = readHeader(folder, app.today);
    out << kyo::tr(N_("Header: title \"%1\", %2 month(s) a period, period %3, set-up state %4."))
               .arg(header.title)
               .arg(header.monthsPerPeriod < 1 ? 1 : header.monthsPerPeriod)
               .arg(header.closed ? kyo::tr(N_("closed")) : kyo::tr(N_("open")))
               .arg(header.setupState);

    platform::ConsoleDialogs dialogs(true);
    TDM1 dm(app, dialogs);
    try {
        dm.BindProjectTables(convert, &changes);
        for (const QString& change : changes)
            out << kyo::tr(N_("Changed: ")) + change;
        for (const char* suffix : {"Vob", "Vou"}) {
            const bool gap = !CheckVoucherSequence(dm.TblVou, folder, QString::fromLatin1(suffix), dm.state);
            sound = sound && !gap;
            out << kyo::tr(N_("Vouchers in KYO%1.dbf: %2; the highest number so far is %3."))
                       .arg(QString::fromLatin1(suffix),
                            gap ? kyo::tr(N_("numbers out of sequence")) : kyo::tr(N_("numbered without gaps")),
                            NextVoucherNumber(dm.state.lastVoucherNumber - 1));
        }
        dm.CountSeries(header.series);
        for (int s = 0; s < kSeriesCount; ++s) {
            const int count = dm.state.seriesCount[static_cast<size_t>(s)];
            out << kyo::tr(N_("Series %1 \"%2\": %3 account(s)%4."))
                       .arg(s)
                       .arg(dm.state.seriesName[static_cast<size_t>(s)].trimmed())
                       .arg(accountsOf(count, dm.state.seriesBudgeted[static_cast<size_t>(s)]))
                       .arg(dm.state.seriesBudgeted[static_cast<size_t>(s)] ? kyo::tr(N_(", with budgets")) : QString());
        }
        // The tree check derives levels and flags as it goes; it works on a
        // copy so that checking never changes the project.
        QTemporaryDir copy;
        engine::AtomicFile::copy(projectFile(folder, ProjectFile::Accounts),
                                 copy.path() + QStringLiteral("/KyoAcc.dbf"));
        dm.TblAc2.setFolder(copy.path() + QLatin1Char('/'));
        dm.TblAc2.setFileName(projectFileName(ProjectFile::Accounts));
        dm.TblAc2.open();
        for (int s = 0; s < kSeriesCount; ++s) {
            const int fault = dm.CheckAccountTree(s, false);
            if (fault == 0) {
                out << kyo::tr(N_("Account tree of series %1: sound, %2 level(s) deep."))
                           .arg(s)
                           .arg(dm.state.greatestDepth[static_cast<size_t>(s)] + 1);
            } else {
                sound = false;
                out << kyo::tr(N_("Account tree of series %1: %2 (account %3)."))
                           .arg(s)
                           .arg(AccountTreeMessage(fault), dm.state.failingCode[static_cast<size_t>(s)]);
            }
        }
        dm.closeAll();
    } catch (const engine::EngineError& e) {
        out << kyo::tr(N_("Error: ")) + platform::engineReason(e);
        return result;
    }
    result.sound = sound;
    out << (sound ? kyo::tr(N_("The project is sound.")) : kyo::tr(N_("The project has faults.")));
    return result;
}

} // namespace kyo::store
