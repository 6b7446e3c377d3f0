#include "DiskRoom.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace platform::DiskRoom {
namespace {

bool keeps(const struct statvfs& disk, qint64 more, qint64 keepFreeBytes)
{
    return qint64(disk.f_bavail) * qint64(disk.f_frsize) - more >= keepFreeBytes;
}

}  // namespace

bool roomFor(int fd, qint64 more, qint64 keepFreeBytes)
{
    struct statvfs disk {};
    return keepFreeBytes <= 0 || ::fstatvfs(fd, &disk) != 0 || keeps(disk, more, keepFreeBytes);
}

bool roomForFileIn(const QString& path, qint64 more, qint64 keepFreeBytes)
{
    struct statvfs disk {};
    return keepFreeBytes <= 0 ||
           ::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disk) != 0 ||
           keeps(disk, more, keepFreeBytes);
}

}  // namespace platform::DiskRoom
