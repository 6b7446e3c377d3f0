// The demo where the kitchen runs it: on a desktop's display, from its
// terminal, where DISPLAY (or WAYLAND_DISPLAY) names the display and no Qt
// platform is chosen. On a real X display (an X server of the test's own)
// ./run.sh prints what the README says it prints on a desktop and starts ZAN
// there, whose order screen covers the screen and shows the sample order
// dropped into POS1 (in its shown texts and on the screen's picture); in the
// background too, also with Wayland named beside X; and the stations' first
// windows, the kitchen control screen's and the dish-out screen's, cover the
// screen and show their store's lines. Without a window manager (Xvfb has
// none), ZAN_PF's and Tolvix's windows lie beneath the kitchen's screens, a
// cook's touch where ZAN_PF's service buttons lie leaves the import
// running, and a touched screen comes forward; ZAN_PF's exit question reads
// on the screen over its window, brought forward as the README says, and
// 取消 or Esc leaves the service running; with a window manager the
// programs leave the stacking to it. On a Wayland compositor of the
// test's own, named alone, ZAN draws there and shows the sample. The
// screens' pictures are saved in the test program's screenshots/ folder.
#include "DesktopDemo.h"

#include <BusyMachine.h>
#include <HeadlessWayland.h>
#include <PlainWindowManager.h>
#include <TestSupport.h>
#include <VirtualXDisplay.h>

#include <Cp950.h>
#include <WindowStacking.h>

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

using demorun::readBytes;
using demorun::running;
using testsupport::BusyMachine;
using testsupport::HeadlessWayland;
using testsupport::VirtualXDisplay;
using testsupport::waitFor;

// The order grids' back colour (&H00C0FFFF), and a beverage row's
// (&H00FFFF80).
const QRgb orderGridColour = qRgb(0xFF, 0xFF, 0xC0);
const QRgb beverageRowColour = qRgb(0x80, 0xFF, 0xFF);

