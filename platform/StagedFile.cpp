#include "StagedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

mode_t modeFor(const QString& target, FileIO::NewFileMode mode)
{
    if (mode == FileIO::PrivateMode)
        return 0600;
    struct stat existing {};
    if (::stat(nativeName(target).constData(), &existing) == 0)
        return existing.st_mode & 07777;
    return 0644;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

StagedFile::StagedFile(QString target, QString temporaryPath)
    : target_(std::move(target)), temporary_(std::move(temporaryPath))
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

bool StagedFile::write(const QByteArray& bytes, FileIO::NewFileMode mode)
{
    if (target_.isEmpty())
        return fail(ENOENT);
    int fd = -1;
    if (temporary_.isEmpty()) {
        QByteArray pattern = nativeName(target_) + ".XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0)
            temporary_ = QFile::decodeName(pattern);
    } else {
        fd = ::open(nativeName(temporary_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return fail(errno);
    settled_ = false;
    // The bytes count only once the disk has them: a full disk may accept
    // the write into the cache and refuse it at the sync.
    const bool written = ::fchmod(fd, modeFor(target_, mode)) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int number = written ? errno : writeError;
        discard();
        return fail(number);
    }
    return true;
}

bool StagedFile::rename()
{
    if (::rename(nativeName(temporary_).constData(), nativeName(target_).constData()) != 0)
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
