#include "store/ProjectList.h"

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

} // namespace kyo::store
