#include "store/ScratchTables.h"

#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/FolderPath.h"
#include "engine/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kyo::store
{

using engine::FolderPath::resolve;

QString scratchPath(const QString& projectFolder, const QString& scratchName)
{
    return engine::Folder(projectFolder).file(scratchName);
}

void copyToScratch(const QString& sourcePath, const QString& projectFolder, const QString& scratchName)
{
    const QString source = resolve(sourcePath);
    if (!QFileInfo(source).isFile())
        throw engine::EngineError(QStringLiteral(N_("the table to copy does not exist")), source);
    engine::AtomicFile::copy(source, scratchPath(projectFolder, scratchName));
}

void copyTemplateToScratch(
    const QString& programFolder, const QString& templateName, const QString& projectFolder, const QString& scratchName)
{
    copyToScratch(resolve(programFolder, templateName), projectFolder, scratchName);
}

void openScratchTable(engine::Table& table, const QString& projectFolder, const QString& scratchName,
    ScratchContent content)
{
    table.close();
    table.setFolder(projectFolder);
    table.setFileName(scratchName);
    table.setExclusive(true);
    table.setFilter({});
    table.open();
    if (content == ScratchContent::Empty)
        table.emptyTable();
}

void copyEmptyTemplateToScratch(const QString& programFolder, const QString& templateName,
    const QString& projectFolder, const QString& scratchName)
{
    copyTemplateToScratch(programFolder, templateName, projectFolder, scratchName);
    engine::Table copy;
    openScratchTable(copy, projectFolder, scratchName, ScratchContent::Empty);
    copy.close();
}

namespace
{
// Deletes the Nix* files of one folder; false when one would not go.
bool removeFrom(const QString& folder, int& removed)
{
    if (folder.isEmpty())
        return true;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("nix"), Qt::CaseInsensitive))
            continue;
        if (!QFile::remove(dir.filePath(name)))
            return false;
        ++removed;
    }
    return true;
}
} // namespace

int removeScratchFiles(const QString& projectFolder)
{
    int removed = 0;
    const QString folder = engine::FolderPath::withSlash(projectFolder);
    if (removeFrom(folder, removed)) {
        const QString scratch = engine::FolderPath::scratchFolder(folder);
        if (!scratch.isEmpty() && QFileInfo(scratch).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
            removeFrom(scratch, removed);
    }
    return removed;
}

} // namespace kyo::store
