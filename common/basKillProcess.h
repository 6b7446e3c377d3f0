// basKillProcess: the library module that finds running programs by name,
// ends them, and shuts the computer down.
#pragma once

#include <QString>

namespace basKillProcess {

// The id, in decimal, of the first process (rising id) whose executable file
// name contains the text, compared without regard to case; "" when none.
QString FindProcessID(const QString& text);

// Ends the process at once; True when it was ended. The process cannot be
// given an exit code of our choosing on this platform: it ends as killed.
bool KillProcess(qint64 processId, long exitCode);

// Shuts the computer down (or restarts it) through the system's own command;
// force does not wait for programs that hold the shutdown back.
void ExitWin(bool reboot, bool force);

}  // namespace basKillProcess
