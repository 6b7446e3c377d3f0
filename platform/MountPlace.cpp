// A folder's place: the kernel names the folder's path (its descriptor's
// link in /proc/self/fd) and the mount it lies on (statx's mount number,
// Linux 5.8 on; before, the longest mount point of its device above it),
// and the mount table that mount's point and root.
#include "MountPlace.h"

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

// A line of /proc/self/mountinfo: "36 35 98:0 /root /point options ...".
struct Mount {
    quint64 id = 0;
    QByteArray device;  // "major:minor"
    QByteArray root;
    QByteArray point;
};

// The table writes a space, a tab, a line feed and a backslash of a path as
// "\040", "\011", "\012" and "\134".
QByteArray unescaped(const QByteArray& field)
{
    QByteArray bytes;
    for (qsizetype at = 0; at < field.size(); ++at) {
        bool octal = false;
        const int code = at + 3 < field.size() && field.at(at) == '\\' ? field.mid(at + 1, 3).toInt(&octal, 8) : 0;
        if (octal) {
            bytes.append(char(code));
            at += 3;
        } else {
            bytes.append(field.at(at));
        }
    }
    return bytes;
}

QList<Mount> mountTable()
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    QList<Mount> mounts;
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 5)
            mounts.append({fields[0].toULongLong(), fields[2], unescaped(fields[3]), unescaped(fields[4])});
    }
    return mounts;
}

bool lies(const QByteArray& path, const QByteArray& point)
{
    return point == "/" || path == point || path.startsWith(point + '/');
}

// The mount holding the path: the one of the kernel's number, or where the
// kernel cannot tell it, the last mount of the device at the longest mount
// point above the path.
const Mount* holding(const QList<Mount>& table, quint64 id, const QByteArray& device, const QByteArray& path)
{
    const Mount* found = nullptr;
    for (const Mount& mount : table) {
        if (id != 0 && mount.id == id)
            return &mount;
        if (id == 0 && mount.device == device && lies(path, mount.point) &&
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
    const QByteArray path(link, length);
    const quint64 id = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    const QByteArray device = QByteArray::number(info.stx_dev_major) + ':' + QByteArray::number(info.stx_dev_minor);
    const QList<Mount> table = mountTable();
    const Mount* mount = holding(table, id, device, path);
    if (!mount || !lies(path, mount->point))
        return QString();
    const QByteArray beneath = mount->point == "/" ? path : path.mid(mount->point.size());
    return QDir::cleanPath(QFile::decodeName(mount->root + '/' + beneath));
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
