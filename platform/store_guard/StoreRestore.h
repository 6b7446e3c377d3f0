// StoreRestore: puts a backup into the embedded store (an SQLite file such as
// STORE.db) while the programs run, as restore-store.sh asks of the
// restore-store program beside it.
//
// The backup goes in through SQLite's backup interface as one write into
// the store's write-ahead log: every running program reads the backup's rows
// at its next read, as it reads any other program's change, and the old log
// is never replayed over them. The running numbers never go back: the
// backup gets the highest of its own, the record's and the second mark's
// (see SqliteCheckpointRecord, StoreNumbersMark), and the live store's as
// they stand while the restore holds the store's write lock. The numbers
// are read and the backup put in under that one lock, so a commit that
// comes meanwhile waits for the restore and gets a number above the
// backup's: none is given twice, whatever is imported meanwhile. Then the
// log is copied into the file and emptied, and the file it leaves is
// recorded as the programs record their checkpoints, by the same code.
//
// Refused, with the store left as it was: a backup that is no SQLite file,
// no store with the given tables, damaged, or the store itself (but see
// --new-disk below); a path that no program has used as its store (no
// checkpoint record beside it, and the install does not name it); one that holds something other than an SQLite
// file where no store was. A store file that is gone, or a file that holds
// no database where the store was (an empty one that sqlite3 left there),
// gets the backup in its place; the log the store left is kept aside beside
// it, and so is a file that holds something, under another name. So is a
// log that is not the store file's own, once no program of the system has
// the store open. Programs that still have a store that is gone open are
// named with their process numbers.
//
// A store whose disk is away (its path no longer lies under the mount the
// programs took it up on, StoreDisk) is refused with nothing changed: what
// lies at the path is an older copy under the mount, or nothing, and a
// backup put in there would be a second store that vanishes with its orders
// when the disk is back. Only a disk lost for good is given up, by asking
// for a new disk (--new-disk): the backup goes in where the path lies now,
// and that is the store's place from then on. The backup may then be the
// file at the path itself: the store copied off its disk without its times,
// which nothing else tells from an older copy, or its own disk written to
// while it was mounted elsewhere, which nothing else tells from a clone, is
// taken up where it lies with every order on it, its numbers above every
// one given.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace platform::StoreRestore {

struct Request {
    QString store;
    QString backup;
    QStringList tables;  // every store of the system has them
    // The install's programs used this store (their LastStore.txt names
    // it): it is the store even where its checkpoint record is gone too.
    bool usedByTheInstall = false;
    // The store's disk is lost for good: the store starts afresh where its
    // path lies now.
    bool newDisk = false;
    int writeWaitMs = 30000;  // for a program that is writing
    // For programs that refused a log not the file's own to let the store go
    // (they try again after a pause of up to 30 s).
    int sessionsWaitMs = 45000;
    // For readers, before the log is emptied: less than a program waits for
    // the record (10 s) when it finds the file changed.
    int truncateWaitMs = 3000;
    // Run on the backup's copy just before its pages go in (under the
    // store's locks, its key and numbers set): what the caller changes in
    // what goes in. False, with the reason, leaves the store as it was.
    std::function<bool(sqlite3* copy, QString& failure)> amendCopy = nullptr;
};

// The restore; what it did on the way goes to `notes`, one line each; false
// with the reason in `failure`. backupsNumbers, when given, gets the running
// numbers the backup itself had given (SqliteRunningNumbers' lines, read
// before they were raised): the moment it was taken, as its numbers tell.
bool run(const Request& request, QStringList& notes, QString& failure, QByteArray* backupsNumbers = nullptr);

}  // namespace platform::StoreRestore
