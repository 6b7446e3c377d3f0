#include "VirtualXDisplay.h"

#include "Commands.h"
#include "ScreenLayout.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <QtAlgorithms>
#include <QtEndian>

namespace testsupport {

namespace {

// How long a tool of the X server's (xwininfo, xprop, xwd) may take on a
// busy machine.
constexpr int toolTimeoutMs = 30000;

// The picture xwd writes: a header of big-endian 32-bit fields, the colour
// map (12 bytes an entry), then the pixels as the server holds a 24-bit
// screen: 24 or 32 bits a pixel in the byte order the header names, each
// channel under its mask; a DirectColor visual's channels are looked up in
// the colour map.
QImage imageOfXwd(const QByteArray& bytes)
{
    auto field = [&](int index) { return qFromBigEndian<quint32>(bytes.constData() + 4 * index); };
    if (bytes.size() < 100)
        return {};
    const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5);
    const quint32 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13);
    const quint32 redMask = field(14), greenMask = field(15), blueMask = field(16), colours = field(19);
    const qint64 start = qint64(headerSize) + qint64(colours) * 12;
    const int step = int(bitsPerPixel / 8);
    if (format != 2 || (step != 3 && step != 4) || width == 0 || height == 0 || bytesPerLine < width * step ||
        bytes.size() < start + qint64(bytesPerLine) * height)
        return {};
    constexpr quint32 directColor = 5;
    auto channel = [&](quint32 pixel, quint32 mask, int offsetInEntry) {
        const int value = mask ? int((pixel & mask) >> qCountTrailingZeroBits(mask)) : 0;
        if (visualClass != directColor || quint32(value) >= colours)
            return value;
        return int(qFromBigEndian<quint16>(bytes.constData() + headerSize + 12 * value + offsetInEntry) >> 8);
    };
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const uchar*>(bytes.constData() + start + qint64(y) * bytesPerLine);
        for (quint32 x = 0; x < width; ++x) {
            quint32 pixel = 0;
            for (int b = 0; b < step; ++b)
                pixel |= quint32(line[x * step + (byteOrder == 0 ? b : step - 1 - b)]) << (8 * b);
            image.setPixel(int(x), int(y),
                           qRgb(channel(pixel, redMask, 4), channel(pixel, greenMask, 6), channel(pixel, blueMask, 8)));
        }
    }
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
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server.waitForStarted(10000))
        return ::testing::AssertionFailure() << "Xvfb did not start: " << server.errorString().toStdString();
    QByteArray said;
    const QDeadlineTimer deadline(60000);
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
        window.geometry = QRect(found.captured(4).toInt(), found.captured(5).toInt(), found.captured(2).toInt(),
                                found.captured(3).toInt());
        // Qt keeps windows of its own that are never mapped: only the shown count.
        if (!runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id}).contains(QStringLiteral("IsViewable")))
            continue;
        const QRegularExpressionMatch owner =
            process.match(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_PID")}));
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
    QProcess process;
    endWithParent(process);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xwd"), {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!process.waitForFinished(toolTimeoutMs) || process.exitCode() != 0) {
        process.kill();
        return {};
    }
    return imageOfXwd(process.readAllStandardOutput());
}

QString VirtualXDisplay::savePicture(const QImage& picture, const QString& name)
{
    const QString path = QDir(screenshotsFolder()).filePath(name + QStringLiteral(".png"));
    picture.save(path);
    return path;
}

}  // namespace testsupport
