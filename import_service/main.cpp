// ZAN_PF, the print-file import service of the store: turns the print files
// that the POS terminals drop into their folders into order rows of the store
// database, where the kitchen display finds them.
#include "bmMain.h"

#include <Paths.h>
#include <ProgramEnd.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(platform::Paths::programName());
    // The window may hide in the notification area; only its exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // The exit ends the event loop, so that the store connection closes with
    // the application rather than among the process's last destructors.
    platform::setEndProgramHandler([](int exitCode) { QCoreApplication::exit(exitCode); });
    if (!bmMain::Main())
        return 0;
    return app.exec();
}
