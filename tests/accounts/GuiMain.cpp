#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // the windows are driven offscreen; listing the tests needs no screen either
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KYO"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
