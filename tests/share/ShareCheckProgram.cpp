// kyo --check-share without the rest of kyo: the second process of the
// share check's tests, in either role.
#include "share/ShareCommand.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return kyo::share::checkShareOnTerminal(arguments, QCoreApplication::applicationFilePath());
}
