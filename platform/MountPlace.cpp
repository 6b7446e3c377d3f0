// A folder's place: the kernel names the folder's path (its descriptor's
// link in /proc/self/fd) and the mount it lies on (statx's mount number,
// Linux 5.8 on; before, the longest mount point of its device above it),
// and the mount table that mount's point and root.
#include "MountPlace.h"

#include "MountTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::MountPlace {
namespace {

// The mount holding the path: the one of the kernel's number, or where the
// kernel cannot tell it, the last mount of the device at the longest mount
// point above the path.
using MountTable::Mount;

const Mount* holding(const QList<Mount>& table, quint64 id, const QString& device, const QString& path)
{
    const Mount* found = nullptr;
    for (const Mount& mount : table) {
        if (id != 0 && mount.id == id)
            return &mount;
        if (id == 0 && mount.device == device && MountTable::under(path, mount.point) &&
            (!found || mount.point.size() >= found->point.size()))
            found = &mount;
    }
    return found;
}

}  // namespace

QString ofFolder(int folderFd)
{
    char link[PATH_MAX];
    const QByteArray fdPath = "/proc/self/fd/" + QByteArray::number(folderFd);
    const ssize_t length = ::readlink(fdPath.constData(), link, sizeof link);
    struct statx info {};
    if (length <= 0 || length >= ssize_t(sizeof link) || link[0] != '/' ||
        ::statx(folderFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0)
        return QString();
    const QString path = QFile::decodeName(QByteArray(link, length));
    const quint64 id = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    const QString device = QStringLiteral("%1:%2").arg(info.stx_dev_major).arg(info.stx_dev_minor);
    const QList<Mount> table = MountTable::read();
    const Mount* mount = holding(table, id, device, path);
    if (!mount || !MountTable::under(path, mount->point))
        return QString();
    const QString beneath = mount->point == u'/' ? path : path.mid(mount->point.size());
    return QDir::cleanPath(mount->root + u'/' + beneath);
}

QString ofPath(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    const QString place = ofFolder(fd);
    ::close(fd);
    return place;
}

}  // namespace platform::MountPlace
