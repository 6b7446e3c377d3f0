// ServiceStart: the single-instance lock, the program folder, the window and
// the system's stop.
#include "ServiceStart.h"
#include "ServiceForm.h"

#include <DiskRoom.h>
#include <Paths.h>
#include <SingleInstance.h>
#include <WindowStacking.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace ServiceStart {

namespace {
// Held for the life of the program: a second copy finds it taken.
std::unique_ptr<platform::SingleInstance> gInstance;
// Null until showWindow and again after closeWindow; windowShown and EndOnSignal rely on that.
ServiceForm* gWindow = nullptr;
}  // namespace

// An empty failure text means another copy holds the lock, and that case is reported here. A
// non-empty one gives Unwritable, which is left to the caller to report. diskFull is written only
// when the lock is not acquired, so the caller should set it beforehand.
Lock takeLock(QString& why, bool* diskFull)
{
    auto instance = std::make_unique<platform::SingleInstance>();
    if (!instance->acquire()) {
        why = instance->failure();
        if (diskFull)
            *diskFull = platform::DiskRoom::writeErrorSaysFull(instance->failureNumber());
        if (!why.isEmpty())
            return Lock::Unwritable;
        reportNoLock(why);
        return Lock::AnotherCopyRuns;
    }
    gInstance = std::move(instance);
    return Lock::Taken;
}

void reportNoLock(const QString& failure)
{
    if (!failure.isEmpty()) {
        reportEnd(failure);
        return;
    }
    const qint64 running = platform::SingleInstance::runningCopy();
    // With process 1234 running, the line reads "已在執行中 (程序 1234)" after the program's name; an id
    // of 0 or less leaves the parentheses out.
    reportEnd(QStringLiteral("%1已在執行中%2").arg(platform::Paths::programName(),
                                                 running > 0 ? QStringLiteral(" (程序 %1)").arg(running) : QString()));
}

void reportEnd(const QString& why)
{
    report(why + QStringLiteral(", 本次啟動結束"));
}

void report(const QString& line)
{
    const QString log = platform::Paths::join(platform::Paths::programFolder(),
                                              platform::Paths::programName() + QStringLiteral(".LOG"));
    basBase::WriteLog(line, log);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void releaseLock()
{
    gInstance.reset();
}

QString enterProgramFolder(bool& logFolderMade)
{
    const QString folder = platform::Paths::programFolder();
    QDir::setCurrent(folder);
    // A folder named "log" or "Log" counts as present, so a case-sensitive file system does not
    // get a second one.
    logFolderMade = !platform::Paths::findNoCase(folder, QStringLiteral("LOG")).isEmpty() ||
                    QDir(folder).mkpath(QStringLiteral("LOG"));
    return folder;
}

void showWindow(ServiceForm* window)
{
    gWindow = window;
    // Where nothing minimises it (no window manager), it lies beneath the
    // kitchen's screens instead of over them.
    platform::WindowStacking::keepBeneath(gWindow);
    gWindow->show();
    // Form_Load may have minimised the window before it was shown, so the hiding into the
    // notification area is applied again after show().
    gWindow->Form_Resize();
}

bool windowShown()
{
    return gWindow != nullptr;
}

void EndOnSignal(int signal)
{
    if (!gWindow) {
        // Tries again on each pass of the event loop until showWindow has set the window.
        QTimer::singleShot(0, QCoreApplication::instance(), [signal] { EndOnSignal(signal); });
        return;
    }
    gWindow->EndOnSignal(signal);
}

void closeWindow()
{
    // Must run while the application object still exists, because the window's destructor removes
    // its tray icon. Without a window this does nothing.
    delete gWindow;
    gWindow = nullptr;
}

}  // namespace ServiceStart
