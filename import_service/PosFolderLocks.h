// One import service per POS folder. Two install folders of ZAN_PF running
// at once on the same POS folders would split one terminal's orders between
// two stores that give the same numbers, and nobody would notice. So the
// scan imports only from a folder it holds: the kernel's lock (flock) on the
// folder itself, keyed by the folder's identity, so that two spellings of
// one folder (a link, "D:\POS1\" and "D:\POS1") are one lock. Nothing is
// written into the folder: a read-only or full POS disk is locked as any
// other, and the POS terminals see no file of ours. The kernel lets the lock
// go when the holder ends however it ends, so a crashed copy never keeps a
// folder.
//
// A folder another copy holds is refused (said once, in the log grid, the
// activity log and on the message panel, with that copy's process and
// program) and asked again at each scan: once the other copy ends, this one
// takes it over and says so. A folder on a file system that takes no locks
// (some network shares) is imported from as before, said once.
#pragma once

#include "ServiceLog.h"

#include <QHash>
#include <QString>
#include <sys/types.h>

namespace import_service {

class PosFolderLocks {
public:
    explicit PosFolderLocks(const ServiceLog& log) : log_(log) {}
    ~PosFolderLocks();
    PosFolderLocks(const PosFolderLocks&) = delete;
    PosFolderLocks& operator=(const PosFolderLocks&) = delete;

    // Whether this service imports from the folder of the POS id (the path
    // as the scan names it): held by it now, or on a file system without
    // locks. Once held, asked again at no cost.
    bool hold(const QString& posID, const QString& folder);
    // The folder was found missing: its lock goes, so that the folder made
    // again at its path is locked anew.
    void release(const QString& folder);
    // The folder at the path is another one than the one held (made again,
    // a share mounted again, between two scans): the same.
    void releaseIfReplaced(const QString& folder, quint64 device, quint64 inode);
    // The service stopped: another copy may take the folders.
    void releaseAll();

private:
    struct Held {
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };
    enum class Said { Nothing, HeldByAnother, NoLocks };

    bool heldElsewhereByUs(const Held& folder) const;
    void say(const QString& text) const;

    const ServiceLog& log_;
    QHash<QString, Held> held_;         // folder -> its lock
    QHash<QString, Said> said_;       // folder -> what was said of it last
};

}  // namespace import_service
