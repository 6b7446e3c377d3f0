// SqliteStoreSessions: whether a program of the system has the store open.
// Each session holds a shared lock (flock) on "<file>-sessions" beside the
// store from before it opens the file until after it closed it; the kernel
// lets the lock go however the program ends. A session that finds no other
// holder is the store's first: nothing has the file open, so whatever was
// done to it meanwhile (edited with sqlite3, vacuumed, moved, a backup put
// in) can be taken up as it stands, unless a write-ahead log beside it
// would put pages into it (see SqliteFileWatch).
// Joining and leaving are asked under the checkpoint record's exclusive
// lock, so two programs never both take themselves for the first.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform {

class SqliteStoreSessions {
public:
    // device: that of the store file the program opens (0: any); the
    // sessions' lock file is then joined only beside it (see
    // StoreSideFile::open).
    explicit SqliteStoreSessions(const QString& storePath, quint64 device = 0);
    ~SqliteStoreSessions();  // the session has left
    SqliteStoreSessions(const SqliteStoreSessions&) = delete;
    SqliteStoreSessions& operator=(const SqliteStoreSessions&) = delete;

    // Joins the store's sessions, waiting up to waitMs for a session that
    // is leaving; false when the lock file cannot be had (a folder the
    // program may not write) or the wait ran out.
    bool join(int waitMs);
    // After join: no other session was open.
    bool first() const { return first_; }
    // Before the session closes: whether no other session is open now. The
    // session then holds the lock alone until it has left, so none joins
    // meanwhile.
    bool lastOne();

    static QString pathFor(const QString& storePath);
    // Whether no session has the store open, waiting up to waitMs for those
    // that have to let it go; asked under the record's exclusive lock (none
    // joins meanwhile). The sessions file is never made here.
    static bool noneOpen(const QString& storePath, int waitMs);
    // Whether a session of the system has the store at the path open now:
    // it holds its lock on that very sessions file (held open as a place
    // while the kernel's locks are read, so that its device and inode name
    // no other file).
    static bool heldAt(const QString& storePath);
    // Whether a program holds SQLite's lock on the file (device and inode)
    // by whatever name, as the kernel lists its locks.
    static bool lockedBySqlite(quint64 device, quint64 inode);
    // The same, by this program: a descriptor of the file it closes would
    // drop those locks.
    static bool lockedBySqliteHere(quint64 device, quint64 inode);
    // Whether any client of SQLite, of the system or not (sqlite3, a
    // reporting tool), has the store open: it holds a lock on the file or
    // on its index (-shm) for as long as it does. Such a client never joins
    // the sessions, and reads the log by the index it has mapped.
    static bool openToSqlite(const QString& storePath);
    // The same, by another program than this one (whose own sessions, once
    // opened, hold their locks too).
    static bool openElsewhere(const QString& storePath);
    // Whether a client of SQLite, of the system or not, is copying the
    // store's log into the file right now: it holds SQLite's checkpoint lock
    // on the index (-shm) from before it writes the first page until it has
    // counted the frames copied, which it does only after it synced the file.
    static bool checkpointUnderWay(const QString& storePath);
    // Whether a client of SQLite, of the system or not, is writing the
    // store right now: it holds SQLite's write lock on the index from before
    // it writes the first frame of a transaction until it has named its
    // commit in the index (or rolled back).
    static bool writerUnderWay(const QString& storePath);
    // The programs that have the store open, sessions of the system and
    // other clients of SQLite alike, as a person finds them: the command
    // each was started with and its process number ("ZAN /KC01 (process
    // 4711)"). Empty when the kernel names none.
    static QStringList holders(const QString& storePath);

private:
    QString storePath_;
    quint64 device_ = 0;
    int descriptor_ = -1;
    bool first_ = false;
};

}  // namespace platform