// What the README says a first ./run.sh prints on a desktop, with the demo
// folder and today's date in place; a line the README ends in "..." is
// given by its beginning.
QStringList readmeDesktopLines(const QString& demo)
{
    const QString readme = QString::fromUtf8(readBytes(QStringLiteral(SOURCE_ROOT "/README.md")));
    const qsizetype said = readme.indexOf(QStringLiteral("a first `./run.sh` on a desktop prints"));
    const qsizetype open = readme.indexOf(QStringLiteral("```\n"), said);
    const qsizetype close = readme.indexOf(QStringLiteral("```"), open + 4);
    if (said < 0 || open < 0 || close < 0)
        return {};
    QString block = readme.mid(open + 4, close - open - 4);
    block.replace(QStringLiteral("<demo>"), demo)
        .replace(QStringLiteral("<today>"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    return block.split(u'\n', Qt::SkipEmptyParts);
}

::testing::AssertionResult saysAsTheReadme(const QStringList& readme, const QString& terminal)
{
    QStringList own;
    for (const QString& line : terminal.split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("run.sh: ")))
            own << line;
    if (readme.isEmpty())
        return ::testing::AssertionFailure() << "no lines of run.sh in the README";
    for (qsizetype i = 0; i < readme.size(); ++i) {
        const bool given = readme[i].endsWith(QStringLiteral("..."));
        const bool same = i < own.size() && (given ? own[i].startsWith(readme[i].chopped(3)) : own[i] == readme[i]);
        if (!same)
            return ::testing::AssertionFailure() << "line " << i + 1 << " should be\n  " << readme[i].toStdString()
                                                 << "\nrun.sh said:\n" << terminal.toStdString();
    }
    return ::testing::AssertionSuccess();
}

// A picture of a screen with something drawn on it: the screen's size, and
// no colour covering nearly all of it, as an empty or black screen does.
::testing::AssertionResult somethingDrawn(const QImage& picture, QSize screen)
{
    if (picture.size() != screen)
        return ::testing::AssertionFailure() << "a picture of " << picture.width() << "x" << picture.height();
    QHash<QRgb, qint64> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++colours[picture.pixel(x, y)];
    qint64 most = 0;
    for (qint64 count : colours)
        most = std::max(most, count);
    const double share = double(most) / (qint64(screen.width()) * screen.height());
    if (colours.size() >= 16 && share < 0.9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << colours.size() << " colours, the most common covering " << share * 100
                                         << "% of the screen";
}

// The longest run of the colour along a line of the picture in the area.
int longestRun(const QImage& picture, QRgb colour, const QRect& area)
{
    int longest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(), run = 0; x <= area.right(); ++x) {
            run = picture.pixel(x, y) == colour ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

// The sample's beverage, 紅茶, drawn as a row across the first panel's grid
// (the top left of the eight, a quarter of the screen wide), and no such
// row in the other panels. (The time buttons share the colour; they are a
// third as wide as a row.)
::testing::AssertionResult theBeverageRowInTheFirstPanel(const QImage& picture)
{
    const int quarter = picture.width() / 4, half = picture.height() / 2;
    const int first = longestRun(picture, beverageRowColour, QRect(0, 0, quarter, half));
    const int others = longestRun(picture, beverageRowColour, QRect(quarter, 0, picture.width() - quarter, picture.height()));
    const int below = longestRun(picture, beverageRowColour, QRect(0, half, quarter, picture.height() - half));
    if (first >= quarter * 2 / 3 && std::max(others, below) < quarter / 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "beverage rows of " << first << " px in the first panel, "
                                         << std::max(others, below) << " px in the others";
}

// The share of the picture in the colour.
double shareOf(const QImage& picture, QRgb colour)
{
    qint64 count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == colour;
    return double(count) / (qint64(picture.width()) * picture.height());
}

// ZAN_PF's exit question (the confirm box, 6195 twips wide at 15 twips a
// pixel) as it reads in the screen's picture where its window stands: the
// message, four lines in dark blue on white, fills the message panel
// (elaMsg, 390x272 at 10,15 in the box), and the captions 確定 and 取消 stand
// in their buttons (125x41 at 54,313 and 234,313).
::testing::AssertionResult theExitQuestionReads(const QImage& picture, const QRect& box)
{
    if (picture.isNull() || !picture.rect().contains(box))
        return ::testing::AssertionFailure() << "no picture of the box's place";
    const auto count = [&](const QRect& area, const auto& wanted) {
        int found = 0, top = area.bottom(), bottom = area.top();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (wanted(QColor(picture.pixel(x, y)))) {
                    ++found;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::pair{found, bottom - top + 1};
    };
    const QRect message = QRect(10, 15, 390, 272).translated(box.topLeft());
    const auto [white, unused] = count(message, [](const QColor& c) { return c == Qt::white; });
    const auto [ink, lines] = count(message, [](const QColor& c) { return c.blue() >= 96 && c.red() < 80 && c.green() < 80; });
    if (white < message.width() * message.height() / 2 || ink < 400 || lines < 80)
        return ::testing::AssertionFailure() << "the message does not read: " << white << " white pixels, " << ink
                                             << " of its ink over " << lines << " rows";
    for (const QRect& button : {QRect(54, 313, 125, 41), QRect(234, 313, 125, 41)}) {
        const QRect place = button.translated(box.topLeft());
        const auto [caption, rows] = count(place, [](const QColor& c) { return std::max({c.red(), c.green(), c.blue()}) < 80; });
        const auto [face, alsoUnused] = count(place, [](const QColor& c) { return c.lightness() > 160; });
        if (caption < 40 || caption > place.width() * place.height() / 4 || face < place.width() * place.height() / 2)
            return ::testing::AssertionFailure() << "the button at " << button.x() << "," << button.y() << " does not read: "
                                                 << caption << " dark pixels, " << face << " of its face";
    }
    return ::testing::AssertionSuccess();
}

// ZAN_PF's window, 900x640 at the top left, and a place of the order
// screen (1024x768) beside it where a touch does nothing but bring the
// screen forward: the empty last panel.
const QSize serviceWindowSize(900, 640);
const QPoint orderScreenBesideTheServiceWindow(960, 700);
// A place of ZAN_PF's window where a touch changes nothing: its log list.
const QPoint serviceLogList(450, 400);
// A place of the dish-out screen beside Tolvix's window (860x600 at the top
// left) where a touch does nothing but bring the screen forward: below its
// grids and buttons.
const QPoint dishOutScreenBesideTheUpdateWindow(500, 745);

// The place from the top of the stacking order of the process's shown
// window of the size; -1 when none is shown.
qsizetype placeOf(const QList<VirtualXDisplay::Window>& windows, qint64 pid, QSize size)
{
    for (qsizetype i = 0; i < windows.size(); ++i)
        if (windows[i].pid == pid && windows[i].geometry.size() == size)
            return i;
    return -1;
}

class DemoOnADesktop : public DesktopDemo {
protected:
    // run.sh with DEMO_BACKGROUND=1 from a desktop's terminal, ZAN's order
    // screen covering the X screen and ZAN_PF's service started; ZAN's and
    // ZAN_PF's processes.
    void startInTheBackgroundFromADesktopTerminal(qint64& zan, qint64& service)
    {
        QProcessEnvironment environment = desktopEnvironment(display.name());
        environment.insert(QStringLiteral("DEMO_BACKGROUND"), QStringLiteral("1"));
        QString output;
        ASSERT_EQ(runScriptIn(environment, output), 0) << output.toStdString();
        ASSERT_TRUE(runs(".ZAN.lock")) << output.toStdString();
        ASSERT_TRUE(runs(".ZAN_PF.lock")) << output.toStdString();
        zan = programOf(".ZAN.lock");
        service = programOf(".ZAN_PF.lock");
        ASSERT_TRUE(display.waitForFullScreenWindow(zan, 60000));
        ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 60000))
            << "ZAN_PF's service did not start";
    }
    // The picture, saved under the name.
    static QImage saved(const QImage& picture, const QString& name)
    {
        std::cout << "the screen's picture: " << VirtualXDisplay::savePicture(picture, name).toStdString() << std::endl;
        return picture;
    }
    QImage pictureSavedAs(const QString& name) { return saved(display.picture(), name); }
    // Something is drawn on the screen within 20 s (a window shown full
    // screen paints a moment later on a busy PC); its picture saved so.
    ::testing::AssertionResult drawnOnTheScreen(const QString& name)
    {
        QImage picture;
        waitFor([&] { return bool(somethingDrawn(picture = display.picture(), display.screenSize())); }, 20000);
        return somethingDrawn(saved(picture, name), display.screenSize());
    }
    QString serviceLog() const
    {
        return platform::Cp950::decode(readBytes(demo() + QStringLiteral("/ZAN_PF.LOG")));
    }
    // Runs the README's command that brings the program's window forward on
    // a display without a window manager (its line in the README that
    // searches for the program's windows by its name), on the test's display.
    testsupport::CommandResult raiseAsTheReadmeSays(const QString& program) const
    {
        const QString readme = QString::fromUtf8(readBytes(QStringLiteral(SOURCE_ROOT "/README.md")));
        const QString named = QStringLiteral("--class '^%1$'").arg(program);
        for (QString line : readme.split(u'\n'))
            if (line.startsWith(QStringLiteral("DISPLAY=:0 xdotool search")) && line.contains(named))
                return testsupport::runCommand(
                    QStringLiteral("bash"), {QStringLiteral("-c"), line.replace(QStringLiteral("DISPLAY=:0"),
                                                                                  QStringLiteral("DISPLAY=") + display.name())});
        return {false, QStringLiteral("the README names no xdotool command for ") + program};
    }
    // Waits until the window of the process `upper` of its size lies above
    // the window of `lower` of its size in the stacking order, both shown;
    // says where they were when they did not within the time.
    ::testing::AssertionResult stackedAbove(qint64 upper, QSize upperSize, qint64 lower, QSize lowerSize,
                                            int timeoutMs = 30000) const
    {
        QList<VirtualXDisplay::Window> windows;
        qsizetype upperAt = -1, lowerAt = -1;
        const bool above = waitFor(
            [&] {
                windows = display.shownWindows();
                upperAt = placeOf(windows, upper, upperSize);
                lowerAt = placeOf(windows, lower, lowerSize);
                return upperAt >= 0 && lowerAt > upperAt;
            },
            timeoutMs);
        if (above)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window of process " << upper << " is at " << upperAt
                                             << " and that of process " << lower << " at " << lowerAt
                                             << " from the top of " << windows.size() << " shown windows";
    }
    // ZAN_PF's window lies beneath the screen's full-screen window, both shown.
    ::testing::AssertionResult theServiceWindowLiesBeneath(qint64 screen, qint64 service, int timeoutMs = 30000) const
    {
        return stackedAbove(screen, display.screenSize(), service, serviceWindowSize, timeoutMs);
    }
};

// The README's first step from a desktop's terminal, on a display without
// a window manager (a kiosk): run.sh prints the README's lines, ZAN's order
// screen covers the X screen and shows the sample print file's order, in
// its shown texts and on the screen's picture, with ZAN_PF's window (which
// a window manager minimises) beneath it in the stacking order; when ZAN
// ends (its button 結束) run.sh says that ZAN_PF runs on, and ZAN_PF's
// window is the one shown, as the README says a person reaches it.
TEST_F(DemoOnADesktop, RunShFromADesktopTerminalShowsTheSampleOnTheOrderScreen)
{
    qint64 zan = 0, service = 0;
    ASSERT_NO_FATAL_FAILURE(startFromADesktopTerminal(zan, service));
    EXPECT_TRUE(saysAsTheReadme(readmeDesktopLines(demo()), terminal()));
    EXPECT_FALSE(terminal().contains(QStringLiteral("no display"))) << terminal().toStdString();
    EXPECT_TRUE(zanLog().contains(QStringLiteral("啟動ZAN_PF OK: %1").arg(service))) << zanLog().toStdString();

    ASSERT_NO_FATAL_FAILURE(showTheSample());
    EXPECT_TRUE(shown().contains(QStringLiteral("cmdOrderPID0\t外帶1號"))) << shown().toStdString();
    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service));
    QImage picture;
    EXPECT_TRUE(waitFor([&] { return theBeverageRowInTheFirstPanel(picture = display.picture()); }, 20000))
        << theBeverageRowInTheFirstPanel(picture).message();
    saved(picture, QStringLiteral("run-sh-order-screen-on-x"));
    EXPECT_TRUE(somethingDrawn(picture, display.screenSize()));
    EXPECT_GE(shareOf(picture, orderGridColour), 0.01) << "the order's rows and the panels' buttons are not drawn";

    ::kill(pid_t(zan), SIGTERM);  // as its button 結束
    ASSERT_TRUE(foreground.waitForFinished(30000)) << terminal().toStdString();
    EXPECT_TRUE(terminal().contains(QStringLiteral("\nrun.sh: ZAN ended; ZAN_PF keeps running as process %1: stop it with ")
                                        .arg(service)))
        << terminal().toStdString();
    EXPECT_TRUE(running(service));
    EXPECT_TRUE(waitFor(
        [&] {
            const QList<VirtualXDisplay::Window> windows = display.shownWindows();
            return !windows.isEmpty() && windows.first().pid == service && windows.first().geometry.size() == serviceWindowSize;
        },
        20000))
        << "ZAN_PF's window is not the one shown once ZAN has ended";
    pictureSavedAs(QStringLiteral("run-sh-service-window-after-zan-on-x"));
}

// A cook's touch at the first order's first line of the order screen, on a
// kitchen PC without a window manager: ZAN_PF's service buttons (啟動服務,
// 暫停服務) lie there in its window, beneath the order screen; the touch
// reaches the order screen, the service runs on, and the next print file
// becomes an order on the screen.
TEST_F(DemoOnADesktop, ATouchOnTheFirstOrderLeavesTheImportRunning)
{
    qint64 zan = 0, service = 0;
    ASSERT_NO_FATAL_FAILURE(startFromADesktopTerminal(zan, service));
    ASSERT_NO_FATAL_FAILURE(showTheSample());
    ASSERT_TRUE(theServiceWindowLiesBeneath(zan, service));

    // The first line (紅茶) of the first order, where ZAN_PF's 暫停服務 lies.
    ASSERT_TRUE(display.touch(QPoint(60, 118)));
    ASSERT_TRUE(dropSamples({QStringLiteral("T00012")})) << "the touch stopped the import";
    static const QRegularExpression order(QStringLiteral("^fgOrder\\d\\(\\d+,\\d+\\)\t套餐A"),
                                          QRegularExpression::MultilineOption);
    EXPECT_TRUE(waitFor([&] { return order.match(shown()).hasMatch(); }, 30000))
        << "the print file did not become an order on the screen:\n" << shown().toStdString();
    EXPECT_TRUE(running(service));
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("*** Server ShutDown ***"))) << serviceLog().toStdString();
    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service));
}

