// MountTable: the file systems mounted, as the kernel lists them for this
// process (/proc/self/mountinfo): for each, the kernel's number of the mount
// while it stays, its device, the folder of its file system it shows (its
// root: a bind mount of a subfolder names the subfolder), where it is
// mounted, and its type and source. What a store's disk and an upload's
// folder are known by, whatever device number a disk comes back under.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform::MountTable {

struct Mount {
    quint64 id = 0;  // 0: not told
    QString device;  // "major:minor"
    QString root;
    QString point;   // empty: the mount could not be told
    QString type;
    QString source;
};

// The table as it is now (empty where it cannot be read), in its order: a
// mount later in it may be stacked over an earlier one at the same point.
QList<Mount> read();
// Whether the path lies at or under the mount point.
bool under(const QString& path, const QString& point);

}  // namespace platform::MountTable
