// Which window lies in front, on an X display where no window manager runs
// (a kiosk, as a kitchen PC often is). A window manager minimises a window,
// puts every window that opens on top and raises the window a person
// touches; without one the X server does none of it: a window shown
// minimised opens as it is, over whatever screen is there, a window shown a
// second time stays where it stood in the stacking order (under a screen
// raised since), and a touch raises nothing. There the programs stack their
// windows themselves:
// - the service windows (ZAN_PF's, Tolvix's), which a window manager shows
//   minimised, are kept beneath the other windows of the display, so that
//   no touch meant for a kitchen screen reaches them. A person may bring one
//   forward (README); it stays forward only while the person uses it: it
//   goes back beneath, with the boxes opened over it, when a kitchen screen
//   (order, control, dish-out) is touched, opens or ends, and when nobody
//   has touched it for a minute. Each such window carries an X property
//   that says so, which the kitchen programs read off the display, so that
//   one program lowers another's service window on what the window itself
//   says, at that moment;
// - every other window a program shows comes to the top as it shows, as a
//   window manager would put it (a kitchen screen as it opens, a box over
//   the window that opened it);
// - a kitchen program's windows come forward when one of them is touched,
//   in their own order (a screen's open box stays over it).
// With a window manager (any client that redirects the root window's
// mapping), on Wayland (the compositor stacks) and offscreen (nothing is
// seen), nothing here acts: the window manager does what it did.
#pragma once

class QWidget;

namespace platform::WindowStacking {

// The service window: where no window manager runs, lowered beneath every
// other window each time it shows (before the X server maps it, so it never
// lies over a screen), and every other window of the program brought to
// the top as it shows. A person who raises it (README) reaches it, and
// with it the boxes they open over it; a minute after the last touch or
// key on them, while they still lie over another program's window, they
// go back beneath.
void keepBeneath(QWidget* window);

// For a kitchen program, once its application is made: where no window
// manager runs, each window comes to the top as it shows, and a touch (a
// mouse press) on any of the program's windows brings all of them forward
// in their present order. A screen's touch, and a screen that opens or
// ends, lower every service window of the display beneath all the rest.
void bringForwardWhenTouched();

// How long a service window a person brought forward stays there untouched.
constexpr int kServiceWindowUnusedMs = 60000;

}  // namespace platform::WindowStacking
