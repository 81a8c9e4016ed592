#include "FolderPath.h"

#include <QDir>
#include <QFileInfo>

namespace kyo::engine::FolderPath {

QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString resolve(const QString& folder, const QString& name)
{
    const QString dir = withSlash(folder.isEmpty() ? QStringLiteral("./") : folder);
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
