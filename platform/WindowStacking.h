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
//   no touch meant for a kitchen screen reaches them;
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
// the top as it shows. A person who raises it (README) reaches it.
void keepBeneath(QWidget* window);

// For a kitchen program, once its application is made: where no window
// manager runs, each window comes to the top as it shows, and a touch (a
// mouse press) on any of the program's windows brings all of them forward
// in their present order.
void bringForwardWhenTouched();

}  // namespace platform::WindowStacking
