// The notification-area icon of a service window that lives there while it
// is minimised: the program's <program>.ico when the program folder has one,
// the program's name as its tip, and a click that brings the window back in
// its normal state. Where the desktop has no notification area there is no
// icon and the window stays a window.
#pragma once

#include <QSystemTrayIcon>
#include <functional>

class QWidget;

namespace platform::ServiceTrayIcon {

// The icon, shown; nullptr without a notification area. onClick runs on a
// left click.
QSystemTrayIcon* add(QWidget* window, const std::function<void()>& onClick);
// Takes the icon away at once (nothing when there is none).
void remove(QSystemTrayIcon*& icon);
// The window back from the notification area, in its normal state.
void restore(QWidget* window);

}  // namespace platform::ServiceTrayIcon