// ZAN_PF's exit question on a desktop without a window manager, where
// ZAN_PF's window (900x640 at the top left) lies beneath the order screen
// until a person brings it forward with the README's command: a touch on
// Z結束 opens the box over the window, and the screen shows its message and
// its two buttons, the first time and again (the box shown again comes to
// the top too); a touch on 取消, and Esc, close it, and ZAN_PF runs on and
// imports the next print file. A touch on the part of the order screen that
// shows brings the order screen forward again.
TEST_F(DemoOnADesktop, ZanPfsExitQuestionReadsOnTheScreenAndCancelLeavesItRunning)
{
    qint64 zan = 0, service = 0;
    ASSERT_NO_FATAL_FAILURE(startInTheBackgroundFromADesktopTerminal(zan, service));
    const auto logged = [&](const QString& line) { return serviceLog().contains(line); };
    ASSERT_TRUE(theServiceWindowLiesBeneath(zan, service));
    const testsupport::CommandResult raised = raiseAsTheReadmeSays(QStringLiteral("ZAN_PF"));
    ASSERT_TRUE(raised.ok) << raised.output.toStdString();

    // The top window of the screen, once it is ZAN_PF's of the size.
    const auto topWindowOf = [&](QSize size) {
        QRect found;
        waitFor(
            [&] {
                const QList<VirtualXDisplay::Window> windows = display.shownWindows();
                if (!windows.isEmpty() && windows.first().pid == service && windows.first().geometry.size() == size)
                    found = windows.first().geometry;
                return found.isValid();
            },
            30000);
        return found;
    };
    const QRect window = topWindowOf(serviceWindowSize);
    ASSERT_TRUE(window.isValid()) << "the README's command did not bring ZAN_PF's window forward";
    // Z結束 is the last control of the status bar along the window's bottom.
    const QPoint exitButton = window.bottomRight() - QPoint(40, 26);
    const QSize boxSize(413, 360);
    for (const char* closing : {"取消", "Esc"}) {
        SCOPED_TRACE(closing);
        ASSERT_TRUE(display.touch(exitButton));
        const QRect box = topWindowOf(boxSize);
        ASSERT_TRUE(box.isValid()) << "Z結束 opened no box over ZAN_PF's window";
        QImage picture;
        EXPECT_TRUE(waitFor([&] { return theExitQuestionReads(picture = display.picture(), box); }, 20000))
            << theExitQuestionReads(picture, box).message();
        saved(picture, QStringLiteral("ZAN_PF-exit-question-on-x-") + QLatin1String(closing == std::string("Esc") ? "esc" : "cancel"));

        if (closing == std::string("Esc"))
            ASSERT_TRUE(display.pressKey(QStringLiteral("Escape")));
        else
            ASSERT_TRUE(display.touch(box.topLeft() + QPoint(234 + 62, 313 + 20)));
        EXPECT_TRUE(waitFor(
            [&] {
                const QList<VirtualXDisplay::Window> windows = display.shownWindows();
                return std::none_of(windows.cbegin(), windows.cend(),
                                    [&](const VirtualXDisplay::Window& shown) { return shown.geometry.size() == boxSize; });
            },
            20000))
            << "the box stayed open";
        EXPECT_EQ(programOf(".ZAN_PF.lock"), service);
        EXPECT_TRUE(running(service));
        EXPECT_FALSE(logged(QStringLiteral("程式強制關閉")));
    }
    EXPECT_TRUE(dropSamples({QStringLiteral("A00001")})) << "ZAN_PF imports on";

    ASSERT_TRUE(display.touch(orderScreenBesideTheServiceWindow));
    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service)) << "the touched order screen did not come forward";
}

