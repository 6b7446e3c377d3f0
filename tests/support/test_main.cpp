// The main of every test program: Qt on the offscreen platform, the settings
// store and the user's state folder of their own per test program run, and a
// test program that can also act as a second process for tests that need one.
#include "ScreenLayout.h"
#include "TestSupport.h"

#include <RegularFile.h>
#include <ScreenPlatform.h>

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // As every program does at its start: the file checks take leases.
    platform::RegularFile::ignoreLeaseBreaks();
    if (int code = 0; testsupport::runAsChildProcess(argc, argv, code))
        return code;

    QTemporaryDir settingsFolder;
    // The offscreen platform with the kitchen's monitors beside its usual
    // first screen, so that the screens' layouts are tried maximised on each.
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (platformName.isEmpty() || platformName == "offscreen") {
        const QString config = settingsFolder.filePath(QStringLiteral("screens.json"));
        testsupport::writeOffscreenScreens(config);
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("ZAN_SETTINGS_FILE"))
        qputenv("ZAN_SETTINGS_FILE", (settingsFolder.path() + QStringLiteral("/settings.ini")).toLocal8Bit());
    qputenv("LC_ALL", "C");
    // The programs' own marks of the stores they use stay with the test.
    qputenv("XDG_STATE_HOME", (settingsFolder.path() + QStringLiteral("/state")).toLocal8Bit());
    // As every program does: Qt's runtime folder also where no login named
    // one, and no notice of what the offscreen platform lacks.
    platform::ScreenPlatform::prepareApplication();

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("TestProgram"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
