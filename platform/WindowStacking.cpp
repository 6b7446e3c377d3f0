// The stacking of the program's windows where no window manager does it
// (see the header), through the X server's own requests on Qt's connection.
#include "WindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::WindowStacking {

namespace {

// Set on a window that keepBeneath was given.
constexpr const char* kKeptBeneath = "windowStackingKeptBeneath";
// Set on a service program's window (and its QWindow) that carries the
// service mark on the display.
constexpr const char* kServiceMarked = "windowStackingServiceMarked";
// The X property a service window, and a box opened over it, carries; a
// kitchen program lowers the windows that carry it.
constexpr char kServiceProperty[] = "_ZAN_SERVICE_WINDOW";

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

// The same for the program's display as a whole (its first screen, the
// one a kiosk has), where no window of the program may be left to ask.
xcb_window_t displayRootWithoutWindowManager()
{
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return 0;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    const xcb_window_t root = screens.rem > 0 ? screens.data->root : 0;
    return root && !windowManagerRuns(connection, root) ? root : 0;
}

xcb_atom_t serviceAtom(xcb_connection_t* connection)
{
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom == XCB_ATOM_NONE) {
        xcb_generic_error_t* error = nullptr;
        const auto reply = owned(xcb_intern_atom_reply(connection,
                                                       xcb_intern_atom(connection, 0, sizeof kServiceProperty - 1,
                                                                       kServiceProperty),
                                                       &error),
                                 error);
        if (reply)
            atom = reply->atom;
    }
    return atom;
}

// The root's children that are shown, from the top of the stacking order
// down, each with whether it carries the service mark: one listing of the
// root, then every child's state and mark asked at once.
struct ShownWindow {
    xcb_window_t id;
    bool service;
};

QList<ShownWindow> shownFromTheTop(xcb_connection_t* connection, xcb_window_t root)
{
    xcb_generic_error_t* error = nullptr;
    const auto tree = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), &error), error);
    if (!tree)
        return {};
    const xcb_atom_t mark = serviceAtom(connection);
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<xcb_get_window_attributes_cookie_t> states;
    QList<xcb_get_property_cookie_t> marks;
    for (int i = 0; i < count; ++i) {
        states.append(xcb_get_window_attributes(connection, children[i]));
        marks.append(xcb_get_property(connection, 0, children[i], mark, XCB_ATOM_CARDINAL, 0, 1));
    }
    QList<ShownWindow> shown;
    for (int i = count - 1; i >= 0; --i) {
        const auto state = owned(xcb_get_window_attributes_reply(connection, states[i], &error), error);
        const auto marked = owned(xcb_get_property_reply(connection, marks[i], &error), error);
        if (state && state->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.append({children[i], mark != XCB_ATOM_NONE && marked && marked->value_len > 0});
    }
    return shown;
}

void lowerToTheBottom(xcb_connection_t* connection, xcb_window_t window)
{
    const uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
}

// The windows that pass `which` go beneath every other window, keeping their
// own order (lowered from the top one down, each ends beneath the one
// before).
template <class Which>
void lowerBeneathTheRest(xcb_window_t root, const Which& which)
{
    xcb_connection_t* connection = xConnection();
    for (const ShownWindow& window : shownFromTheTop(connection, root))
        if (window.service && which(window.id))
            lowerToTheBottom(connection, window.id);
    xcb_flush(connection);
}

// Every service window of the display, whichever program shows it.
void lowerServiceWindows(xcb_window_t root)
{
    lowerBeneathTheRest(root, [](xcb_window_t) { return true; });
}

// The service mark on the window, before the X server maps it.
void markAsService(QWidget* widget)
{
    xcb_connection_t* connection = xConnection();
    const xcb_atom_t mark = serviceAtom(connection);
    if (mark == XCB_ATOM_NONE)
        return;
    const uint32_t one = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(widget->windowHandle()->winId()), mark,
                        XCB_ATOM_CARDINAL, 32, 1, &one);
    widget->setProperty(kServiceMarked, true);
    widget->windowHandle()->setProperty(kServiceMarked, true);
}

// The program's own windows that carry the service mark.
QHash<xcb_window_t, QWindow*> ownServiceWindows()
{
    QHash<xcb_window_t, QWindow*> own;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->property(kServiceMarked).toBool() && widget->windowHandle() &&
            widget->windowHandle()->handle())
            own.insert(xcb_window_t(widget->windowHandle()->winId()), widget->windowHandle());
    return own;
}

