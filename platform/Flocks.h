// The kernel's whole-file locks (flock): taking one without waiting, and
// the kernel's table of who holds one.
#pragma once

#include <QList>

#include <sys/types.h>

namespace platform {

// flock(fd, kind | LOCK_NB), asked again when a signal cut it short; errno
// says why it failed (EWOULDBLOCK: another holds it).
bool flockWithoutWaiting(int fd, int kind);

// One write lock of the kernel's table: the process that took it, and its
// file.
struct FlockHolder {
    qint64 pid = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// The write locks taken with flock by other processes than this one
// (/proc/locks; empty where it cannot be read).
QList<FlockHolder> otherProcessesFlocks();

}  // namespace platform
