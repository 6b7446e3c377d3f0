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

#include <functional>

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
// Read at one moment (see readAtOneMoment), or, where none came, as it was
// last read.
QList<Mount> read();
// The table at one moment, with what `alongside` asks of the kernel at that
// same moment (the mount a path lies on): the kernel gives a long table in
// several reads, a mount or unmount may come between them, and between
// `alongside` and the table. So it is read again where the kernel tells a
// mount or unmount in the mount namespace since the table was opened. False
// where none of a few tries was quiet (a machine mounting and unmounting
// without a pause) or the table cannot be read: nothing is told then.
bool readAtOneMoment(QList<Mount>& table, const std::function<void()>& alongside = {});
// Whether the path lies at or under the mount point.
bool under(const QString& path, const QString& point);

}  // namespace platform::MountTable
