// The store's open sessions, told by the locks on its sessions file (see
// SqliteStoreSessions.h).
#include "SqliteStoreSessions.h"

#include "StoreSideFile.h"

#include <QFile>
#include <QList>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

SqliteStoreSessions::SqliteStoreSessions(const QString& storePath, quint64 device)
    : storePath_(storePath), device_(device)
{
}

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
    descriptor_ = StoreSideFile::open(storePath_, pathFor(storePath_), true, true, device_);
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

// One lock of the kernel's list (/proc/locks) on a file: the process that
// holds it (-1 for a lock of an open file description, which names none),
// its kind and the bytes it covers. SQLite holds a POSIX lock on the file of
// every connection in WAL mode (OFDLCK where it is built so), and locks
// bytes of the index (-shm) for its readers, writer and checkpointer; a
// session of the system a flock on the sessions file. No descriptor of ours
// is opened on the file: closing one would drop the locks this process
// holds on it.
struct KernelLock {
    qint64 process = 0;
    bool write = false;
    bool waiting = false;  // asked for, not held yet
    qint64 first = 0, last = -1;  // last -1: to the file's end
};

QList<KernelLock> locksOn(const QByteArray& file, LockKind kind)
{
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QList<KernelLock> locks;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 4711 08:01:1234 128 128"; a waiter's
        // line has "->" before the kind.
        const QByteArray simple = line.simplified();
        const QList<QByteArray> fields = QByteArray(simple).replace("-> ", "").split(' ');
        const qsizetype at = fields.indexOf(file);
        if (at < 3 || at + 2 >= fields.size())
            continue;
        const bool ofKind = kind == LockKind::Sqlite ? fields.contains("POSIX") || fields.contains("OFDLCK")
                                                     : fields.contains("FLOCK");
        if (!ofKind)
            continue;
        KernelLock lock;
        lock.process = fields.at(at - 1).toLongLong();
        lock.write = fields.at(at - 2) == "WRITE";
        lock.waiting = simple.contains("-> ");
        lock.first = fields.at(at + 1).toLongLong();
        lock.last = fields.at(at + 2) == "EOF" ? -1 : fields.at(at + 2).toLongLong();
        locks.append(lock);
    }
    return locks;
}

// The processes that hold or wait for a lock of the kind on the file the
// list names so.
QList<qint64> lockers(const QByteArray& file, LockKind kind)
{
    QList<qint64> processes;
    for (const KernelLock& lock : locksOn(file, kind))
        if (!processes.contains(lock.process))
            processes.append(lock.process);
    return processes;
}

QByteArray lockListNameOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return lockListName(info.st_dev, info.st_ino);
}

QList<qint64> lockersOf(const QString& path, LockKind kind)
{
    const QByteArray name = lockListNameOf(path);
    return name.isEmpty() ? QList<qint64>() : lockers(name, kind);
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

bool SqliteStoreSessions::heldAt(const QString& storePath)
{
    const int place = ::open(QFile::encodeName(pathFor(storePath)).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (place < 0)
        return false;
    const auto closePlace = qScopeGuard([place] { ::close(place); });
    struct stat info {};
    return ::fstat(place, &info) == 0 && S_ISREG(info.st_mode) &&
           !lockers(lockListName(info.st_dev, info.st_ino), LockKind::Sessions).isEmpty();
}

bool SqliteStoreSessions::lockedBySqlite(quint64 device, quint64 inode)
{
    return !lockers(lockListName(device, inode), LockKind::Sqlite).isEmpty();
}

bool SqliteStoreSessions::lockedBySqliteHere(quint64 device, quint64 inode)
{
    return lockers(lockListName(device, inode), LockKind::Sqlite).contains(qint64(::getpid()));
}

bool SqliteStoreSessions::openToSqlite(const QString& storePath)
{
    for (const QString& path : {storePath, storePath + QStringLiteral("-shm")})
        if (!lockersOf(path, LockKind::Sqlite).isEmpty())
            return true;
    return false;
}

bool SqliteStoreSessions::openElsewhere(const QString& storePath)
{
    for (const QString& path : {storePath, storePath + QStringLiteral("-shm")})
        for (const qint64 process : lockersOf(path, LockKind::Sqlite))
            if (process != qint64(::getpid()))
                return true;
    return false;
}

namespace {

// SQLite's locks on the index start at byte 120: its writer's, then its
// checkpointer's.
constexpr qint64 kWriterByte = 120;
constexpr qint64 kCheckpointerByte = 121;

// Whether a client of SQLite holds the lock on that byte of the store's
// index, as the kernel lists its locks.
bool indexByteHeld(const QString& storePath, qint64 byte)
{
    const QByteArray index = lockListNameOf(storePath + QStringLiteral("-shm"));
    if (index.isEmpty())
        return false;
    for (const KernelLock& lock : locksOn(index, LockKind::Sqlite))
        if (lock.write && !lock.waiting && lock.first <= byte && (lock.last < 0 || lock.last >= byte))
            return true;
    return false;
}

}  // namespace

bool SqliteStoreSessions::checkpointUnderWay(const QString& storePath)
{
    return indexByteHeld(storePath, kCheckpointerByte);
}

bool SqliteStoreSessions::writerUnderWay(const QString& storePath)
{
    return indexByteHeld(storePath, kWriterByte);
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
