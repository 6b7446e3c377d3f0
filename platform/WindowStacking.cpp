// The stacking of the program's windows where no window manager does it
// (see the header), through the X server's own requests on Qt's connection.
#include "WindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::WindowStacking {

namespace {

// Set on a window that keepBeneath was given.
constexpr const char* kKeptBeneath = "windowStackingKeptBeneath";

template <class Reply>
using ReplyOf = std::unique_ptr<Reply, decltype(&std::free)>;

// The reply, owned; an error (a window gone meanwhile) is dropped here, not
// left for Qt to report.
template <class Reply>
ReplyOf<Reply> owned(Reply* reply, xcb_generic_error_t* error)
{
    std::free(error);
    return ReplyOf<Reply>(reply, &std::free);
}

// Qt's connection to the X server; none on Wayland and offscreen.
xcb_connection_t* xConnection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root window of the screen the window is on; 0 when the server does
// not know the window.
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error), error);
    return tree ? tree->root : 0;
}

// A window manager is the client that redirects the mapping and placing of
// the root window's children (SubstructureRedirect; the X server lets one
// client at a time select it): the server's union of every client's event
// masks on the root holds it while one runs, whatever the window manager
// says of itself.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    xcb_generic_error_t* error = nullptr;
    const auto attributes = owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), &error), error);
    return !attributes || (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

// The root window of the window's screen when that is an X display without
// a window manager; else 0, and nothing is to be done.
xcb_window_t rootWithoutWindowManager(const QWindow* window)
{
    xcb_connection_t* connection = xConnection();
    if (!connection || !window || !window->handle())
        return 0;
    const xcb_window_t root = rootOf(connection, xcb_window_t(window->winId()));
    return root && !windowManagerRuns(connection, root) ? root : 0;
}

// The program's shown windows come forward, each over the one beneath it
// as they stand now (the root's children are listed bottom to top).
void bringProgramForward(xcb_window_t root)
{
    QHash<xcb_window_t, QWindow*> own;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowHandle() && widget->windowHandle()->handle() &&
            !widget->property(kKeptBeneath).toBool())
            own.insert(xcb_window_t(widget->windowHandle()->winId()), widget->windowHandle());
    xcb_connection_t* connection = xConnection();
    xcb_generic_error_t* error = nullptr;
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), &error), error);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (QWindow* window = own.value(children[i]))
            window->raise();
}

// Watches the whole application: a window that shows goes to the top, or to
// the bottom when it is kept beneath (its Show event comes before the X
// server maps it); with touchesBringForward, a press on a window brings the
// program forward.
class Stacker : public QObject {
public:
    bool touchesBringForward = false;

    static Stacker& installed()
    {
        static QPointer<Stacker> stacker;
        if (!stacker) {
            stacker = new Stacker(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(stacker);
        }
        return *stacker;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWidgetType())
                shown(static_cast<QWidget*>(watched));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (touchesBringForward && watched->isWindowType())
                touched(static_cast<QWindow*>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    static void shown(QWidget* widget)
    {
        if (!widget->isWindow() || !rootWithoutWindowManager(widget->windowHandle()))
            return;
        if (widget->property(kKeptBeneath).toBool())
            widget->windowHandle()->lower();
        else
            widget->windowHandle()->raise();
    }

    static void touched(QWindow* window)
    {
        if (const xcb_window_t root = rootWithoutWindowManager(window))
            bringProgramForward(root);
    }
};

}  // namespace

void keepBeneath(QWidget* window)
{
    Stacker::installed();
    window->setProperty(kKeptBeneath, true);
}

void bringForwardWhenTouched()
{
    Stacker::installed().touchesBringForward = true;
}

}  // namespace platform::WindowStacking
