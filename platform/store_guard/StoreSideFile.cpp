// The files kept beside a store file (see StoreSideFile.h).
#include "StoreSideFile.h"

#include "StoreStateFolder.h"
#include "WriteAll.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::StoreSideFile {

namespace {

// The read and write rights of the store file in the folder held (its side
// files lie beside it); a store not there yet gets the usual ones.
mode_t storeMode(int folder, const QString& storePath)
{
    struct stat store {};
    const QByteArray name = QFile::encodeName(QFileInfo(storePath).fileName());
    return ::fstatat(folder, name.constData(), &store, 0) == 0 ? store.st_mode & 0666 : 0644;
}

// A side file of the program's own follows the store's rights as they were
// changed since it was made (a store opened to the programs' group).
void followStoreMode(int descriptor, mode_t mode)
{
    struct stat side {};
    if (::fstat(descriptor, &side) == 0 && side.st_uid == ::geteuid() && (side.st_mode & 0666) != mode)
        ::fchmod(descriptor, mode);
}

}  // namespace

int open(const QString& storePath, const QString& path, bool writable, bool create, quint64 device)
{
    // The folder is held while the file is opened in it: a disk that comes
    // loose after the folder was found on it keeps the file on it.
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0)
        return -1;
    if (device != 0 && quint64(folderInfo.st_dev) != device) {
        errno = EXDEV;
        return -1;
    }
    const QByteArray name = QFile::encodeName(info.fileName());
    const mode_t mode = storeMode(folder, storePath);
    int descriptor = ::openat(folder, name.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0 && create && errno == ENOENT) {
        descriptor = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        // Made by root's restore, it is the store's account's, whose
        // programs write it.
        if (descriptor >= 0)
            StoreStateFolder::giveToTheAccount(descriptor);
        if (descriptor < 0 && errno == EEXIST)
            descriptor = ::openat(folder, name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    if (descriptor >= 0 && writable)
        followStoreMode(descriptor, mode);  // also the mode as asked, whatever the umask
    return descriptor;
}

bool lock(int descriptor, int operation, int waitMs)
{
    for (int waited = 0;; waited += 2) {
        if (::flock(descriptor, operation | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            return false;
        QThread::msleep(2);
    }
}

QByteArray readAll(int descriptor)
{
    QByteArray bytes;
    char chunk[4096];
    for (ssize_t got; descriptor >= 0 && (got = ::pread(descriptor, chunk, sizeof chunk, bytes.size())) > 0;)
        bytes.append(chunk, got);
    return bytes;
}

bool replaceAll(int descriptor, const QByteArray& contents)
{
    return descriptor >= 0 && ::lseek(descriptor, 0, SEEK_SET) == 0 && WriteAll::write(descriptor, contents).ok() &&
           ::ftruncate(descriptor, contents.size()) == 0;
}

bool appendLines(int descriptor, const QByteArray& lines)
{
    const off_t end = descriptor >= 0 ? ::lseek(descriptor, 0, SEEK_END) : -1;
    if (end < 0)
        return false;
    char last = '\n';
    const bool cutShort = end > 0 && ::pread(descriptor, &last, 1, end - 1) == 1 && last != '\n';
    return WriteAll::write(descriptor, cutShort ? '\n' + lines : lines).ok();
}

}  // namespace platform::StoreSideFile