// A service window a person brought forward stays forward only while the
// person uses it. ZAN_PF's window raised with the README's command lies over
// the order screen; the kitchen control screen, started as run.sh prints it,
// opens over both and sends ZAN_PF's window beneath every kitchen screen;
// raised again and the control screen touched, it goes beneath again; raised
// once more and the control screen ended (its stop, as the README's stop
// line gives it), the order screen is left over it. A cook's touch at the
// first order's first line, where ZAN_PF's 暫停服務 lies, reaches the order
// screen: the import runs on and the next print file becomes an order.
TEST_F(DemoOnADesktop, AServiceWindowBroughtForwardGoesBeneathAsAKitchenScreenOpensIsTouchedOrEnds)
{
    BusyMachine load;  // as a kitchen PC that also runs the POS back office
    qint64 zan = 0, service = 0;
    ASSERT_NO_FATAL_FAILURE(startFromADesktopTerminal(zan, service));
    ASSERT_NO_FATAL_FAILURE(showTheSample());
    const QSize screen = display.screenSize();
    const auto bringForward = [&] {
        const testsupport::CommandResult raised = raiseAsTheReadmeSays(QStringLiteral("ZAN_PF"));
        ASSERT_TRUE(raised.ok) << raised.output.toStdString();
        ASSERT_TRUE(stackedAbove(service, serviceWindowSize, zan, screen)) << "the README's command raised nothing";
    };
    ASSERT_NO_FATAL_FAILURE(bringForward());

    ASSERT_NO_FATAL_FAILURE(startStation(QStringLiteral("KC01"), {QStringLiteral("/KC01")}, display.name()));
    ASSERT_TRUE(runs("KC01/.ZAN.lock"));
    const qint64 control = programOf("KC01/.ZAN.lock");
    ASSERT_TRUE(display.waitForFullScreenWindow(control, 60000));
    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service)) << "the control screen opened, ZAN_PF's window stayed forward";

    ASSERT_NO_FATAL_FAILURE(bringForward());
    ASSERT_TRUE(display.touch(orderScreenBesideTheServiceWindow));  // the control screen shows there
    EXPECT_TRUE(theServiceWindowLiesBeneath(control, service)) << "the control screen touched, ZAN_PF's window stayed";
    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service));

    ASSERT_NO_FATAL_FAILURE(bringForward());
    station.terminate();
    ASSERT_TRUE(station.waitForFinished(30000));
    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service)) << "the control screen ended, ZAN_PF's window lies over the order screen";
    pictureSavedAs(QStringLiteral("order-screen-after-the-control-screen-ended-on-x"));

    // The first line (紅茶) of the first order, where ZAN_PF's 暫停服務 lies.
    ASSERT_TRUE(display.touch(QPoint(60, 118)));
    ASSERT_TRUE(dropSamples({QStringLiteral("T00012")})) << "the touch stopped the import";
    EXPECT_TRUE(running(service));
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("*** Server ShutDown ***"))) << serviceLog().toStdString();
}

