// The POS front end as the kitchen control screen starts it: a command line
// from ZAN.INI (key QMClient, section PARAM), run and waited for; a start that
// ends with a non-zero code is tried again until the retry span is over.
// Afterwards the screen brings the front end's windows to the front where the
// desktop lets one program raise another's window (X11, through wmctrl); where
// it does not, the wish is logged and the front end stays where it is.
#pragma once

#include <QString>

namespace ZAN {

// True when the command ended with code 0 within retryMilliseconds. An empty
// command starts nothing (logged) and answers false.
bool startPosFrontEnd(const QString& commandLine, int retryMilliseconds);

// Brings the window with that title to the front; false (and a log line)
// where the desktop does not allow it.
bool raiseWindowTitled(const QString& title);

}  // namespace ZAN
