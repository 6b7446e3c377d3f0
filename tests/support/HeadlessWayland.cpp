/*
 * Runs Weston as a child process on its headless back end, with socket and log in a temporary
 * folder. start() prepares the folder and the environment, launches the compositor and polls for
 * its socket; clients can connect only after it succeeded. The destructor ends the compositor
 * while the folder still exists.
 */
#include "HeadlessWayland.h"

#include "Commands.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

HeadlessWayland::HeadlessWayland(QSize screen) : screen(screen) {}

HeadlessWayland::~HeadlessWayland()
{
    endServer(compositor);
}

::testing::AssertionResult HeadlessWayland::start()
{
    if (!runtime.isValid() || !QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner))
        return ::testing::AssertionFailure() << "no private runtime folder for the compositor";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Without these the compositor knows nothing of a display the test program itself was started
    // on.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    compositor.setProcessEnvironment(environment);
    compositor.setStandardOutputFile(runtime.filePath(QStringLiteral("weston.log")));
    // Both channels share one file, so this one appends rather than emptying it again.
    compositor.setStandardErrorFile(runtime.filePath(QStringLiteral("weston.log")), QIODevice::Append);
    endWithParent(compositor);
    compositor.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + socketName(),
                      QStringLiteral("--width=%1").arg(screen.width()), QStringLiteral("--height=%1").arg(screen.height()),
                      QStringLiteral("--idle-time=0"), QStringLiteral("--no-config")});
    if (!compositor.waitForStarted(10000))
        return ::testing::AssertionFailure() << "weston did not start: " << compositor.errorString().toStdString();
    // The socket is there once the compositor takes clients.
    const QString socket = runtime.filePath(socketName());
    const QDeadlineTimer deadline(60000);
    // The wait for the process's end doubles as the 100 ms pause between looks, so a compositor
    // that exits early ends the loop without using up the minute.
    while (!QFileInfo(socket).exists() && !deadline.hasExpired() && compositor.state() == QProcess::Running)
        compositor.waitForFinished(100);
    // Both are asked again: a socket file alone may be left by a compositor that has since ended.
    if (QFileInfo(socket).exists() && compositor.state() == QProcess::Running)
        return ::testing::AssertionSuccess();
    QFile log(runtime.filePath(QStringLiteral("weston.log")));
    log.open(QIODevice::ReadOnly);
    return ::testing::AssertionFailure() << "weston took no clients within a minute:\n" << log.readAll().toStdString();
}

}  // namespace testsupport
