// What a program's activity log says when the system's stop (SIGTERM,
// SIGINT, SIGHUP) found its window thread held by a wait (another client's
// lock on the store, a disk that stalls, a folder that does not answer) and
// the program ended without finishing that wait: run on the stop watcher's
// own thread (platform::TermSignalWatcher), while the window thread still
// waits.
#pragma once

namespace ProgramStop {

// The stop's line where the window thread never heard it, then the line
// that says the program ended without waiting longer.
void logHeldUpEnd(int signal, bool heard);

}  // namespace ProgramStop
