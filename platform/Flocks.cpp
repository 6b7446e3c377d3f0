/*
 * Tries a flock lock without blocking, and reads /proc/locks as text to list the write locks of
 * other processes. The two functions share no state; a listed lock names its file by device and
 * inode, not by path.
 */
#include "Flocks.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

bool flockWithoutWaiting(int fd, int kind)
{
    int result;
    do
        result = ::flock(fd, kind | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"; a waiter's
// line has "->" and so one field more before the pid.
QList<FlockHolder> otherProcessesFlocks()
{
    QFile table(QStringLiteral("/proc/locks"));
    QList<FlockHolder> locks;
    if (!table.open(QIODevice::ReadOnly))
        return locks;
    const qint64 self = ::getpid();
    for (const QByteArray& line : table.readAll().split('\n')) {
        // Padding is folded first, so the indexes hold: in "1: FLOCK ADVISORY WRITE 812 08:10:77 0
        // EOF", fields[4] is 812 and fields[5] the file. A waiter's "->" moves FLOCK to fields[2],
        // so its line is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK" || fields[3] != "WRITE")
            continue;
        const QList<QByteArray> file = fields[5].split(':');
        bool pidOk = false, majorOk = false, minorOk = false, inodeOk = false;
        FlockHolder lock;
        lock.pid = fields[4].toLongLong(&pidOk);
        // Device numbers are hexadecimal, the inode decimal: "08:10:77" gives major 8, minor 16,
        // inode 77. A missing part reads as empty, fails to convert and drops the line.
        const uint major = file.value(0).toUInt(&majorOk, 16), minor = file.value(1).toUInt(&minorOk, 16);
        lock.inode = ino_t(file.value(2).toULongLong(&inodeOk));
        lock.device = makedev(major, minor);
        if (pidOk && majorOk && minorOk && inodeOk && lock.pid != self && lock.pid > 0)
            locks.append(lock);
    }
    return locks;
}

}  // namespace platform
