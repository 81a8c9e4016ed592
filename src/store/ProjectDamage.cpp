#include "store/ProjectDamage.h"

#include "core/IniFile.h"
#include "core/Translation.h"
#include "engine/DbfHeader.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "store/ProjectFiles.h"

#include <QFile>
#include <QFileInfo>

namespace kyo::store
{

std::vector<ShortTable> findShortTables(const QString& folder)
{
    std::vector<ShortTable> found;
    for (int n = 1; n <= kProjectFileCount; ++n) {
        if (n == ProjectFile::Header)
            continue;
        const QString path = engine::FolderPath::resolve(folder, projectFileName(n));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const long long size = file.size();
        QByteArray bytes = file.read(32);
        if (bytes.size() < 32)
            continue;
        const int headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        if (headerLength > 32)
            bytes += file.read(headerLength - 32);
        try {
            const engine::DbfHeader header = engine::DbfHeader::parse(bytes, size, path);
            const std::uint32_t present = header.recordsPresent(size);
            if (header.recordCount > present)
                found.push_back({path, header.recordCount, present});
        } catch (const engine::EngineError&) {
            // an unreadable table is the opening's own message
        }
    }
    return found;
}

QString shortTableMessage(const ShortTable& table)
{
    return kyo::tr(N_("The table ")) + QFileInfo(table.file).fileName() + kyo::tr(N_(" is damaged: its header counts "))
        + QString::number(table.counted) + kyo::tr(N_(" records, the file holds "))
        + QString::number(table.present) + QStringLiteral(".\n")
        + kyo::tr(N_("Restore the project from a backup."));
}

std::optional<QString> damagedHeaderMessage(const QString& folder, const engine::CodePage* codePage)
{
    const QString path = engine::FolderPath::resolve(folder, QString::fromLatin1(kHeaderFile));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    app::IniFile ini;
    const QString section = QString::fromLatin1(kHeaderSection);
    bool readable = ini.load(path, codePage) && ini.hasSection(section);
    // a header without the keys every project has is no header either
    if (readable) {
        int known = 0;
        for (const char* key : {"h_Proj", "h_Clos", "h_Niew", "h_Pas1"})
            known += ini.value(section, QString::fromLatin1(key)).has_value() ? 1 : 0;
        readable = known > 0;
    }
    if (readable)
        return std::nullopt;
    return kyo::tr(N_("The project header is damaged: ")) + path + QLatin1Char('\n')
        + kyo::tr(N_("Restore the project from a backup."));
}

} // namespace kyo::store
