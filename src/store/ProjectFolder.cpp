#include "store/ProjectFolder.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "store/LegacyHeader.h"
#include "store/ProjectHeader.h"
#include "store/ProjectFiles.h"

#include <QFileInfo>

namespace kyo::store {

int CheckProjectFolder(const QString& projectFolder, const QString& programFolder, const FolderCheckOptions& options)
{
    const engine::Folder folder(projectFolder);
    for (int number = 1; number <= kRequiredTables; ++number)
        if (!folder.hasFile(projectFileName(number)))
            return number;
    if (!folder.hasFile(projectFileName(ProjectFile::Header))) {
        const QString legacy = folder.file(kLegacyHeaderFile);
        if (!folder.hasFile(kLegacyHeaderFile))
            return ProjectFile::Header;
        if (options.repair) {
            QString error;
            if (!convertLegacyHeader(legacy, &error)) {
                // the opening must not go on with the header's defaults: a
                // login with an empty title and no users helps nobody
                if (options.problem)
                    *options.problem = kyo::tr("File access error") + QStringLiteral(": ") + legacy;
                return ProjectFile::Header;
            }
            if (options.changes)
                *options.changes << kyo::tr(N_("Converted the older header %1 into %2."))
                                        .arg(QString::fromLatin1(kLegacyHeaderFile), projectFileName(ProjectFile::Header));
        }
    }
    const QString history = projectFileName(ProjectFile::ImportHistory);
    if (options.repair && !folder.hasFile(history)) {
        try {
            engine::AtomicFile::copy(engine::Folder(programFolder).file(history), folder.exactly(history));
            if (options.changes)
                *options.changes << kyo::tr(N_("Copied in an empty import history %1.")).arg(history);
        } catch (const engine::EngineError&) {
            // without a template the history is made again at the next check
        }
    }
    return 0;
}

} // namespace kyo::store
