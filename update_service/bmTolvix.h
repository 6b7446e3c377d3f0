// bmTolvix: the start module of Tolvix, the update service. One copy runs at
// a time; it keeps everything in its program folder (Tolvix.INI, its logs,
// FileSetting.csv, the LOG folder of the cycle lists) and shows the service
// window fmTolvix, which drives the program from then on.
#pragma once

class fmTolvix;

namespace bmTolvix {

extern fmTolvix* gMainForm;

// The program's start: false when the program is to end at once (another
// copy runs, or the window could not be shown).
bool Main();

// The system asks the program to end (SIGTERM, SIGINT): the window ends it
// as its exit button does; before the window exists the end waits for it.
void EndOnSignal(int signal);

// After the event loop: the window and the single-instance lock are let go.
void Finish();

}  // namespace bmTolvix
