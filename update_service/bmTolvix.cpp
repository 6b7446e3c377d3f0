#include "bmTolvix.h"
#include "fmTolvix.h"

#include <AppError.h>
#include <Paths.h>
#include <Prompts.h>
#include <ServiceStart.h>
#include <basBase.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace bmTolvix {

namespace {

// How often a start that waits for room on the program disk tries again.
constexpr int kRoomRetryMs = 5000;

// The start's wait for room on the program disk, while it goes on.
QTimer* gRoomWait = nullptr;

// A start that failed says why as the start's error ("sub_Main": the
// error log, a notice, and the standard error, which a full disk cannot
// take away); called in the trap of the error.
Start failedStart()
{
    basBase::ShowError(QStringLiteral("sub_Main"));
    const QString entry = basBase::ErrorEntryText(QStringLiteral("sub_Main"), platform::currentError().number,
                                                  platform::currentError().description);
    std::fputs(entry.toLocal8Bit().constData(), stderr);
    return ServiceStart::windowShown() ? Start::Running : Start::Failed;
}

Start lockFailed(const QString& why)
{
    try {
        throw platform::AppError(75, why);
    } catch (...) {
        return failedStart();
    }
}

// The start once the lock is held: the program folder, the settings, the
// window.
Start startUnderTheLock()
{
    try {
        bool logFolderMade = false;
        const QString folder = ServiceStart::enterProgramFolder(logFolderMade);
        if (!logFolderMade)
            throw platform::AppError(75, QStringLiteral("Path/File access error: ") + folder + QStringLiteral("/LOG"));
        // Tolvix's build of the library: 128-character ini values, logs
        // deleted past 100 KB without a backup copy.
        basBase::gBuild = basBase::ProgramBuild::tolvix();
        basBase::InitGlobal(platform::Paths::programName() + QStringLiteral(".INI"), folder);
        ServiceStart::showWindow(new fmTolvix);
        return Start::Running;
    } catch (...) {
        return failedStart();
    }
}

// The lock taken, or why not. A lock that cannot be written for want of
// room (a full program disk) is waited for: the service's rules run once
// the disk has room, which is no fault of the store's to end it for.
enum class Lock { Taken, AnotherCopyRuns, Failed, NoRoom };
Lock takeLock(QString& why)
{
    bool full = false;
    switch (ServiceStart::takeLock(why, &full)) {
    case ServiceStart::Lock::AnotherCopyRuns:
        return Lock::AnotherCopyRuns;
    case ServiceStart::Lock::Unwritable:
        return full ? Lock::NoRoom : Lock::Failed;
    case ServiceStart::Lock::Taken:
        break;
    }
    return Lock::Taken;
}

void endTheWait(int exitCode)
{
    // Also from the timer's own timeout: let go once it has returned.
    if (gRoomWait) {
        gRoomWait->stop();
        gRoomWait->deleteLater();
    }
    gRoomWait = nullptr;
    if (exitCode >= 0)
        QCoreApplication::exit(exitCode);
}

void tryAgainForRoom()
{
    platform::UnattendedScope unattended;
    QString why;
    switch (takeLock(why)) {
    case Lock::NoRoom:
        return;
    case Lock::AnotherCopyRuns:
        endTheWait(0);
        return;
    case Lock::Failed:
        endTheWait(lockFailed(why) == Start::Failed ? 1 : -1);
        return;
    case Lock::Taken:
        break;
    }
    ServiceStart::report(QStringLiteral("程式目錄的磁碟已有空間, 開始執行"));
    endTheWait(startUnderTheLock() == Start::Failed ? 1 : -1);
}

// Said once, on the standard error and in the log where it can be written,
// and tried again every few seconds.
void waitForRoom(const QString& why)
{
    ServiceStart::report(why + QStringLiteral(", 程式目錄的磁碟已滿, 等候磁碟有空間後開始執行"));
    gRoomWait = new QTimer;
    QObject::connect(gRoomWait, &QTimer::timeout, &tryAgainForRoom);
    gRoomWait->start(kRoomRetryMs);
}

}  // namespace

Start Main()
{
    // Nobody sits at the window: the start's error box is a notice that holds nothing.
    platform::UnattendedScope unattended;
    QString why;
    try {
        switch (takeLock(why)) {
        case Lock::AnotherCopyRuns:
            return Start::AnotherCopyRuns;
        case Lock::NoRoom:
            waitForRoom(why);
            return Start::WaitingForRoom;
        case Lock::Failed:
            return lockFailed(why);
        case Lock::Taken:
            break;
        }
    } catch (...) {
        return failedStart();
    }
    return startUnderTheLock();
}

void EndOnSignal(int signal)
{
    if (gRoomWait) {
        endTheWait(0);
        return;
    }
    ServiceStart::EndOnSignal(signal);
}

void Finish()
{
    endTheWait(-1);
    ServiceStart::closeWindow();
    ServiceStart::releaseLock();
}

}  // namespace bmTolvix
