#include "Folder.h"

#include "FolderPath.h"

#include <QDir>
#include <QFileInfo>

namespace kyo::engine {

Folder::Folder(const QString& path) : path_(FolderPath::withSlash(path)) {}

Folder Folder::of(const QString& filePath)
{
    return Folder(QFileInfo(filePath).absolutePath());
}

Folder Folder::absolute(const QString& path)
{
    if (path.isEmpty())
        return {};
    return Folder(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString Folder::file(const QString& name) const
{
    return FolderPath::resolve(path_, name);
}

bool Folder::hasFile(const QString& name) const
{
    return QFileInfo(file(name)).isFile();
}

bool Folder::sameAs(const Folder& other) const
{
    return path_.compare(other.path_, Qt::CaseInsensitive) == 0;
}

} // namespace kyo::engine
