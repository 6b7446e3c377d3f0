// The plainest window manager, for a test's X display that stands for a
// desktop with one: it takes the root window's redirect, as every window
// manager does, maps each window that asks to be mapped and places and
// stacks it as it asks; it minimises, decorates and raises nothing by
// itself. A program that defers to a window manager leaves every window
// where that puts it. It stops with the object.
#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

struct xcb_connection_t;

namespace testsupport {

class PlainWindowManager {
public:
    PlainWindowManager() = default;
    ~PlainWindowManager();
    PlainWindowManager(const PlainWindowManager&) = delete;
    PlainWindowManager& operator=(const PlainWindowManager&) = delete;

    // Takes the redirect of the display's root window (DISPLAY's name) and
    // answers its requests from then on; says why it could not.
    ::testing::AssertionResult start(const QString& display);

private:
    void answerRequests();

    xcb_connection_t* connection = nullptr;
    std::atomic<bool> stopping{false};
    std::thread answering;
};

}  // namespace testsupport