// ZAN_PF's window brought forward and used goes back beneath the order
// screen a minute after the person's last touch on it: touched half a
// minute after it came forward it is still forward a minute after it came;
// left alone, it goes beneath, and a cook's touch at the first order's first
// line leaves the import running.
TEST_F(DemoOnADesktop, AServiceWindowBroughtForwardGoesBeneathAMinuteAfterItsLastTouch)
{
    BusyMachine load;  // as a kitchen PC that also runs the POS back office
    qint64 zan = 0, service = 0;
    ASSERT_NO_FATAL_FAILURE(startFromADesktopTerminal(zan, service));
    ASSERT_NO_FATAL_FAILURE(showTheSample());
    const testsupport::CommandResult raised = raiseAsTheReadmeSays(QStringLiteral("ZAN_PF"));
    ASSERT_TRUE(raised.ok) << raised.output.toStdString();
    ASSERT_TRUE(stackedAbove(service, serviceWindowSize, zan, display.screenSize()));
    QElapsedTimer forward;
    forward.start();
    const int minute = platform::WindowStacking::kServiceWindowUnusedMs;

    // What is tried here is time itself: the person away, then back.
    const auto timePasses = [&](qint64 untilMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, untilMs - forward.elapsed())));
    };
    timePasses(minute / 2);
    ASSERT_TRUE(display.touch(serviceLogList));
    timePasses(minute + 5000);
    EXPECT_TRUE(stackedAbove(service, serviceWindowSize, zan, display.screenSize(), 0))
        << "ZAN_PF's window went beneath while the person was using it";

    EXPECT_TRUE(theServiceWindowLiesBeneath(zan, service, minute)) << "left alone, ZAN_PF's window stayed forward";
    EXPECT_GE(forward.elapsed(), minute * 3 / 2 - 5000);
    ASSERT_TRUE(display.touch(QPoint(60, 118)));
    ASSERT_TRUE(dropSamples({QStringLiteral("T00012")})) << "the touch stopped the import";
    EXPECT_TRUE(running(service));
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("*** Server ShutDown ***"))) << serviceLog().toStdString();
}

