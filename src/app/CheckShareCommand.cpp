#include "app/CheckShareCommand.h"

#include "core/StartSequence.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "share/ShareCommand.h"

#include <QCoreApplication>

namespace kyo::app
{

int checkShareEntry(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    const QString folder = programFolderOf(QCoreApplication::applicationFilePath());
    translation::selectLanguage(folder, settings::readLanguage(settings::locateSettingsFile(folder)));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return share::checkShareOnTerminal(arguments, QCoreApplication::applicationFilePath());
}

} // namespace kyo::app
