#include "StagedFile.h"

#include "WriteAll.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

// The rights the new file gets, never a set-user-id, set-group-id or
// sticky bit: a program running as root would otherwise hand them to a file
// of its own. Only the rights of this user's own regular file with one name
// are kept: a file another account laid at the name (6755 to gain a root
// program, 0666 to rewrite what arrives), a second name of a file, or a
// link says nothing of who may read or run what is written here, and gets
// what a link gets: 0600 in KeepMode (the file may hold a password), 0644
// in PublicMode.
mode_t modeFor(const QString& target, FileIO::NewFileMode mode)
{
    if (mode == FileIO::PrivateMode)
        return 0600;
    struct stat existing {};
    if (::lstat(nativeName(target).constData(), &existing) != 0 || !(S_ISREG(existing.st_mode) || S_ISLNK(existing.st_mode)))
        return 0644;
    if (S_ISREG(existing.st_mode) && existing.st_uid == ::geteuid() && existing.st_nlink == 1)
        return existing.st_mode & 0777;
    return mode == FileIO::KeepMode ? 0600 : 0644;
}

// "<target>.XXXXXX", the target's name cut short where the whole would pass
// the longest name a folder entry may have.
QByteArray uniquePattern(const QString& target)
{
    QByteArray path = nativeName(target);
    const qsizetype nameStart = path.lastIndexOf('/') + 1;
    constexpr qsizetype kSuffix = 7;  // ".XXXXXX"
    if (path.size() - nameStart + kSuffix > NAME_MAX)
        path.truncate(nameStart + NAME_MAX - kSuffix);
    return path + ".XXXXXX";
}

}  // namespace

StagedFile::StagedFile(QString target, QString temporaryPath)
    : target_(std::move(target)), temporary_(std::move(temporaryPath)), uniqueName_(temporary_.isEmpty())
{
}

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::fail(int number)
{
    error_ = number;
    return false;
}

void StagedFile::closeHandle()
{
    if (fd_ < 0)
        return;
    device_.close();
    ::close(fd_);
    fd_ = -1;
}

bool StagedFile::open(FileIO::NewFileMode mode)
{
    if (target_.isEmpty())
        return fail(ENOENT);
    discard();
    if (uniqueName_) {
        QByteArray pattern = uniquePattern(target_);
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ >= 0)
            temporary_ = QFile::decodeName(pattern);
    } else {
        // An entry of the fixed name (a file a crash left, or anything put
        // there) is never written into: it goes, and a new file takes its place.
        const QByteArray temporary = nativeName(temporary_);
        if (::unlink(temporary.constData()) != 0 && errno != ENOENT)
            return fail(errno);
        fd_ = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd_ < 0)
        return fail(errno);
    settled_ = false;
    if (::fchmod(fd_, modeFor(target_, mode)) != 0 ||
        !device_.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        const int number = errno;
        discard();
        return fail(number);
    }
    return true;
}

bool StagedFile::finish()
{
    if (fd_ < 0)
        return settled_ ? fail(EBADF) : true;
    // The bytes count only once the disk has them: a full disk may accept
    // the write into the cache and refuse it at the sync.
    errno = 0;
    const bool flushed = device_.flush() && device_.error() == QFileDevice::NoError;
    const bool written = flushed && ::fsync(fd_) == 0;
    const int writeError = errno != 0 ? errno : EIO;
    device_.close();
    const bool closed = ::close(fd_) == 0;
    const int closeError = errno;
    fd_ = -1;
    if (!written || !closed) {
        discard();
        return fail(written ? closeError : writeError);
    }
    return true;
}

bool StagedFile::write(const QByteArray& bytes, FileIO::NewFileMode mode)
{
    if (!open(mode))
        return false;
    if (const WriteAll::Result written = WriteAll::write(fd_, bytes); !written.ok()) {
        discard();
        return fail(written.error);
    }
    return finish();
}

bool StagedFile::rename()
{
    return renameTo(false);
}

bool StagedFile::renameUnlessTaken()
{
    return renameTo(true);
}

bool StagedFile::renameTo(bool unlessTaken)
{
    if (fd_ >= 0 && !finish())
        return false;
    const bool renamed = unlessTaken ? FileIO::renameNoReplace(temporary_, target_)
                                     : ::rename(nativeName(temporary_).constData(), nativeName(target_).constData()) == 0;
    if (!renamed)
        return fail(errno);
    settled_ = true;
    return syncFolder(QFileInfo(target_).absolutePath()) || fail(errno);
}

void StagedFile::keep()
{
    settled_ = true;
}

void StagedFile::discard()
{
    closeHandle();
    if (!settled_ && !temporary_.isEmpty())
        ::unlink(nativeName(temporary_).constData());
    settled_ = true;
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(nativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int number = errno;
    ::close(fd);
    errno = number;
    return synced;
}

}  // namespace platform