// The same demo on a display where a window manager runs (the plainest,
// which minimises nothing and raises nothing by itself): the programs leave
// the stacking to it. ZAN_PF's window, opened after the order screen, stays
// over it where the window manager put it, and a touch on the order screen
// beside it brings nothing forward.
TEST_F(DemoOnADesktop, WithAWindowManagerTheStackingIsLeftToIt)
{
    testsupport::PlainWindowManager windowManager;
    ASSERT_TRUE(windowManager.start(display.name()));
    qint64 zan = 0, service = 0;
    ASSERT_NO_FATAL_FAILURE(startInTheBackgroundFromADesktopTerminal(zan, service));
    EXPECT_TRUE(stackedAbove(service, serviceWindowSize, zan, display.screenSize()))
        << "ZAN_PF lowered its window under a window manager";
    ASSERT_TRUE(display.touch(orderScreenBesideTheServiceWindow));
    // What ZAN would do, it does within moments of the touch.
    EXPECT_FALSE(theServiceWindowLiesBeneath(zan, service, 3000))
        << "ZAN raised its screen under a window manager";
}

// DEMO_BACKGROUND=1 from a desktop's terminal, on a desktop that names
// Wayland as well as its X display (XWayland): run.sh returns with the
// line that names ZAN's process, and that ZAN covers the X screen; run
// again, it says where that ZAN's screen is and that its button 結束 stops
// it.
TEST_F(DemoOnADesktop, InTheBackgroundWithWaylandNamedBesideX)
{
    QProcessEnvironment environment = desktopEnvironment(display.name());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-not-here"));
    environment.insert(QStringLiteral("DEMO_BACKGROUND"), QStringLiteral("1"));
    QString output;
    ASSERT_EQ(runScriptIn(environment, output), 0) << output.toStdString();
    ASSERT_TRUE(runs(".ZAN.lock")) << output.toStdString();
    const qint64 zan = programOf(".ZAN.lock");
    const QString background = QStringLiteral("run.sh: ZAN runs in the background as process %1: stop it with ").arg(zan);
    EXPECT_TRUE(output.contains(background)) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("run.sh: ZAN runs in %1; ZAN starts ZAN_PF there.\n").arg(demo())))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("no display"))) << output.toStdString();
    EXPECT_TRUE(display.waitForFullScreenWindow(zan, 60000));

    ASSERT_EQ(runScriptIn(environment, output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ZAN already runs in %1 as process %2").arg(demo()).arg(zan)))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("its full-screen order screen is open on display %1").arg(display.name())))
        << output.toStdString();
    EXPECT_EQ(programOf(".ZAN.lock"), zan) << "a second ZAN was started";
    // The stop line of this run ends that ZAN, as the first run's would.
    const testsupport::CommandResult stopped = runPrintedLine(output, QStringLiteral("Stop it with its button 結束 or "));
    EXPECT_TRUE(stopped.ok && stopped.output.isEmpty()) << stopped.output.toStdString();
    EXPECT_TRUE(waitFor([&] { return !running(zan); }, 30000)) << "the stop line did not end ZAN";
}

// A desktop whose terminal names Wayland alone (no DISPLAY, no Qt platform
// chosen): run.sh starts ZAN there, which draws on the compositor through
// Qt's Wayland platform, not offscreen, and shows the sample; run again, it
// names that display.
TEST_F(DemoOnADesktop, RunShFromAWaylandTerminalShowsTheSample)
{
    HeadlessWayland wayland;
    ASSERT_TRUE(wayland.start());
    QProcessEnvironment environment = scriptEnvironment();
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland.socketName());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), wayland.runtimeFolder());
    environment.insert(QStringLiteral("DEMO_BACKGROUND"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ZAN_SHOWN_TEXTS_FILE"), shownFile());
    environment.insert(QStringLiteral("ZAN_TOUCH_FILE"), folder.filePath(QStringLiteral("touch.txt")));
    QString output;
    ASSERT_EQ(runScriptIn(environment, output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("run.sh: ZAN runs in %1; ZAN starts ZAN_PF there.\n").arg(demo())))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("no display"))) << output.toStdString();
    ASSERT_TRUE(runs(".ZAN.lock")) << output.toStdString();
    ASSERT_TRUE(runs(".ZAN_PF.lock")) << output.toStdString();
    ASSERT_TRUE(shows(QStringLiteral("cmdStart\t連線"))) << zanLog().toStdString();
    const QString libraries = QString::fromUtf8(readBytes(QStringLiteral("/proc/%1/maps").arg(programOf(".ZAN.lock"))));
    EXPECT_TRUE(libraries.contains(QStringLiteral("libqwayland"))) << "ZAN does not draw through Qt's Wayland platform";
    EXPECT_FALSE(zanLog().contains(QStringLiteral("offscreen"))) << zanLog().toStdString();

    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}));
    ASSERT_NO_FATAL_FAILURE(connectAtOnce());
    EXPECT_TRUE(showsTheSample());

    // Run again, it says where that ZAN's screen is.
    ASSERT_EQ(runScriptIn(environment, output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("its full-screen order screen is open on display %1;").arg(wayland.socketName())))
        << output.toStdString();
}

