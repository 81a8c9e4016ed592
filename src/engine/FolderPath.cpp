#include "FolderPath.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <mutex>

namespace kyo::engine::FolderPath {

namespace {
std::mutex& scratchMutex()
{
    static std::mutex m;
    return m;
}
QMap<QString, QString>& scratchMap()
{
    static QMap<QString, QString> m;
    return m;
}
QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return withSlash(canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical);
}
} // namespace

void setScratchFolder(const QString& folder, const QString& scratch)
{
    std::lock_guard guard(scratchMutex());
    scratchMap().insert(canonicalFolder(folder), withSlash(scratch));
}

void clearScratchFolder(const QString& folder)
{
    std::lock_guard guard(scratchMutex());
    scratchMap().remove(canonicalFolder(folder));
}

QString scratchFolder(const QString& folder)
{
    std::lock_guard guard(scratchMutex());
    if (scratchMap().isEmpty())
        return {};
    return scratchMap().value(canonicalFolder(folder));
}

bool isScratchName(const QString& name)
{
    return name.startsWith(QLatin1String("nix"), Qt::CaseInsensitive) && !name.contains(QLatin1Char('/'));
}

QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString resolve(const QString& folder, const QString& name)
{
    QString dir = withSlash(folder.isEmpty() ? QStringLiteral("./") : folder);
    if (isScratchName(name)) {
        const QString scratch = scratchFolder(dir);
        if (!scratch.isEmpty())
            dir = scratch;
    }
    const QString exact = dir + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + entry;
    return exact;
}

QString resolve(const QString& path)
{
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return resolve(QStringLiteral("./"), path);
    return resolve(path.left(slash + 1), path.mid(slash + 1));
}

QString withDbfExtension(const QString& name)
{
    const int slash = static_cast<int>(name.lastIndexOf(QLatin1Char('/')));
    if (name.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return name;
    return name + QStringLiteral(".dbf");
}

} // namespace kyo::engine::FolderPath
