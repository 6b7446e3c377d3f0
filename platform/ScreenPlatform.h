// What Qt is told before a program makes its application: where its windows
// go, the private runtime folder of its user, and which of its notices about
// the platform are not the program's to print.
//
// Qt ends a program that finds no display (no X server named in DISPLAY, no
// Wayland compositor in WAYLAND_DISPLAY) unless it is told to draw
// offscreen. A kitchen screen started from a terminal without a display runs
// offscreen instead: its refresh, its KDS slips and its end on the system's
// stop work as they do on a monitor, and the test hooks (the shown texts, the
// touch file) reach it.
//
// Qt keeps what belongs to the user's session in the runtime folder that
// XDG_RUNTIME_DIR names. A desktop login sets it; a root console, a service
// manager or a script over ssh often does not, and Qt then warns on every
// start. The programs name the folder Qt would fall back to themselves, once
// it is the user's own and private, so a start says nothing about it.
//
// On the offscreen platform no window manager takes a window's least and
// greatest size, and Qt prints "This plugin does not support
// propagateSizeHints()" whenever one changes: a line about the platform that
// tells the person at the terminal nothing, which the programs leave out.
#pragma once

#include <QString>

namespace platform::ScreenPlatform {

// Before the application is made: when no display is named and no platform
// chosen (QT_QPA_PLATFORM), chooses the offscreen platform; true then.
bool chooseOffscreenWithoutDisplay();
// Whether the program chose it so.
bool choseOffscreen();
// Once the application is made: whether its windows are drawn offscreen,
// where nobody sees them (chosen above, or named by whoever started the
// program, as a kitchen screen without a display names it for the import
// service it starts).
bool offscreen();
// The line that says so, for the terminal and the activity log.
QString offscreenNote();

// Before the application is made: when XDG_RUNTIME_DIR names no folder,
// points it at <temporary folder>/runtime-<user>, made when missing, owned
// by the user and set to mode 0700. A name there that is anything else (a
// link, a file, another account's folder) is never taken: a new private
// folder beside it is. The folder named; empty when XDG_RUNTIME_DIR was set
// already or no folder could be made (Qt then says why).
QString choosePrivateRuntimeFolder();

// Before the application is made, after the offscreen choice: the runtime
// folder above, and Qt's notice of size hints left out of the program's
// output (every other message of Qt goes where it went).
void prepareApplication();

}  // namespace platform::ScreenPlatform
