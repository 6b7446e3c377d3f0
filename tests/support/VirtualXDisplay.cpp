/*
 * Runs a private Xvfb server and lets a test look at it and act on it from outside. start()
 * launches the server and turns the number it prints into the display name that every tool run and
 * picture() use, so it has to succeed before they are called. Windows are found by parsing what
 * xwininfo and xprop print, and input goes through xdotool, each in a short-lived child process.
 * Pictures take another way: an xcb connection opened for each one reads the root window's pixels,
 * which imageOfRoot turns into a QImage.
 */
#include "VirtualXDisplay.h"

#include "Commands.h"
#include "ScreenLayout.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <QtAlgorithms>

#include <xcb/xcb.h>

#include <cstdlib>

namespace testsupport {

namespace {

// How long a tool of the X server's (xwininfo, xprop) may take on a
// busy machine.
constexpr int toolTimeoutMs = 30000;

// The root window's pixels as GetImage gives them (Z format), each pixel's
// channels under the root visual's masks, in the bits a pixel and byte
// order the server names for the root's depth.
QImage imageOfRoot(xcb_connection_t* connection, const xcb_screen_t* screen)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Depth and storage size differ: a screen of depth 24 commonly keeps each pixel in 32 bits,
    // which makes step 4 below, not 3.
    int bitsPerPixel = 0;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == screen->root_depth)
            bitsPerPixel = format.data->bits_per_pixel;
    const xcb_visualtype_t* visual = nullptr;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem && !visual; xcb_depth_next(&depth))
        for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
            if (type.data->visual_id == screen->root_visual)
                visual = type.data;
    const int step = bitsPerPixel / 8;
    // Only pixels of three or four whole bytes are unpacked; a 16-bit screen (step 2) gives a null
    // image.
    if (!visual || (step != 3 && step != 4))
        return {};
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, quint16(width), quint16(height), ~0u),
        nullptr);
    if (!reply)
        return {};
    const uchar* pixels = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    // The line length is taken from the data, since the server may pad each line: 1023 pixels of 3
    // bytes are 3069 bytes, but 3072 when lines are padded to 32 bits.
    const int bytesPerLine = height > 0 ? length / height : 0;
    auto channel = [](quint32 pixel, quint32 mask) {
        // With mask 0x00ff00 the pixel 0x123456 gives 0x3400, shifted by 8 to 0x34. An empty mask
        // is answered first, because it has 32 trailing zeros and shifting a 32-bit value that far
        // is undefined.
        return mask ? int((pixel & mask) >> qCountTrailingZeroBits(mask)) : 0;
    };
    QImage image;
    // Lines too short for the width leave the image null, so the loops never read past a line's
    // end.
    if (bytesPerLine >= width * step) {
        image = QImage(width, height, QImage::Format_RGB32);
        const bool mostFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
        for (int y = 0; y < height; ++y) {
            const uchar* line = pixels + qint64(y) * bytesPerLine;
            for (int x = 0; x < width; ++x) {
                quint32 pixel = 0;
                // Byte b of the value, counted from the lowest, is at offset b when the least
                // significant byte comes first; otherwise at step - 1 - b, so with step 4 the
                // lowest byte is read from offset 3.
                for (int b = 0; b < step; ++b)
                    pixel |= quint32(line[x * step + (mostFirst ? step - 1 - b : b)]) << (8 * b);
                image.setPixel(x, y, qRgb(channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                                          channel(pixel, visual->blue_mask)));
            }
        }
    }
    // xcb hands the reply over to the caller, and pixels points into it, so it is freed only once
    // the image is filled.
    free(reply);
    return image;
}

QString describe(const QList<VirtualXDisplay::Window>& windows)
{
    QStringList said;
    for (const VirtualXDisplay::Window& window : windows)
        said << QStringLiteral("%1 of process %2 at %3,%4 %5x%6")
                    .arg(window.id)
                    .arg(window.pid)
                    .arg(window.geometry.x())
                    .arg(window.geometry.y())
                    .arg(window.geometry.width())
                    .arg(window.geometry.height());
    return said.isEmpty() ? QStringLiteral("no window") : said.join(QStringLiteral("; "));
}

}  // namespace

VirtualXDisplay::VirtualXDisplay(QSize screen) : screen(screen) {}

VirtualXDisplay::~VirtualXDisplay()
{
    endServer(server);
}

::testing::AssertionResult VirtualXDisplay::start()
{
    // The server writes the number of the display it took to the descriptor
    // -displayfd names (its standard output) once it takes clients.
    endWithParent(server);
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    // With -noreset the server keeps its state when its last client leaves; the tools here connect
    // and leave again and again.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server.waitForStarted(10000))
        return ::testing::AssertionFailure() << "Xvfb did not start: " << server.errorString().toStdString();
    QByteArray said;
    const QDeadlineTimer deadline(60000);
    // The newline marks the number as complete: without it, a first read of "1" from "12" would
    // name the wrong display. The loop also ends when the server exits, so a failed start needn't
    // use up the minute.
    while (!said.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        said += server.readAllStandardOutput();
    }
    bool number = false;
    const int taken = said.trimmed().toInt(&number);
    if (!said.contains('\n') || !number)
        return ::testing::AssertionFailure() << "Xvfb named no display within a minute: \"" << said.toStdString() << '"';
    display = u':' + QString::number(taken);
    return ::testing::AssertionSuccess();
}

