// One import service per POS folder, and each POS folder with its store. Two
// install folders of ZAN_PF running at once on the same POS folders would
// split one terminal's orders between two stores that give the same numbers,
// and nobody would notice. So the scan imports only from a folder it holds:
// the kernel's lock (flock) on the folder itself, keyed by the folder's
// identity, so that two spellings of one folder (a link, "D:\POS1\" and
// "D:\POS1") are one lock. The kernel lets the lock go when the holder ends
// however it ends, so a crashed copy never keeps a folder.
//
// The lock alone would hand a folder to whichever copy asks first once its
// holder ends: a stray second install, refused while the store's own
// ZAN_PF ran, would take the terminals' orders into its own store and keep
// them. So a held folder also carries the store it serves, in the file
// "ZAN_PF.STORE" inside it (the POS terminals write only POS*.PRT there):
// the store's own key (StoreSchema::storeKey, drawn once when the store was
// made), which moves with the store, and, for the person who reads it and
// for the marks of earlier versions, which named the store by its path,
// the store's path and the program folder of the service that marked it.
// A service whose store has the mark's key imports from it at once,
// wherever the install went (moved, copied to another disk, reached by
// another path): the mark then names its new place. Only while the store
// the mark names is still at its old place as another file is the install
// a copy beside its original, and refused. A service of another store never
// imports from it, and says so once, naming both stores and the one step
// that hands the folder over (removing that file). The install that marked
// it follows its own settings to another store that is there. A folder
// whose mark cannot be written (a full or read-only disk) is still locked
// and imported from, said once.
//
// A folder another copy of the same store holds is refused (said once, in
// the log grid, the activity log and on the message panel, with that copy's
// process and program) and asked again at each scan: once the other copy
// ends, this one takes it over and says so. A folder on a file system that
// takes no locks (some network shares) is imported from as before, said
// once.
#pragma once

#include "ServiceLog.h"

#include <QHash>
#include <QString>
#include <sys/types.h>

namespace import_service {

class PosFolderLocks {
public:
    explicit PosFolderLocks(const ServiceLog& log) : log_(log) {}
    // The store this service imports into: its name as the marks keep it
    // (LastStore::nameOf) and its key ("" when the store could not give
    // one: its name alone then tells). The folders held for another store
    // go, to be judged again.
    void serveStore(const QString& name, const QString& key);
    ~PosFolderLocks();
    PosFolderLocks(const PosFolderLocks&) = delete;
    PosFolderLocks& operator=(const PosFolderLocks&) = delete;

    // Whether this service imports from the folder of the POS id (the path
    // as the scan names it): held by it now, or on a file system without
    // locks. Once held, asked again at no cost. TakenNow: held from this
    // call on, and its mark may have been written (the folder changed).
    enum class Hold { Refused, Held, TakenNow };
    Hold hold(const QString& posID, const QString& folder);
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
    enum class Said { Nothing, HeldByAnother, OtherStore, NoLocks };

    bool heldElsewhereByUs(const Held& folder) const;
    // The folder's mark names another store: refused, said once.
    bool servesAnotherStore(const QString& posID, const QString& folder, int fd);
    // The folder now held carries this service's store and program folder.
    void markHeld(const QString& posID, const QString& folder, int fd);
    void say(const QString& text) const;

    const ServiceLog& log_;
    QString store_;     // the name
    QString storeKey_;
    QHash<QString, Held> held_;         // folder -> its lock
    QHash<QString, Said> said_;       // folder -> what was said of it last
};

}  // namespace import_service
