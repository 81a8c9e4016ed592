#include "store/ProjectFolder.h"

#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "store/LegacyHeader.h"
#include "store/ProjectHeader.h"
#include "store/ProjectFiles.h"

#include <QFileInfo>

namespace kyo::store {

namespace {
bool exists(const QString& folder, const QString& name)
{
    return QFileInfo(engine::FolderPath::resolve(folder, name)).isFile();
}
} // namespace

int CheckProjectFolder(const QString& folder, const QString& programFolder)
{
    for (int number = 1; number <= kRequiredTables; ++number)
        if (!exists(folder, projectFileName(number)))
            return number;
    if (!exists(folder, projectFileName(ProjectFile::Header))) {
        if (!exists(folder, QString::fromLatin1(kLegacyHeaderFile)))
            return ProjectFile::Header;
        // An unreadable legacy header leaves the folder without KyoMem.ini;
        // the opening then reads the header's defaults.
        convertLegacyHeader(engine::FolderPath::resolve(folder, QString::fromLatin1(kLegacyHeaderFile)));
    }
    const QString history = projectFileName(ProjectFile::ImportHistory);
    if (!exists(folder, history)) {
        try {
            engine::AtomicFile::copy(engine::FolderPath::resolve(programFolder, history),
                                     engine::FolderPath::withSlash(folder) + history);
        } catch (const engine::EngineError&) {
            // without a template the history is made again at the next check
        }
    }
    return 0;
}

} // namespace kyo::store
