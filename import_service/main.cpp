// ZAN_PF, the print-file import service of the store: turns the print files
// that the POS terminals drop into their folders into order rows of the store
// database, where the kitchen display finds them.
#include "ServiceLog.h"
#include "bmMain.h"

#include <Clock.h>
#include <Paths.h>
#include <ProgramStop.h>
#include <RegularFile.h>
#include <ScreenPlatform.h>
#include <ServiceStart.h>
#include <TermSignals.h>

#include <QApplication>

int main(int argc, char** argv)
{
    platform::Clock::readLocalZoneOnce();
    platform::RegularFile::ignoreLeaseBreaks();
    // Started without a display (at boot, by a service manager), the window
    // is drawn offscreen and the service runs as on a desktop.
    platform::ScreenPlatform::chooseOffscreenWithoutDisplay();
    // Qt's runtime folder, the user's own also where no login named one, and
    // no notice of Qt's about what the offscreen platform lacks.
    platform::ScreenPlatform::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(platform::Paths::programName());
    // The window may hide in the notification area; only its exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The system's stop ends the program as its exit does. Watched before the
    // single-instance lock is taken: once the lock is seen, a stop is heard.
    platform::TermSignalWatcher endOnSignal(&ServiceStart::EndOnSignal, &ProgramStop::logHeldUpEnd);
    // Nobody sits at this window: no box of the service waits for a person.
    import_service::runUnattended();
    // A start that ends at once failed (another copy runs in this folder, no
    // usable lock file, no window, no settings to work with and no display
    // to say it on): a service manager or a script must not read success.
    if (!bmMain::Main())
        return 1;
    const int exitCode = app.exec();
    bmMain::Finish();
    return exitCode;
}
