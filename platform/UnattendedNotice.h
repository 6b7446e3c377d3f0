// The notice window of an unattended box: the box's title, icon and text
// with one OK button. It is shown without taking the focus from the window a
// person works in (ZAN's order screen may be full-screen beside it), holds
// nothing, and closes itself after the given seconds or when OK is pressed.
// A box raised again while its notice is still open only restarts that
// notice's time, so a fault that recurs every half second does not pile up
// windows; beyond a few open notices only the log holds the texts.
#pragma once

#include "Prompts.h"

#include <QMessageBox>

namespace platform::UnattendedNotice {

inline constexpr const char* kObjectName = "UnattendedNotice";

// Shows the notice (only where the program has windows).
void show(const MessageRequest& request, int seconds);
void closeAll();

// The box's icon (vbCritical ...) as Qt's message box shows it; the modal
// box uses it too.
QMessageBox::Icon iconOf(int icon);

}  // namespace platform::UnattendedNotice
