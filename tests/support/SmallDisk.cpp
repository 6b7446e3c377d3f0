/*
 * Mounts a size-limited tmpfs in the constructor and detaches it in the destructor, so the disk
 * lives as long as its object. When the mount fails, the reason is kept and mounted_ stays false,
 * which callers must check first. The other methods all go through path(), so a read-only cover
 * laid there applies to them too.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {
namespace {

QByteArray nativeName(const QString& path)
{
    return QFile::encodeName(path);
}

}  // namespace

SmallDisk::SmallDisk(qint64 bytes, const QString& at)
    : at_(at), options_(QStringLiteral("size=%1,mode=0755").arg(bytes))
{
    if (at_.isEmpty() && !mountPoint_.isValid()) {
        skipReason_ = QStringLiteral("no folder to mount on");
        return;
    }
    if (::mount("tmpfs", nativeName(path()).constData(), "tmpfs", 0, options_.toLatin1().constData()) != 0) {
        skipReason_ = QStringLiteral("cannot mount a tmpfs here (%1): the test needs root").arg(
            QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // The cover lies on top of the tmpfs at the same path, so it goes first: one umount2 takes off
    // only the topmost mount.
    coverReadOnly(false);
    if (mounted_)
        ::umount2(nativeName(path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs room {};
    if (::statvfs(nativeName(path()).constData(), &room) != 0)
        return -1;
    return qint64(room.f_bavail) * qint64(room.f_frsize);
}

bool SmallDisk::fill()
{
    const int fd = ::open(nativeName(QDir(path()).filePath(QStringLiteral("fill"))).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'F');
    ssize_t written = 0;
    while ((written = ::write(fd, block.constData(), size_t(block.size()))) > 0) {
    }
    // Only ENOSPC counts as full; a write stopped by another error gives false.
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

bool SmallDisk::makeRoom()
{
    return QFile::remove(QDir(path()).filePath(QStringLiteral("fill")));
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    return ::mount(nullptr, nativeName(path()).constData(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                   options_.toLatin1().constData()) == 0;
}

bool SmallDisk::coverReadOnly(bool readOnly)
{
    const QByteArray at = nativeName(path());
    if (!readOnly) {
        if (covered_)
            covered_ = ::umount2(at.constData(), MNT_DETACH) != 0;
        return !covered_;
    }
    if (covered_ || ::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
        return covered_;
    covered_ = true;
    // The kernel ignores MS_RDONLY on the bind itself, so a second call makes it read-only.
    // covered_ is set before it, so that a cover left writable by a failure here is still taken
    // off.
    return ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

}  // namespace testsupport
