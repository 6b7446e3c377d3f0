/*
 * Holds an open folder by its descriptor and does the work on its entries relative to that, not to
 * the path. The path constructor and folder() open with the same flags and record the folder's
 * identity in info_, which isStillAtItsPath() later compares with what the path leads to. A failed
 * opening leaves fd_ at -1 and the reason in error_; the entry calls leave theirs in errno.
 */
#include "FolderHandle.h"

#include "FileIO.h"
#include "MountPlace.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

QByteArray nativeName(const QString& name)
{
    return QFile::encodeName(name);
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The path without separators at its end: "link/" would lead through the
// link whatever O_NOFOLLOW says.
QByteArray lastPartBare(const QString& path)
{
    QByteArray native = nativeName(path);
    // "/a//" becomes "/a", while "/" alone keeps its one character, since an empty path would open
    // nothing.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

}  // namespace

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FolderHandle::FolderHandle(const QString& path) : path_(path)
{
    fd_ = ::open(lastPartBare(path).constData(), kFolderFlags);
    if (fd_ < 0 || ::fstat(fd_, &info_) != 0) {
        // errno is saved before close(), which may overwrite it when fstat failed on an opened
        // descriptor.
        error_ = errno;
        close();
    }
}

FolderHandle::~FolderHandle()
{
    close();
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(other.fd_), error_(other.error_), path_(std::move(other.path_)), info_(other.info_)
{
    // The descriptor has one owner: without this the other's destructor would close it under this
    // object.
    other.fd_ = -1;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    // Assigning to itself would otherwise close the descriptor it is about to keep.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        error_ = other.error_;
        path_ = std::move(other.path_);
        info_ = other.info_;
        other.fd_ = -1;
    }
    return *this;
}

void FolderHandle::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QString FolderHandle::place() const
{
    return isOpen() ? MountPlace::ofFolder(fd_) : QString();
}

FolderHandle FolderHandle::folder(const QString& name) const
{
    FolderHandle sub;
    sub.path_ = path_ + u'/' + name;
    sub.fd_ = isOpen() ? ::openat(fd_, nativeName(name).constData(), kFolderFlags) : -1;
    if (sub.fd_ < 0 || ::fstat(sub.fd_, &sub.info_) != 0) {
        // With this folder closed no system call was made, so errno means nothing here and the
        // parent's own reason is passed on.
        sub.error_ = isOpen() ? errno : error_;
        sub.close();
    }
    return sub;
}

bool FolderHandle::isFolder(const struct stat& other) const
{
    // The open descriptor keeps the inode from being reused, so equal numbers mean the same folder
    // and not a later one.
    return isOpen() && S_ISDIR(other.st_mode) && sameFile(other, info_);
}

bool FolderHandle::isStillAtItsPath() const
{
    struct stat now {};
    // lstat shows a link at the last part as a link, which then fails the folder test even if it
    // leads back here.
    return isOpen() && ::lstat(lastPartBare(path_).constData(), &now) == 0 && isFolder(now);
}

QString FolderHandle::entryPath(const QString& name) const
{
    // Descriptor 7 and "a.txt" give "/proc/self/fd/7/a.txt", which holds only in this process and
    // while the handle stays open.
    const QString folder = QStringLiteral("/proc/self/fd/") + QString::number(fd_);
    return name.isEmpty() ? folder : folder + u'/' + name;
}

QStringList FolderHandle::entryNames(QList<QByteArray>* undecodable) const
{
    return isOpen() ? FileIO::entryNames(entryPath(), undecodable) : QStringList();
}

bool FolderHandle::entryInfo(const QString& name, struct stat& info) const
{
    return ::fstatat(fd_, nativeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::removeEntry(const QString& name) const
{
    // Without AT_REMOVEDIR this removes files and links, but fails on a folder.
    return ::unlinkat(fd_, nativeName(name).constData(), 0) == 0;
}

bool FolderHandle::makeFolder(const QString& name, mode_t mode) const
{
    // The process's umask takes bits off mode here; setMode() on the opened folder is not subject
    // to it.
    return ::mkdirat(fd_, nativeName(name).constData(), mode) == 0;
}

bool FolderHandle::moveTo(const QString& name, const FolderHandle& target, const QString& targetName) const
{
    return FileIO::renameNoReplace(fd_, nativeName(name), target.fd_, nativeName(targetName));
}

bool FolderHandle::setMode(mode_t mode) const
{
    return ::fchmod(fd_, mode) == 0;
}

FolderHandle::Opened FolderHandle::openForReading(const QString& name, QFile& file, struct stat& info) const
{
    // O_NONBLOCK keeps the open from waiting for a pipe's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::openat(fd_, nativeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? Opened::NotRegular : Opened::Failed;
    auto closed = [fd](Opened outcome) {
        // Closing may change errno, which the caller reads after Failed.
        const int number = errno;
        ::close(fd);
        errno = number;
        return outcome;
    };
    if (::fstat(fd, &info) != 0)
        return closed(Opened::Failed);
    if (!S_ISREG(info.st_mode))
        return closed(Opened::NotRegular);
    // Reads of a regular file block as they always do.
    const int flags = ::fcntl(fd, F_GETFL);
    // Once file.open() succeeds, file owns the descriptor and closes it; until then each way out
    // closes it through closed().
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return closed(Opened::Failed);
    return Opened::Regular;
}

}  // namespace platform
