#include "GuiTestSupport.h"
#include "app/KyoApplication.h"

#include <gtest/gtest.h>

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
