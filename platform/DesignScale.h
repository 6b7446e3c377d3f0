// The kitchen's screens were laid out in twips for the monitors of their day.
// A form that fills today's monitor maps its design onto the whole window:
// every control's place and size, every font, and the grids' column widths
// and row heights grow by one factor, the largest that keeps the design's
// proportions inside the window, and the design is centred where the
// window's proportions differ. Code goes on speaking in designed twips:
// Twips::place, Twips::width and height, and the grid's widths and heights
// convert through the factor of the control's window.
#pragma once

class QFont;
class QRect;
class QWidget;

namespace platform::DesignScale {

// Fits the design of designWidth x designHeight twips into form whenever the
// form is resized (the maximised window) and keeps it so.
void attach(QWidget* form, double designWidthTwips, double designHeightTwips);

// The factor of the window widget belongs to (1 where none is attached).
double of(const QWidget* widget);

// Maps the designed place of control (in pixels at 15 twips) onto its
// window; stored as the control's design so that later fits keep it.
void place(QWidget* control, const QRect& designed);

// The designed place of control (in pixels at 15 twips): where the last
// fit or place put it, or where the code placed it since.
QRect designed(const QWidget* control);

// Fits the form's design to its present size now.
void apply(QWidget* form);

// Windows a kitchen screen opens (lists, pads, boxes, the settings window)
// take that screen's factor, so they read from as far as it does: the
// design's size, places, fonts and grids grow by it (never beyond the
// monitor), and the window moves to that screen's monitor. Run before the
// window shows; a window without a filling screen behind it keeps its design.
void followOpener(QWidget* window);
// A window's fixed client size in designed twips, at its present factor.
void setClientSize(QWidget* window, double widthTwips, double heightTwips);
// The kitchen screen a window shown now opens over (none when no shown
// window fills its monitor), and a font at that screen's factor for a box
// built as it shows (a message box).
QWidget* opener();
QFont openerFont(const QFont& font);

// Sets the window maximised on the monitor it stands on, and gives it that
// monitor's free area first, so that it fills the monitor also where no
// window manager is there to maximise it. The caller shows it.
void setMaximized(QWidget* form);

}  // namespace platform::DesignScale
