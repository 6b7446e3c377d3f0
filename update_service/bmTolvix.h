// bmTolvix: the start module of Tolvix, the update service. One copy runs at
// a time; it keeps everything in its program folder (Tolvix.INI, its logs,
// FileSetting.csv, the LOG folder of the cycle lists) and shows the service
// window fmTolvix, which drives the program from then on.
#pragma once

namespace bmTolvix {

// The program's start. Another copy that runs ends this one at once and
// silently; a start that fails (its lock cannot be written on a read-only
// disk, the LOG folder cannot be made, the window cannot be shown) says why
// as the start's error ("sub_Main": the error log, a notice, and the
// standard error, which a full disk cannot take away) and ends it with a
// failure status. A lock that cannot be written on a full program disk is
// waited for (WaitingForRoom: the event loop runs meanwhile): the start
// says so (the standard error, and the log where it can be written), tries
// again every few seconds, and goes on once the disk has room, saying so.
enum class Start { Running, AnotherCopyRuns, Failed, WaitingForRoom };
Start Main();

// The system's stop: it ends a start that waits for room at once, and is
// the window's (ServiceStart::EndOnSignal) otherwise.
void EndOnSignal(int signal);

// After the event loop: the window and the single-instance lock are let go.
void Finish();

}  // namespace bmTolvix
