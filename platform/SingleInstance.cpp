#include "SingleInstance.h"

#include "Flocks.h"
#include "Paths.h"
#include "WriteAll.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr mode_t kLockMode = 0600;

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

// Never through a link, and never waiting on a pipe laid at the name.
int openLockFile(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(nativeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kLockMode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A lock file only this user can hold: the user's own regular file, open to
// nobody else. A file another account may open it can lock too (flock needs
// no more than a descriptor, a read-only one will do), and keep every start
// out long after the copy that made it died. It has one name: the holder
// lines truncate it, so a second name of another file is not written through.
bool isOwnLockFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == kLockMode;
}

bool removeName(const QString& path)
{
    return ::unlink(nativeName(path).constData()) == 0 || errno == ENOENT;
}

// True when the name still leads to the file behind fd: a copy that ended
// cleanly removes its lock file, and a start that opened it just before
// must then lock the file at the name, not the removed one.
bool stillAtItsName(int fd, const QString& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(nativeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

QString failureText(const QString& what, const QString& path, int number)
{
    return what + path + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(number)) + u')';
}

QList<QByteArray> holderLines(int fd)
{
    char text[4096] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    return got > 0 ? QByteArray(text, int(got)).split('\n') : QList<QByteArray>();
}

bool ownProcess(qint64 pid)
{
    struct stat info {};
    return ::stat(QByteArray("/proc/" + QByteArray::number(pid)).constData(), &info) == 0 && info.st_uid == ::geteuid();
}

// Whether the process holds, on one of its descriptors, the lock file of
// this lock: its own lock file whose lines name this lock and this folder,
// wherever its name went.
bool holdsLockFileOf(const FlockHolder& lock, const QByteArray& name, const QByteArray& folder)
{
    const QByteArray descriptors = "/proc/" + QByteArray::number(lock.pid) + "/fd";
    DIR* listing = ::opendir(descriptors.constData());
    if (!listing)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray descriptor = descriptors + '/' + entry->d_name;
        struct stat info {};
        if (entry->d_name[0] == '.' || ::stat(descriptor.constData(), &info) != 0 || info.st_ino != lock.inode ||
            info.st_dev != lock.device || !isOwnLockFile(info))
            continue;
        const int fd = ::open(descriptor.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const QList<QByteArray> lines = holderLines(fd);
        ::close(fd);
        if (lines.value(1) == name && lines.value(3) == folder) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// A copy of this user that holds the lock on a lock file no longer at its
// name (removed or renamed under it): its process id, else 0.
qint64 holderOfAMovedLockFile(const QString& name, const QString& folder)
{
    const QByteArray nameBytes = name.toUtf8(), folderBytes = nativeName(folder);
    for (const FlockHolder& lock : otherProcessesFlocks())
        if (ownProcess(lock.pid) && holdsLockFileOf(lock, nameBytes, folderBytes))
            return lock.pid;
    return 0;
}

}  // namespace

SingleInstance::Place SingleInstance::placeOf(const QString& programName, const QString& folder)
{
    Place place;
    place.name = programName.isEmpty() ? Paths::programName() : programName;
    const QString where = folder.isEmpty() ? Paths::programFolder() : folder;
    const QString canonical = QFileInfo(where).canonicalFilePath();
    place.folder = canonical.isEmpty() ? QDir::cleanPath(where) : canonical;
    place.path = Paths::join(where, u'.' + place.name + QStringLiteral(".lock"));
    return place;
}

SingleInstance::SingleInstance(const QString& programName, const QString& folder)
    : place_(placeOf(programName, folder)), path_(place_.path)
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
    failureNumber_ = 0;
    const QString unwritable = QStringLiteral("無法寫入執行鎖定檔:");
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = openLockFile(path_, O_RDWR);
        if (fd < 0 && (errno == ELOOP || errno == EACCES || errno == EPERM)) {
            // A link, or a file of another account this user may not open:
            // the lock file goes in its place.
            if (!removeName(path_)) {
                return failWith(unwritable, errno);
            }
            continue;
        }
        if (fd < 0 && errno == ENOENT) {
            fd = openLockFile(path_, O_RDWR | O_CREAT | O_EXCL);
            if (fd < 0 && errno == EEXIST)
                continue;  // another start made it meanwhile: that file decides
            if (fd >= 0)
                ::fchmod(fd, kLockMode);  // whatever the umask took away
        }
        if (fd < 0)
            return failWith(unwritable, errno);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !isOwnLockFile(info) || info.st_nlink != 1) {
            if (stillAtItsName(fd, path_))
                removeName(path_);
            ::close(fd);
            continue;
        }
        if (!flockWithoutWaiting(fd, LOCK_EX)) {
            const int why = errno;
            ::close(fd);
            if (why != EWOULDBLOCK)
                return failWith(QStringLiteral("無法鎖定執行鎖定檔:"), why);
            return false;
        }
        if (!stillAtItsName(fd, path_)) {
            ::close(fd);  // the copy that held it ended and removed it
            continue;
        }
        if (holderOfAMovedLockFile(place_.name, place_.folder) != 0) {
            ::close(fd);  // a copy runs whose lock file was taken from its name
            return false;
        }
        // Who holds it, for people and for the search above. A disk that
        // cannot take these few bytes cannot take the logs either: the start
        // says so rather than run blind.
        const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n' + place_.name.toUtf8() + '\n' +
                                  QSysInfo::machineHostName().toUtf8() + '\n' + nativeName(place_.folder) + '\n';
        if (::ftruncate(fd, 0) != 0 || !WriteAll::write(fd, holder).ok()) {
            const int why = errno;
            removeName(path_);
            ::close(fd);
            return failWith(unwritable, why);
        }
        fd_ = fd;
        return true;
    }
    failure_ = QStringLiteral("無法鎖定執行鎖定檔:") + path_;
    return false;
}

// Always false: the lock was not taken, for the reason kept.
bool SingleInstance::failWith(const QString& what, int number)
{
    failure_ = failureText(what, path_, number);
    failureNumber_ = number;
    return false;
}

qint64 SingleInstance::runningCopy(const QString& programName, const QString& folder)
{
    const Place place = placeOf(programName, folder);
    const int fd = openLockFile(place.path, O_RDONLY);
    if (fd >= 0) {
        struct stat info {};
        const bool own = ::fstat(fd, &info) == 0 && isOwnLockFile(info);
        if (own && !flockWithoutWaiting(fd, LOCK_SH)) {
            bool number = false;
            const qint64 pid = holderLines(fd).value(0).toLongLong(&number);
            ::close(fd);
            return number && pid > 0 ? pid : -1;
        }
        ::close(fd);  // nobody holds it (a shared lock of ours goes with the descriptor), or it is no lock of ours
    }
    return holderOfAMovedLockFile(place.name, place.folder);
}

}  // namespace platform
