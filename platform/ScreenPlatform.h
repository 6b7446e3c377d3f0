// Where a program's windows go. Qt ends a program that finds no display (no
// X server named in DISPLAY, no Wayland compositor in WAYLAND_DISPLAY)
// unless it is told to draw offscreen. A kitchen screen started from a
// terminal without a display runs offscreen instead: its refresh, its KDS
// slips and its end on the system's stop work as they do on a monitor, and
// the test hooks (the shown texts, the touch file) reach it.
#pragma once

#include <QString>

namespace platform::ScreenPlatform {

// Before the application is made: when no display is named and no platform
// chosen (QT_QPA_PLATFORM), chooses the offscreen platform; true then.
bool chooseOffscreenWithoutDisplay();
// Whether the program chose it so.
bool choseOffscreen();
// The line that says so, for the terminal and the activity log.
QString offscreenNote();

}  // namespace platform::ScreenPlatform
