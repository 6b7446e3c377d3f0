#include "SingleInstance.h"

#include "Paths.h"
#include "WriteAll.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Never through a link, and never waiting on a pipe laid at the name.
int openLockFile(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The lock file is a plain file of its own: the holder line truncates it,
// so anything else at the name (a link, another file's second name, a pipe)
// is not written through.
bool ownPlainFile(int fd)
{
    struct stat held {};
    return ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1;
}

void removeName(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

bool lockWithoutWaiting(int fd, int kind)
{
    int result;
    do
        result = ::flock(fd, kind | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// True when the name still leads to the file behind fd: a copy that ended
// cleanly removes its lock file, and a start that opened it just before
// must then lock the file at the name, not the removed one.
bool stillAtItsName(int fd, const QString& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

QString SingleInstance::lockPath(const QString& programName, const QString& folder)
{
    QString name = programName.isEmpty() ? Paths::programName() : programName;
    QString where = folder.isEmpty() ? Paths::programFolder() : folder;
    return Paths::join(where, u'.' + name + QStringLiteral(".lock"));
}

SingleInstance::SingleInstance(const QString& programName, const QString& folder)
    : path_(lockPath(programName, folder))
{
}

SingleInstance::~SingleInstance()
{
    // A clean end removes the file while it still holds the lock, so no
    // lock file is left behind; a start waiting on the removed file finds it
    // gone from its name and takes a new one.
    if (fd_ >= 0) {
        if (stillAtItsName(fd_, path_))
            removeName(path_);
        ::close(fd_);
    }
}

bool SingleInstance::acquire()
{
    if (fd_ >= 0)
        return true;
    failure_.clear();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = openLockFile(path_, O_RDWR | O_CREAT);
        if (fd < 0 && errno == ELOOP) {
            removeName(path_);  // a link at the name: the lock file goes in its place
            continue;
        }
        if (fd < 0) {
            failure_ = QStringLiteral("無法寫入執行鎖定檔:") + path_ + QStringLiteral(" (") +
                       QString::fromLocal8Bit(std::strerror(errno)) + u')';
            return false;
        }
        if (!lockWithoutWaiting(fd, LOCK_EX)) {
            const int why = errno;
            ::close(fd);
            if (why != EWOULDBLOCK)
                failure_ = QStringLiteral("無法鎖定執行鎖定檔:") + path_ + QStringLiteral(" (") +
                           QString::fromLocal8Bit(std::strerror(why)) + u')';
            return false;
        }
        if (!stillAtItsName(fd, path_)) {
            ::close(fd);  // the copy that held it ended and removed it
            continue;
        }
        if (!ownPlainFile(fd)) {
            removeName(path_);
            ::close(fd);
            continue;
        }
        // Who holds it, for people and runningCopy. A disk that cannot take
        // these few bytes cannot take the logs either: the start says so
        // rather than run blind.
        const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n' +
                                  Paths::programName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) != 0 || !WriteAll::write(fd, holder).ok()) {
            failure_ = QStringLiteral("無法寫入執行鎖定檔:") + path_ + QStringLiteral(" (") +
                       QString::fromLocal8Bit(std::strerror(errno)) + u')';
            removeName(path_);
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }
    failure_ = QStringLiteral("無法鎖定執行鎖定檔:") + path_;
    return false;
}

qint64 SingleInstance::runningCopy(const QString& programName, const QString& folder)
{
    const int fd = openLockFile(lockPath(programName, folder), O_RDONLY);
    if (fd < 0)
        return 0;
    qint64 pid = 0;
    if (lockWithoutWaiting(fd, LOCK_SH)) {
        ::flock(fd, LOCK_UN);  // nobody holds it
    } else {
        char text[64] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        bool number = false;
        pid = got > 0 ? QByteArray(text, int(got)).split('\n').value(0).toLongLong(&number) : 0;
        if (!number || pid <= 0)
            pid = -1;
    }
    ::close(fd);
    return pid;
}

}  // namespace platform
