// A Wayland display for the tests that start the kitchen's screens from a
// desktop whose terminal names Wayland alone (WAYLAND_DISPLAY, no DISPLAY):
// a Weston compositor of the test's own on its headless back end, with its
// socket in a private runtime folder of its own, so that tests running side
// by side never share one. It ends with the object, or with the test
// program if that dies.
#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testsupport {

class HeadlessWayland {
public:
    explicit HeadlessWayland(QSize screen = QSize(1024, 768));
    ~HeadlessWayland();
    HeadlessWayland(const HeadlessWayland&) = delete;
    HeadlessWayland& operator=(const HeadlessWayland&) = delete;

    // Starts the compositor and waits (bounded) until its socket takes
    // clients; says why it could not.
    ::testing::AssertionResult start();
    // What WAYLAND_DISPLAY names it by, in the runtime folder
    // XDG_RUNTIME_DIR must name.
    QString socketName() const { return QStringLiteral("wayland-0"); }
    QString runtimeFolder() const { return runtime.path(); }

private:
    QSize screen;
    QTemporaryDir runtime;
    QProcess compositor;
};

}  // namespace testsupport