// The stations' first windows on the X display, started as the README
// starts them: the kitchen control screen covers the screen and lists the
// open lines, and the dish-out screen for 雞腿飯 covers it and waits with
// the take-away order's two portions.
TEST_F(DemoOnADesktop, TheControlAndDishOutScreensFirstWindowsCoverTheScreen)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    ASSERT_TRUE(runs(".ZAN_PF.lock"));
    ASSERT_TRUE(dropSamples({QStringLiteral("A00001")}));

    ASSERT_NO_FATAL_FAILURE(startStation(QStringLiteral("KC01"), {QStringLiteral("/KC01")}, display.name()));
    ASSERT_TRUE(runs("KC01/.ZAN.lock"));
    EXPECT_TRUE(display.waitForFullScreenWindow(programOf("KC01/.ZAN.lock"), 60000));
    EXPECT_TRUE(shows(QStringLiteral("\t外帶1號")));
    EXPECT_TRUE(shows(QStringLiteral("\t飯類")));
    EXPECT_TRUE(drawnOnTheScreen(QStringLiteral("control-screen-on-x")));
    station.terminate();
    ASSERT_TRUE(station.waitForFinished(10000));

    ASSERT_NO_FATAL_FAILURE(
        startStation(QStringLiteral("ITEMOUT"), {QStringLiteral("--item-out"), QStringLiteral("雞腿飯")}, display.name()));
    ASSERT_TRUE(runs("ITEMOUT/.ZAN.lock"));
    EXPECT_TRUE(display.waitForFullScreenWindow(programOf("ITEMOUT/.ZAN.lock"), 60000));
    EXPECT_TRUE(shows(QStringLiteral("fgOrderList(1,2)\t2")));
    EXPECT_TRUE(drawnOnTheScreen(QStringLiteral("dish-out-screen-on-x")));
}

