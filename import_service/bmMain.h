// bmMain: the start module of ZAN_PF, the print-file import service. One copy
// runs at a time; it reads the kitchen display's ZAN.INI in its own folder
// (always that name, whatever the program file is called), writes its logs
// under its own program name, and shows the service window fmMain, which
// drives the program from then on.
#pragma once

#include <QString>

namespace bmMain {

// The program's start: false when the program is to end at once (another
// copy runs, the window could not be shown, or, without a display, ZAN.INI
// is missing or sets no POS folder). The system's stop goes to
// ServiceStart::EndOnSignal.
bool Main();

// After the event loop has ended: the window, the store connection and the
// single-instance lock are let go, in that order, before Qt goes down.
void Finish();

// The library's start-up globals from the settings file fileName in folder:
// the ini, activity log and error log paths, the logs rolled over when they
// passed 1,024,000 bytes (one older copy kept, <program>_LogBak.txt and
// <program>_ERRBak.txt), and the library keys of section PARAM.
void InitZANINI(const QString& fileName, const QString& folder);

}  // namespace bmMain
