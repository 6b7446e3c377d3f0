// ZAN, the kitchen display of the store: a full-screen order screen that
// shows the open orders which the import service ZAN_PF writes into the store
// database, and lets the kitchen mark them prepared and served.
#include "bmMain.h"

#include <Clock.h>
#include <Paths.h>
#include <ProgramStop.h>
#include <RegularFile.h>
#include <ScreenPlatform.h>
#include <PrintScheduler.h>
#include <TermSignals.h>
#include <WindowStacking.h>
#include <basBase.h>
#include <basFTP.h>

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    platform::Clock::readLocalZoneOnce();
    platform::RegularFile::ignoreLeaseBreaks();
    // Started from a terminal without a display: the screens run offscreen
    // (the start writes the same line into the activity log).
    if (platform::ScreenPlatform::chooseOffscreenWithoutDisplay())
        std::fprintf(stderr, "ZAN: %s\n", qUtf8Printable(platform::ScreenPlatform::offscreenNote()));
    // Qt's runtime folder, the user's own also where no login named one, and
    // no notice of Qt's about what the offscreen platform lacks.
    platform::ScreenPlatform::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(platform::Paths::programName());
    // The order screen's exit ends the program; a closed dialog never does.
    QApplication::setQuitOnLastWindowClosed(false);
    // On a kiosk without a window manager the touched screen comes forward,
    // over a service window a person raised, and each box opens on top.
    platform::WindowStacking::bringForwardWhenTouched();
    // A print scheduler that stops answering is a line in the activity log.
    platform::PrintScheduler::setLog([](const QString& line) { basBase::WriteLog(line); });
    // The day-end's upload to a demo or test server of head office.
    basFTP::UsePortFromEnvironment("ZAN_FTP_PORT");
    // The system's stop ends the program as the screen's exit does. Watched
    // before the single-instance lock is taken: once the lock is seen, a
    // stop is heard.
    platform::TermSignalWatcher endOnSignal(&ZAN::bmMain::EndOnSignal, &ProgramStop::logHeldUpEnd);
    ZAN::bmMain::WatchShownTexts();
    ZAN::bmMain::WatchTouches();
    if (const QString item = ZAN::bmMain::ItemOutArgument(app.arguments()); !item.isEmpty())
        return ZAN::bmMain::MainItemOut(item);
    // A start that ends at once failed (another copy runs, no settings and
    // no display): a service manager or a script must not read success.
    if (!ZAN::bmMain::Main())
        return 1;
    const int exitCode = app.exec();
    ZAN::bmMain::Finish();
    return exitCode;
}
