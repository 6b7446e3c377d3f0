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

bool SqliteStoreSessions::join(int waitMs)
{
    descriptor_ = StoreSideFile::open(storePath_, pathFor(storePath_), true, true);
    if (descriptor_ < 0)
        return false;
    // The exclusive lock is had only where no session holds the shared one;
    // taken, it gives way to the shared one at once (nobody else joins
    // meanwhile: joining is asked under the record's lock).
    first_ = StoreSideFile::lock(descriptor_, LOCK_EX, 0);
    if (StoreSideFile::lock(descriptor_, LOCK_SH, waitMs))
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

namespace {

enum class LockKind { Sqlite, Sessions };

// How the kernel's list of locks (/proc/locks) names a file:
// "<major>:<minor>:<inode>", the device's numbers in hexadecimal.
QByteArray lockListName(quint64 device, quint64 inode)
{
    return QByteArray::number(major(device), 16).rightJustified(2, '0') + ':' +
           QByteArray::number(minor(device), 16).rightJustified(2, '0') + ':' + QByteArray::number(inode);
}

// The processes that hold a lock of the kind on the file the list names so
// (-1 for a lock of an open file description, which names none). SQLite
// holds a POSIX lock on the file of every connection in WAL mode (OFDLCK
// where it is built so); a session of the system a flock on the sessions
// file. No descriptor of ours is opened on the file: closing one would drop
// the locks this process holds on it.
QList<qint64> lockers(const QByteArray& file, LockKind kind)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    QList<qint64> processes;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128"; a waiter's
        // line has "->" before the kind.
        const QList<QByteArray> fields = line.simplified().replace("-> ", "").split(' ');
        const qsizetype at = fields.indexOf(file);
        if (at < 2)
            continue;
        const bool ofKind = kind == LockKind::Sqlite ? fields.contains("POSIX") || fields.contains("OFDLCK")
                                                     : fields.contains("FLOCK");
        const qint64 process = fields.at(at - 1).toLongLong();
        if (ofKind && !processes.contains(process))
            processes.append(process);
    }
    return processes;
}

QList<qint64> lockersOf(const QString& path, LockKind kind)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return lockers(lockListName(info.st_dev, info.st_ino), kind);
}

// "ZAN /KC01 (process 4711)": the command line the program was started with.
QString namedProcess(qint64 process)
{
    if (process <= 0)
        return QStringLiteral("a program whose number the system does not tell");
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(process));
    QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
    while (line.endsWith('\0'))
        line.chop(1);
    QString words = QString::fromLocal8Bit(line.replace('\0', ' ')).simplified();
    if (words.size() > 80)
        words = words.left(77) + QStringLiteral("...");
    return words.isEmpty() ? QStringLiteral("process %1").arg(process)
                           : QStringLiteral("%1 (process %2)").arg(words, QString::number(process));
}

}  // namespace

bool SqliteStoreSessions::lockedBySqlite(quint64 device, quint64 inode)
{
    return !lockers(lockListName(device, inode), LockKind::Sqlite).isEmpty();
}

bool SqliteStoreSessions::openToSqlite(const QString& storePath)
{
    for (const QString& path : {storePath, storePath + QStringLiteral("-shm")})
        if (!lockersOf(path, LockKind::Sqlite).isEmpty())
            return true;
    return false;
}

QStringList SqliteStoreSessions::holders(const QString& storePath)
{
    QList<qint64> processes = lockersOf(pathFor(storePath), LockKind::Sessions);
    for (const QString& path : {storePath, storePath + QStringLiteral("-shm")})
        for (const qint64 process : lockersOf(path, LockKind::Sqlite))
            if (!processes.contains(process))
                processes.append(process);
    QStringList named;
    for (const qint64 process : processes)
        if (process != qint64(::getpid()))
            named.append(namedProcess(process));
    return named;
}

bool SqliteStoreSessions::lastOne()
{
    // From shared to exclusive on the same descriptor: the kernel lets the
    // shared lock go first, so only the other sessions' locks stand against it.
    return descriptor_ >= 0 && StoreSideFile::lock(descriptor_, LOCK_EX, 0);
}

}  // namespace platform
