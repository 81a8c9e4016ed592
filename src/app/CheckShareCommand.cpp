#include "app/CheckShareCommand.h"

#include "share/ShareCommand.h"

#include <QCoreApplication>

namespace kyo::app
{

int checkShareEntry(const cli::Invocation& call)
{
    // the share check reads its own arguments: the table has checked them
    QStringList arguments { QStringLiteral("--check-share"), call.value("check-share") };
    if (call.isSet("hold"))
        arguments << QStringLiteral("--hold");
    if (call.isSet("timeout"))
        arguments << QStringLiteral("--timeout") << call.value("timeout");
    return share::checkShareOnTerminal(arguments, QCoreApplication::applicationFilePath());
}

} // namespace kyo::app
