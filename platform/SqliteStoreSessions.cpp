// The store's open sessions, told by the locks on its sessions file (see
// SqliteStoreSessions.h).
#include "SqliteStoreSessions.h"

#include "StoreSideFile.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

SqliteStoreSessions::SqliteStoreSessions(const QString& storePath) : storePath_(storePath) {}

SqliteStoreSessions::~SqliteStoreSessions()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);  // and the lock with it
}

QString SqliteStoreSessions::pathFor(const QString& storePath)
{
    return storePath + QStringLiteral("-sessions");
}

bool SqliteStoreSessions::join()
{
    descriptor_ = StoreSideFile::open(storePath_, pathFor(storePath_), true, true);
    if (descriptor_ < 0)
        return false;
    // The exclusive lock is had only where no session holds the shared one;
    // taken, it gives way to the shared one at once (nobody else joins
    // meanwhile: joining is asked under the record's lock).
    first_ = StoreSideFile::lock(descriptor_, LOCK_EX, 0);
    if (StoreSideFile::lock(descriptor_, LOCK_SH, 2000))
        return true;
    ::close(descriptor_);
    descriptor_ = -1;
    return false;
}

bool SqliteStoreSessions::noneOpen(const QString& storePath, int waitMs)
{
    const int descriptor = StoreSideFile::open(storePath, pathFor(storePath), false, false);
    if (descriptor < 0)
        return errno == ENOENT;  // no session ever: none open; a link: unknown
    const bool none = StoreSideFile::lock(descriptor, LOCK_EX, waitMs);
    ::close(descriptor);
    return none;
}

// SQLite holds a POSIX lock on the file of every connection in WAL mode; the
// kernel's list (/proc/locks) names the file as "<major>:<minor>:<inode>",
// the device's numbers in hexadecimal. No descriptor of ours is opened on
// the file: closing one would drop the locks this process holds on it.
bool SqliteStoreSessions::lockedBySqlite(quint64 device, quint64 inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray file = QByteArray::number(major(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(inode);
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if ((fields.contains("POSIX") || fields.contains("OFDLCK")) && fields.contains(file))
            return true;
    }
    return false;
}

bool SqliteStoreSessions::openToSqlite(const QString& storePath)
{
    for (const QString& path : {storePath, storePath + QStringLiteral("-shm")}) {
        struct stat file {};
        if (::stat(QFile::encodeName(path).constData(), &file) == 0 && lockedBySqlite(file.st_dev, file.st_ino))
            return true;
    }
    return false;
}

bool SqliteStoreSessions::lastOne()
{
    // From shared to exclusive on the same descriptor: the kernel lets the
    // shared lock go first, so only the other sessions' locks stand against it.
    return descriptor_ >= 0 && StoreSideFile::lock(descriptor_, LOCK_EX, 0);
}

}  // namespace platform
