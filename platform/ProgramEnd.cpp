#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
std::function<void(int)> endHandler;
}

// Every event loop of the program is told to end, the open modal loops
// included, so main's exec() returns and the program ends with its windows,
// database connection and files closed in order. Ending the process from
// inside a step (std::exit) would tear Qt down under a live database
// connection. An end asked before main's exec() runs (a stop signal heard
// while the program still starts, its start events running) waits for it:
// Qt forgets an exit that comes when no event loop runs.
void EndProgram(int exitCode)
{
    if (endHandler) {
        endHandler(exitCode);
        return;
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        if (QThread::currentThread()->loopLevel() == 0)
            QTimer::singleShot(0, application, [exitCode] { EndProgram(exitCode); });
        else
            QCoreApplication::exit(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void setEndProgramHandler(std::function<void(int)> handler)
{
    endHandler = std::move(handler);
}

}  // namespace platform
