#include "store/ProjectList.h"

#include "core/Translation.h"

#include <QDir>
#include <QFileInfo>

#include "core/IniFile.h"
#include "core/Settings.h"

namespace kyo::store {

namespace {
QString section() { return QString::fromLatin1(app::settings::kProjectSection); }
} // namespace

int ProjectList::indexOf(const QString& name) const
{
    for (int i = 0; i < size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ProjectList ProjectList::read(const QString& settingsFile)
{
    app::IniFile ini;
    ini.load(settingsFile);
    ProjectList list;
    for (const QString& key : ini.keys(section())) {
        list.names << key;
        list.folders << ini.value(section(), key, QString());
    }
    return list;
}

bool ProjectList::write(const QString& settingsFile, int selectedFirst, QString* errorMessage) const
{
    app::IniFile ini;
    if (!ini.load(settingsFile)) {
        if (errorMessage)
            *errorMessage = settingsFile + QStringLiteral(": cannot be read");
        return false;
    }
    for (const QString& name : names) {
        // such a key would read back as a section, a comment or nothing:
        // the entry would silently leave the list
        if (!nameProblem(name).isEmpty()) {
            if (errorMessage)
                *errorMessage = nameProblem(name) + QStringLiteral(" (") + name + QLatin1Char(')');
            return false;
        }
    }
    std::vector<std::pair<QString, QString>> entries;
    if (selectedFirst >= 0 && selectedFirst < size())
        entries.emplace_back(names[selectedFirst], folders[selectedFirst]);
    for (int i = 0; i < size(); ++i)
        if (i != selectedFirst)
            entries.emplace_back(names[i], folders[i]);
    ini.rewriteSection(section(), entries);
    return ini.save(settingsFile, nullptr, errorMessage);
}

void ProjectList::remove(int index)
{
    if (index < 0 || index >= size())
        return;
    names.removeAt(index);
    folders.removeAt(index);
}

QString ProjectList::cleanName(const QString& typed)
{
    QString name = typed;
    if (name.startsWith(QLatin1Char('*')))
        name.prepend(QLatin1Char('-'));
    name.remove(QLatin1Char('='));
    return name.left(kProjectNameLength);
}

namespace {
QString comparable(const QString& folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}
} // namespace

int ProjectList::indexOfFolder(const QString& folder) const
{
    const QString wanted = comparable(folder);
    for (int i = 0; i < size(); ++i)
        if (comparable(folders[i]) == wanted)
            return i;
    return -1;
}

int ProjectList::addFolder(const QString& folder)
{
    const QString absolute = comparable(folder);
    QString base = cleanName(QFileInfo(absolute).fileName());
    if (!nameProblem(base).isEmpty())
        base = QStringLiteral("Project");
    QString name = base;
    for (int n = 2; indexOf(name) >= 0; ++n)
        name = base.left(kProjectNameLength - 1 - static_cast<int>(QString::number(n).size())) + QLatin1Char('-')
               + QString::number(n);
    names << name;
    folders << absolute + QLatin1Char('/');
    return size() - 1;
}

QString ProjectList::nameProblem(const QString& cleaned)
{
    const QString name = cleaned.trimmed();
    if (name.isEmpty())
        return kyo::tr("A project needs a name.");
    if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char(';')))
        return kyo::tr("A project name cannot begin with [ or ;");
    return {};
}

} // namespace kyo::store