// Tolvix, the update service, started after the dish-out screen on a
// display without a window manager, as on a kitchen PC without one: its
// window (860x600 at the top left), which a window manager minimises, lies
// beneath the dish-out screen. Brought forward with the README's command,
// it lies over the screen until a touch on the part of the dish-out screen
// that shows brings that screen forward again.
TEST_F(DemoOnADesktop, TheUpdateServicesWindowLiesBeneathTheDishOutScreenWithoutAWindowManager)
{
    QString output;
    ASSERT_EQ(runScript(output), 0) << output.toStdString();
    ASSERT_TRUE(runs(".ZAN_PF.lock"));
    ASSERT_NO_FATAL_FAILURE(
        startStation(QStringLiteral("ITEMOUT"), {QStringLiteral("--item-out"), QStringLiteral("雞腿飯")}, display.name()));
    ASSERT_TRUE(runs("ITEMOUT/.ZAN.lock"));
    const qint64 dishOut = programOf("ITEMOUT/.ZAN.lock");
    ASSERT_TRUE(display.waitForFullScreenWindow(dishOut, 60000));

    // Its own program folder and settings store, nothing more: the window
    // opens whatever its settings say.
    const QString program = folder.filePath(QStringLiteral("tolvix/Tolvix"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVIX_PROGRAM), program));
    QProcess tolvix;
    testsupport::endWithParent(tolvix);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), folder.filePath(QStringLiteral("tolvix/settings.ini")));
    tolvix.setProcessEnvironment(environment);
    tolvix.setWorkingDirectory(QFileInfo(program).path());
    tolvix.start(program, {});
    ASSERT_TRUE(tolvix.waitForStarted(10000));
    const QSize screen = display.screenSize(), updateWindow(860, 600);
    EXPECT_TRUE(stackedAbove(dishOut, screen, tolvix.processId(), updateWindow))
        << "Tolvix's window is not shown beneath the dish-out screen";
    pictureSavedAs(QStringLiteral("dish-out-screen-over-the-update-service-on-x"));

    const testsupport::CommandResult raised = raiseAsTheReadmeSays(QStringLiteral("Tolvix"));
    ASSERT_TRUE(raised.ok) << raised.output.toStdString();
    EXPECT_TRUE(stackedAbove(tolvix.processId(), updateWindow, dishOut, screen))
        << "the README's command did not bring Tolvix's window forward";
    ASSERT_TRUE(display.touch(dishOutScreenBesideTheUpdateWindow));
    EXPECT_TRUE(stackedAbove(dishOut, screen, tolvix.processId(), updateWindow))
        << "the touched dish-out screen did not come forward";
    EXPECT_TRUE(running(dishOut)) << "the touch ended the dish-out screen";
    tolvix.terminate();
    EXPECT_TRUE(tolvix.waitForFinished(20000));
}

}  // namespace
