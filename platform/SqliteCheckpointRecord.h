// SqliteCheckpointRecord: the store file as the system's last checkpoint
// left it, kept beside the file as "<file>-checkpoint".
//
// In WAL mode the store file changes only when a checkpoint copies the
// write-ahead log into it. The programs make every checkpoint under this
// record's lock, and write the file's identity into the record before they
// let go of it: device, inode, size, modification and change times.
// restore-store.sh does the same when it puts a backup in. So a session that
// finds the file other than it last saw asks the record: the identity
// recorded is another program's checkpoint, any other is a file put over
// the store (copied with cp, renamed with mv) or written by a program
// outside the system. A copy cannot carry the identity over: its inode is
// the store's or a new one, the kernel sets the change time of every write,
// and an identity is recorded only once the clock the kernel stamps files
// with has moved past the file's times, so a later write gives other times.
// The record also keeps the running numbers as the checkpoint left them
// (SQLite's AUTOINCREMENT counters and xxNO's next numbers, as CSV lines
// "seq,<table>,,,<number>" and "no,<type>,<code>,<by>,<next>"): a copy put
// over the file destroys the only place some of them were, and
// restore-store.sh gives numbers above them.
//
// A checkpoint is marked in the record ("checkpointing " and the identity
// of the file as it found it) before it touches the file, and the mark is
// replaced by the identity it leaves once that is recorded. A program that
// ends in between (killed, a power cut) lets go of the lock with the mark
// still there: whoever takes the lock next knows that the same file was
// changed by the system's own checkpoint, and takes it up rather than
// refusing the store for good. (A copy put over the file in place in that
// same instant would be taken up with it.)
//
// The lock is flock(2) on the record, never a lock on SQLite's own files:
// a descriptor of the program's own on those, once closed, would drop the
// sessions' POSIX locks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace platform {

// A file as the kernel describes it; two are equal only when nothing wrote
// either between the two looks.
struct StoreFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const StoreFileIdentity&) const = default;
    bool sameFile(const StoreFileIdentity& other) const { return device == other.device && inode == other.inode; }
    // The file at the path now; false when there is none.
    static bool of(const QString& path, StoreFileIdentity& identity);
};

class SqliteCheckpointRecord {
public:
    // Interrupted: a checkpoint was marked and its maker ended before it
    // recorded the file it left; read gives the file as it found it.
    enum class Contents { Recorded, None, Unreadable, Interrupted };

    explicit SqliteCheckpointRecord(const QString& storePath);
    ~SqliteCheckpointRecord();  // lets go of the lock
    SqliteCheckpointRecord(const SqliteCheckpointRecord&) = delete;
    SqliteCheckpointRecord& operator=(const SqliteCheckpointRecord&) = delete;

    // Shared, to read the record; exclusive, to checkpoint and write it
    // (the record is made when missing). Waits up to waitMs; false when the
    // lock was not had in time, or the record cannot be opened to write.
    // A shared lock on a record that does not exist is had at once.
    bool lock(bool exclusive, int waitMs);
    // Under the lock: the identity recorded (or, Interrupted, the one the
    // checkpoint found).
    Contents read(StoreFileIdentity& identity) const;
    // Under the exclusive lock, before a checkpoint: the mark (synced, so
    // that it outlives a power cut that the checkpoint's writes outlive).
    bool markCheckpointing(const StoreFileIdentity& before);
    // Under the exclusive lock: records the store file as it is once the
    // clock has moved past its times, with the running numbers (as
    // runningNumbers gives them); that identity in `recorded`. False when the
    // file is gone or the record cannot be written.
    bool record(const QByteArray& numbers, StoreFileIdentity& recorded);

    // The store's running numbers as the session reads them now; the tables
    // a store lacks are left out.
    static QByteArray runningNumbers(sqlite3* session);
    static QString pathFor(const QString& storePath);

private:
    QString storePath_;
    int descriptor_ = -1;
};

}  // namespace platform
