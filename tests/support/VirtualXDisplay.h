// A real X display for the tests that show the kitchen's screens where a
// desktop shows them: an X virtual framebuffer server (Xvfb) of the test's
// own, on a display number the server picks itself (-displayfd), so that
// tests running side by side (ctest -j) never share one. The windows on it
// as the X server has them (xwininfo, xprop), and the screen's picture: the
// root window read whole, as the monitor shows it. (Not xwd's: on a screen
// with several visuals xwd reads a window lying wholly inside another of
// the same visual and colour map from the window beneath, whose hidden part
// the server gives as black: a box over a window smaller than the screen
// came out as a black rectangle that the screen never showed.)
// The server ends with the object, or with the test program if that dies.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

class VirtualXDisplay {
public:
    // A window of the display's screen: its X id, the process that made it
    // (_NET_WM_PID) and its place on the screen.
    struct Window {
        QString id;
        qint64 pid = 0;
        QRect geometry;
    };

    explicit VirtualXDisplay(QSize screen = QSize(1024, 768));
    ~VirtualXDisplay();
    VirtualXDisplay(const VirtualXDisplay&) = delete;
    VirtualXDisplay& operator=(const VirtualXDisplay&) = delete;

    // Starts the server and waits (bounded) until it takes clients; says why
    // it could not.
    ::testing::AssertionResult start();
    // ":<number>", what DISPLAY names it by.
    QString name() const { return display; }
    QSize screenSize() const { return screen; }

    // The windows shown on the screen (mapped and viewable top-level
    // windows), top to bottom (xwininfo's order).
    QList<Window> shownWindows() const;
    // Waits until a window of the process covers the whole screen; says
    // what was shown when none did within the time.
    ::testing::AssertionResult waitForFullScreenWindow(qint64 pid, int timeoutMs) const;

    // A touch at the place on the screen (the pointer moved there and its
    // first button clicked), and a key pressed (by its X name, "Escape"), as
    // a person gives them (xdotool); says why it could not.
    ::testing::AssertionResult touch(QPoint place) const;
    ::testing::AssertionResult pressKey(const QString& key) const;

    // The screen's picture as the X server holds it, the pointer left out (a
    // null image when it could not be taken).
    QImage picture() const;
    // The same of any X display, by the name DISPLAY gives it: a program
    // the test started on this display takes its own picture.
    static QImage pictureOf(const QString& display);
    // Saves the picture as <name>.png in the test program's screenshots/
    // folder (or SCREENSHOT_DIR); its path.
    static QString savePicture(const QImage& picture, const QString& name);

private:
    QString runTool(const QString& tool, const QStringList& arguments, bool* ok = nullptr) const;
    ::testing::AssertionResult runXdotool(const QStringList& arguments) const;

    QSize screen;
    QProcess server;
    QString display;
};

}  // namespace testsupport