// Whether one of the program's service windows lies over a window that is
// no service window: a person brought it forward, or the screen over it
// went away.
bool ownServiceWindowForward(xcb_window_t root)
{
    const QHash<xcb_window_t, QWindow*> own = ownServiceWindows();
    bool ownAbove = false;
    for (const ShownWindow& window : shownFromTheTop(xConnection(), root)) {
        if (own.contains(window.id))
            ownAbove = true;
        else if (ownAbove && !window.service)
            return true;
    }
    return false;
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

// A kitchen screen (order, control, dish-out), as against a box: it fills
// its monitor.
bool isScreen(const QWidget* widget)
{
    return widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Watches the whole application: a window that shows goes to the top, or to
// the bottom when it is kept beneath (its Show event comes before the X
// server maps it); in a kitchen program (touchesBringForward), a press on a
// window brings the program forward and a screen's press, show and hide
// send the service windows beneath; in a service program, its windows that
// lie forward untouched for a minute go back beneath.
class Stacker : public QObject {
public:
    bool touchesBringForward = false;
    bool servesInTheBackground = false;

    static Stacker& installed()
    {
        static QPointer<Stacker> stacker;
        if (!stacker) {
            stacker = new Stacker(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(stacker);
        }
        return *stacker;
    }

    void watchKitchenEnd()
    {
        // A kitchen program that ends leaves no service window over the
        // screens of the others.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [] {
            if (const xcb_window_t root = displayRootWithoutWindowManager())
                lowerServiceWindows(root);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWidgetType())
                shown(static_cast<QWidget*>(watched));
            break;
        case QEvent::Hide:
            if (touchesBringForward && watched->isWidgetType())
                hidden(static_cast<QWidget*>(watched));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::KeyPress:
            if (watched->isWindowType())
                touched(static_cast<QWindow*>(watched), event->type() != QEvent::KeyPress);
            break;
        case QEvent::Expose:
        case QEvent::Paint:
            // The X server shows more of a service window: it may lie
            // forward now (a person raised it, a screen over it went away).
            if (watched->isWindowType() && watched->property(kServiceMarked).toBool())
                QTimer::singleShot(0, this, &Stacker::lookWhetherForward);
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit Stacker(QObject* parent) : QObject(parent)
    {
        unused_.setSingleShot(true);
        unused_.setInterval(kServiceWindowUnusedMs);
        connect(&unused_, &QTimer::timeout, this, &Stacker::sendBackIfForward);
    }

    void shown(QWidget* widget)
    {
        const xcb_window_t root = widget->isWindow() ? rootWithoutWindowManager(widget->windowHandle()) : 0;
        if (!root)
            return;
        // In a service program, the service window and the boxes a person
        // opens over it; a notice meant to be seen over the screens (on top
        // by its own flag) is no part of the service window.
        if (servesInTheBackground && !(widget->windowFlags() & Qt::WindowStaysOnTopHint))
            markAsService(widget);
        if (widget->property(kKeptBeneath).toBool()) {
            widget->windowHandle()->lower();
            return;
        }
        widget->windowHandle()->raise();
        if (touchesBringForward && isScreen(widget))
            lowerServiceWindows(root);
    }

    void hidden(QWidget* widget)
    {
        if (!widget->isWindow() || !isScreen(widget))
            return;
        if (const xcb_window_t root = rootWithoutWindowManager(widget->windowHandle()))
            lowerServiceWindows(root);
    }

    void touched(QWindow* window, bool press)
    {
        if (window->property(kServiceMarked).toBool() && unused_.isActive())
            unused_.start();  // the person is using it: a minute from now
        if (!touchesBringForward || !press)
            return;
        if (const xcb_window_t root = rootWithoutWindowManager(window)) {
            lowerServiceWindows(root);
            bringProgramForward(root);
        }
    }

    void lookWhetherForward()
    {
        if (unused_.isActive())
            return;
        const xcb_window_t root = displayRootWithoutWindowManager();
        if (root && ownServiceWindowForward(root))
            unused_.start();
    }

    void sendBackIfForward()
    {
        const xcb_window_t root = displayRootWithoutWindowManager();
        if (!root || !ownServiceWindowForward(root))
            return;
        const QHash<xcb_window_t, QWindow*> own = ownServiceWindows();
        lowerBeneathTheRest(root, [&](xcb_window_t window) { return own.contains(window); });
    }

    QTimer unused_;
};

}  // namespace

void keepBeneath(QWidget* window)
{
    Stacker::installed().servesInTheBackground = true;
    window->setProperty(kKeptBeneath, true);
}

void bringForwardWhenTouched()
{
    Stacker& stacker = Stacker::installed();
    if (!stacker.touchesBringForward)
        stacker.watchKitchenEnd();
    stacker.touchesBringForward = true;
}

}  // namespace platform::WindowStacking
