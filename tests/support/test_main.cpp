// The main of every test program: Qt on the offscreen platform, the settings
// store in a file of its own per test program run, and a test program that can
// also act as a second process for tests that need one.
#include "TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (int code = 0; testsupport::runAsChildProcess(argc, argv, code))
        return code;

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir settingsFolder;
    if (qEnvironmentVariableIsEmpty("ZAN_SETTINGS_FILE"))
        qputenv("ZAN_SETTINGS_FILE", (settingsFolder.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    qputenv("LC_ALL", "C");

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("TestProgram"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
