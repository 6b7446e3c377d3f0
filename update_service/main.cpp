// Tolvix, the update service of the store: every few minutes it sends the
// store's files to head office's FTP server and fetches what head office has
// put out for the store, including update programs, by the rules kept in
// FileSetting.csv.
#include "bmTolvix.h"

#include <Clock.h>
#include <Paths.h>
#include <ProgramStop.h>
#include <RegularFile.h>
#include <ScreenPlatform.h>
#include <Prompts.h>
#include <TermSignals.h>
#include <basBase.h>
#include <basFTP.h>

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
    // The system's stop ends the program as its exit does.
    platform::TermSignalWatcher endOnSignal(&bmTolvix::EndOnSignal, &ProgramStop::logHeldUpEnd);
    // Nobody sits at this window: a box raised by a service step (the start,
    // the cycle) goes to the activity log and a notice that closes itself.
    platform::setUnattendedPrompts([](const QString& text) { basBase::WriteLog(text); });
    basFTP::UsePortFromEnvironment("TOLVIX_FTP_PORT");
    switch (bmTolvix::Main()) {
    case bmTolvix::Start::AnotherCopyRuns:
        return 0;
    case bmTolvix::Start::Failed:
        return 1;
    case bmTolvix::Start::Running:
    case bmTolvix::Start::WaitingForRoom:
        break;
    }
    const int exitCode = app.exec();
    bmTolvix::Finish();
    return exitCode;
}
