#include "GuiTestSupport.h"
#include "app/KyoApplication.h"

#include <gtest/gtest.h>

namespace
{

QtMessageHandler previousHandler = nullptr;

// A modal window opened again while it is still open is a fault of the
// program, whatever test meets it.
void failOnNestedExec(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Recursive call detected")))
        ADD_FAILURE() << "a modal window was opened while it was open: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // The tests never need a screen; listing them at build time neither.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the windows are tried on the smallest screen KYO must fit: 1366 x 768
    kyo::test::useSmallOffscreenScreen();
    // The program's own application object, so the windows run as they do in KYO.
    kyo::app::KyoApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KYO"));
    previousHandler = qInstallMessageHandler(failOnNestedExec);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
