// The free space a program leaves on the disk it writes downloads and logs
// to: a server that sends more, or a log that would grow into the margin,
// stops there, so that the store's database and the other programs on the
// same disk keep room to work.
#pragma once

#include <QString>

namespace platform::DiskRoom {

constexpr qint64 kMarginBytes = 64LL * 1024 * 1024;

// Whether the disk keeps at least keepFreeBytes free after more bytes are
// written to it: the disk of the open file, or of the folder a path lies in
// (the path itself may not exist yet). A disk that cannot tell, or a margin
// of 0, says yes: the write itself finds out.
bool roomFor(int fd, qint64 more, qint64 keepFreeBytes);
bool roomForFileIn(const QString& path, qint64 more, qint64 keepFreeBytes);

}  // namespace platform::DiskRoom