// Returns whatever the tool printed even when it failed; only ok tells the difference.
// shownWindows() passes no ok and relies on failed output not matching its patterns.
QString VirtualXDisplay::runTool(const QString& tool, const QStringList& arguments, bool* ok) const
{
    QProcess process;
    endWithParent(process);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, QStringList{QStringLiteral("-display"), display} + arguments);
    const bool done = process.waitForFinished(toolTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (!done)
        process.kill();
    if (ok)
        *ok = done;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

::testing::AssertionResult VirtualXDisplay::runXdotool(const QStringList& arguments) const
{
    // xdotool takes the display from DISPLAY alone.
    QProcess process;
    endWithParent(process);
    // The rest of the environment is kept, PATH included, and DISPLAY changes only for the child,
    // so the test program's own stays as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    const bool done = process.waitForFinished(toolTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (done)
        return ::testing::AssertionSuccess();
    process.kill();
    return ::testing::AssertionFailure() << "xdotool " << arguments.join(u' ').toStdString() << " failed: "
                                         << process.errorString().toStdString() << " "
                                         << QString::fromLocal8Bit(process.readAll()).toStdString();
}

::testing::AssertionResult VirtualXDisplay::touch(QPoint place) const
{
    // One xdotool run does both in order, so the click lands where the pointer has just been put.
    return runXdotool({QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

::testing::AssertionResult VirtualXDisplay::pressKey(const QString& key) const
{
    return runXdotool({QStringLiteral("key"), key});
}

QList<VirtualXDisplay::Window> VirtualXDisplay::shownWindows() const
{
    // The root window's children, top to bottom as xwininfo lists them,
    // each with its place.
    static const QRegularExpression child(
        QStringLiteral("^\\s*(0x[0-9a-fA-F]+) .*\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)\\s*$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression process(QStringLiteral("_NET_WM_PID\\(CARDINAL\\) = (\\d+)"));
    QList<Window> windows;
    const QString children = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    for (auto match = child.globalMatch(children); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        Window window;
        window.id = found.captured(1);
        // Captures 2 and 3 are the size, 4 and 5 the last pair of offsets: "1024x768+0+0  +10+20"
        // gives x 10, y 20, width 1024, height 768. The first pair is matched but not used.
        window.geometry = QRect(found.captured(4).toInt(), found.captured(5).toInt(), found.captured(2).toInt(),
                                found.captured(3).toInt());
        // Qt keeps windows of its own that are never mapped: only the shown count.
        if (!runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id}).contains(QStringLiteral("IsViewable")))
            continue;
        const QRegularExpressionMatch owner =
            process.match(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_PID")}));
        // A window without the property gets 0, and is still listed.
        window.pid = owner.hasMatch() ? owner.captured(1).toLongLong() : 0;
        windows << window;
    }
    return windows;
}

::testing::AssertionResult VirtualXDisplay::waitForFullScreenWindow(qint64 pid, int timeoutMs) const
{
    const QRect whole(QPoint(0, 0), screen);
    const QDeadlineTimer deadline(timeoutMs);
    QList<Window> windows;
    // Looks at least once, even with a time-out of 0. The deadline is checked only between looks,
    // so a slow look can overrun it.
    do {
        windows = shownWindows();
        for (const Window& window : windows)
            if (window.pid == pid && window.geometry == whole)
                return ::testing::AssertionSuccess();
        QThread::msleep(200);  // each look runs the X tools once per window
    } while (!deadline.hasExpired());
    return ::testing::AssertionFailure() << "no window of process " << pid << " covers the screen "
                                         << screen.width() << "x" << screen.height() << " of " << display.toStdString()
                                         << "; shown: " << describe(windows).toStdString();
}

QImage VirtualXDisplay::picture() const
{
    return pictureOf(display);
}

QImage VirtualXDisplay::pictureOf(const QString& display)
{
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // xcb_disconnect runs on both paths.
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    QImage image;
    if (!xcb_connection_has_error(connection)) {
        auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // A name such as ":5.1" asks for screen 1; a number beyond the server's screens runs the
        // iterator out and leaves the image null.
        for (int i = 0; i < screenNumber && screen.rem; ++i)
            xcb_screen_next(&screen);
        if (screen.rem)
            image = imageOfRoot(connection, screen.data);
    }
    xcb_disconnect(connection);
    return image;
}

QString VirtualXDisplay::savePicture(const QImage& picture, const QString& name)
{
    const QString path = QDir(screenshotsFolder()).filePath(name + QStringLiteral(".png"));
    picture.save(path);
    return path;
}

}  // namespace testsupport
