// Starting other programs, waiting for them, listing and ending processes and
// shutting the machine down, in place of the original platform's Shell and
// process functions. Processes are POSIX processes; the started ones are run
// through QProcess with the standard channels of this program, as a
// double-clicked program would have them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::Processes {

// Splits a command line the way the original's command lines are written: the
// program, then its arguments; double quotes group blanks.
QStringList splitCommandLine(const QString& commandLine);

// Starts the command line as a process of its own and does not wait for it.
// False, with the reason in error, when it cannot be started.
bool startDetached(const QString& commandLine, QString* error = nullptr,
                   const QString& workingFolder = QString());
// The same with the program and its arguments already apart.
// pid receives the started process's id.
bool startDetached(const QStringList& programAndArguments, QString* error = nullptr,
                   const QString& workingFolder = QString(), qint64* pid = nullptr);

// Why a command could not be started, numbered as the original's runtime
// numbers the error: 53 the program does not exist, 70 it exists but may not
// be run (no execute right, not a program).
enum StartError { NoStartError = 0, ProgramNotFound = 53, PermissionDenied = 70 };

struct WaitResult {
    enum Outcome { Ended, TimedOut, NotStarted } outcome = NotStarted;
    int exitCode = 0;          // when Ended; a process ended by a signal gives -1
    StartError startError = NoStartError;  // when NotStarted
};

// Starts the command line and waits for its end. With pumpEvents the event
// pump runs every 100 ms while waiting (timers and input of this program go
// on, and the caller may be entered again); without it the thread blocks.
// timeoutMs < 0 waits without limit. A process still running at the time-out
// is left running.
WaitResult runAndWait(const QString& commandLine, bool pumpEvents, int timeoutMs = -1);

// One running process: its id and the file name of its executable
// ("ZAN_PF", "sleep"), without the folder.
struct ProcessEntry {
    qint64 pid = 0;
    QString executableName;
};

// The running processes in the system's order (rising process id).
QList<ProcessEntry> list();

// Ends the process at once (it cannot refuse). Ids of 0 or below, which would
// address process groups or every process, are refused.
bool terminate(qint64 pid);

// The system's own command that shuts the machine down or restarts it; force
// ends the programs that hold the shutdown back instead of waiting for them.
QStringList shutdownCommand(bool reboot, bool force);
bool shutdown(bool reboot, bool force);

}  // namespace platform::Processes
