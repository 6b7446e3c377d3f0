// The kitchen's monitors on the offscreen platform: the test programs run
// with screens of the sizes a kitchen hangs on its wall beside the usual
// first screen, and the screens' tests show their windows maximised on each
// and check what a cook reads: the design covers the window, no caption is
// cut off, and the text is at least as large as designed times the layout's
// factor.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

class QWidget;
namespace platform {
class FlexGrid;
}

namespace testsupport {

// The monitors the layouts are tried on.
const QList<QSize>& kitchenMonitors();

// Writes the offscreen platform's configuration: the first screen 800 x 600
// as the platform's own, then each kitchen monitor to its right.
void writeOffscreenScreens(const QString& path);

// Shows the window maximised on the monitor of that size (the test fails
// when the platform has none).
void showMaximizedOn(QWidget* window, QSize monitor);

// The window fills the monitor, and its design (the union of its controls)
// reaches two opposite edges and is centred between the other two.
::testing::AssertionResult coversWindow(QWidget* window);

// Every button, label and panel of the window that has a caption shows all
// of it: the caption, wrapped as the control draws it, fits inside the
// control in the control's font (a button's or panel's a fifth smaller at
// most, where it draws a caption too large even wrapped smaller; half where
// one stretch without a place to break alone is wider than the control),
// and no name or number, nor a Chinese phrase (連線錯誤), is broken across
// two lines. Lists the ones that do not.
::testing::AssertionResult captionsFit(QWidget* window);

// The control's font is drawn at least at points x the layout's factor (at
// 96 dpi), and a Chinese character in it is at least that high but a fifth.
::testing::AssertionResult textAtLeast(QWidget* control, double points);

// A panel or button draws its caption in its own font: not smaller to fit,
// and no name in it (a program, a file, a path's part, a time) nor a
// Chinese phrase broken across two lines.
::testing::AssertionResult captionAtItsSize(QWidget* control);

// Every visible column of the grid lies within its width: nothing to
// scroll sideways to. Lists the columns out of view.
::testing::AssertionResult columnsInView(platform::FlexGrid* grid);

// Every text of the grid shows whole: it fits its column in the font the
// grid draws it in (smaller where it is a little wider than its column).
// Lists the cells cut.
::testing::AssertionResult cellsWhole(platform::FlexGrid* grid);

// No other control of the window lies over any of its shown grids, and
// their shown scroll bars are as thick as the style's at the layout's
// factor. Lists what covers what and the thin bars.
::testing::AssertionResult gridsUncovered(QWidget* window);

// The folder the tests' pictures go to, made when missing: SCREENSHOT_DIR
// when set, else screenshots/ in the folder the test program was built in.
QString screenshotsFolder();

// Saves the window's picture as <name>-on<monitor W>x<H>-<W>x<H>.png (the
// monitor it stands on, then its own size) in the folder the test program
// was built in (screenshots/), or in SCREENSHOT_DIR when set.
void saveLayoutShot(QWidget* window, const QString& name);

}  // namespace testsupport
