// The free space a program leaves on the disk it writes downloads and logs
// to: a server that sends more, or a log that would grow into the margin,
// stops there, so that the store's database and the other programs on the
// same disk keep room to work.
//
// And whether a failed write says its disk is full, which is no fault of
// what was written: it goes through once there is room again.
#pragma once

#include "AdoTypes.h"

#include <QList>
#include <QString>

namespace platform::DiskRoom {

constexpr qint64 kMarginBytes = 64LL * 1024 * 1024;

// Whether the disk keeps at least keepFreeBytes free after more bytes are
// written to it: the disk of the open file, or of the folder a path lies in
// (the path itself may not exist yet). A disk that cannot tell, or a margin
// of 0, says yes: the write itself finds out.
bool roomFor(int fd, qint64 more, qint64 keepFreeBytes);
bool roomForFileIn(const QString& path, qint64 more, qint64 keepFreeBytes);

// Whether a write that failed with the system's error number failed for
// want of room (no space, the user's quota).
bool writeErrorSaysFull(int errorNumber);
// Whether a database's errors (of a failed statement) say its disk is
// full: SQLite's SQLITE_FULL, PostgreSQL's disk_full (53100).
bool storeErrorsSayFull(const QList<AdoError>& errors);

}  // namespace platform::DiskRoom
