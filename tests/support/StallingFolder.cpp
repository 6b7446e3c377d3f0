/*
 * Puts a bindfs mount in a folder's place and freezes it by signalling its daemon. mountAt()
 * records both paths and starts the daemon, stall() and goOn() stop and continue it, and unmount()
 * puts the files back, also after a failed mount and from the destructor.
 */
#include "StallingFolder.h"

#include "Commands.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace testsupport {
namespace {

bool mountedAt(const QString& folder)
{
    return runCommand(QStringLiteral("mountpoint"), {QStringLiteral("-q"), folder}).ok;
}

}  // namespace

StallingFolder::~StallingFolder()
{
    unmount();
}

bool StallingFolder::mountAt(const QString& folder, const QString& backing, QString& why)
{
    if (!QDir().rename(folder, backing) || !QDir().mkpath(folder)) {
        why = QStringLiteral("cannot move %1 aside to %2").arg(folder, backing);
        return false;
    }
    folder_ = folder;
    backing_ = backing;
    endWithParent(daemon_);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    // In the foreground, so that the test holds the daemon it stops; every
    // caller sees the files as they are (no owner or mode mapped).
    daemon_.start(QStringLiteral("bindfs"), {QStringLiteral("-f"), backing, folder});
    // The wait also ends when the daemon exits early, so the mount is checked once more before it
    // counts as made.
    if (!daemon_.waitForStarted(10000) || !waitFor([&] { return mountedAt(folder) || daemon_.state() != QProcess::Running; }, 20000) ||
        !mountedAt(folder)) {
        why = QStringLiteral("bindfs did not mount %1: %2").arg(folder, QString::fromLocal8Bit(daemon_.readAll()));
        unmount();
        return false;
    }
    return true;
}

void StallingFolder::stall()
{
    // Without a running process processId() is 0, and kill() on 0 would stop the test's own
    // process group.
    if (daemon_.state() == QProcess::Running)
        ::kill(pid_t(daemon_.processId()), SIGSTOP);
}

void StallingFolder::goOn()
{
    if (daemon_.state() == QProcess::Running)
        ::kill(pid_t(daemon_.processId()), SIGCONT);
}

void StallingFolder::unmount()
{
    if (folder_.isEmpty())
        return;
    // A daemon still stopped would leave the calls below waiting on the folder.
    goOn();
    if (mountedAt(folder_))
        runCommand(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    endServer(daemon_);
    // rmdir succeeds only on an empty folder, so the rename back replaces no files left there.
    if (!mountedAt(folder_) && QDir().rmdir(folder_))
        QDir().rename(backing_, folder_);
    folder_.clear();
}

QString waitChannel(qint64 processId, qint64 threadId)
{
    QFile channel(QStringLiteral("/proc/%1/task/%2/wchan").arg(processId).arg(threadId));
    return channel.open(QIODevice::ReadOnly) ? QString::fromLatin1(channel.readAll()).trimmed() : QString();
}

}  // namespace testsupport
