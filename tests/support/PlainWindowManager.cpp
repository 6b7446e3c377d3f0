/*
 * Claims the substructure redirect of an X display's root window and grants the map and configure
 * requests that then arrive. start() connects and claims on the caller's thread and launches the
 * answering thread last; from there that thread alone uses the connection until the destructor has
 * joined it. An object is started once, as assigning over a running std::thread ends the program.
 */
#include "PlainWindowManager.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <iterator>
#include <utility>

namespace testsupport {

PlainWindowManager::~PlainWindowManager()
{
    // The thread sees the flag within about 100 ms, when its poll times out, and must be gone
    // before the connection is freed. xcb_connect returns an object even when it fails, so a
    // failed start() is cleaned up here too.
    stopping = true;
    if (answering.joinable())
        answering.join();
    if (connection)
        xcb_disconnect(connection);
}

::testing::AssertionResult PlainWindowManager::start(const QString& display)
{
    int screenNumber = 0;
    connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(connection))
        return ::testing::AssertionFailure() << "no connection to " << display.toStdString();
    auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display name may choose a screen: ":1.1" gives 1, one step past the first.
    for (int i = 0; i < screenNumber && screen.rem; ++i)
        xcb_screen_next(&screen);
    const quint32 events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server gives the redirect to one client at a time.
    xcb_generic_error_t* refused = xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, screen.data->root, XCB_CW_EVENT_MASK, &events));
    if (refused) {
        std::free(refused);
        return ::testing::AssertionFailure() << "another window manager runs on " << display.toStdString();
    }
    answering = std::thread([this] { answerRequests(); });
    return ::testing::AssertionSuccess();
}

void PlainWindowManager::answerRequests()
{
    pollfd server{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!stopping && !xcb_connection_has_error(connection)) {
        ::poll(&server, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events sent by another client: 0x94 becomes 0x14, a map request.
            switch (event->response_type & ~0x80) {
            case XCB_MAP_REQUEST:
                xcb_map_window(connection, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST: {
                // The values the window asked for, in the order of their mask bits.
                const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
                // The server reads the values packed, without gaps, in this order. A request for
                // width and height alone has mask 4 + 8 = 12 and puts the width in values[0] and
                // the height in values[1].
                const std::pair<quint16, quint32> asked[] = {
                    {XCB_CONFIG_WINDOW_X, quint32(request->x)},
                    {XCB_CONFIG_WINDOW_Y, quint32(request->y)},
                    {XCB_CONFIG_WINDOW_WIDTH, request->width},
                    {XCB_CONFIG_WINDOW_HEIGHT, request->height},
                    {XCB_CONFIG_WINDOW_BORDER_WIDTH, request->border_width},
                    {XCB_CONFIG_WINDOW_SIBLING, request->sibling},
                    {XCB_CONFIG_WINDOW_STACK_MODE, request->stack_mode},
                };
                quint32 values[std::size(asked)];
                int count = 0;
                for (const auto& [bit, value] : asked)
                    if (request->value_mask & bit)
                        values[count++] = value;
                xcb_configure_window(connection, request->window, request->value_mask, values);
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        // Answers are buffered by xcb; unsent, they would leave the windows waiting.
        xcb_flush(connection);
    }
}

}  // namespace testsupport
