// SqliteFileWatch: the guard on the store file the programs share, for one
// session of the data layer.
//
// The store is an SQLite file in WAL mode: the programs' writes go into the
// write-ahead log beside it, and the file itself changes only when a
// checkpoint copies the log into it. The harm the guard stops is a log, or a
// running session's pages, put over a file they do not belong to (a backup
// copied or renamed over the store, a file put in its place), and running
// numbers that go back. So:
//  - A session that opens while no other session of the system has the store
//    open (SqliteStoreSessions) takes the file up as it stands, whatever was
//    done to it meanwhile (edited with sqlite3, vacuumed, moved, its owner or
//    times changed, a backup put in), as long as no log with frames lies
//    beside it. One that does lie beside it must belong to the file: the file
//    the checkpoint record names, by its size, modification time and pages,
//    on whichever disk (a store folder copied whole with its times keeps it).
//    A file that changed since the record gets running numbers above the
//    recorded ones.
//  - A session that opens while others run must find the very file they
//    work on: the one the record names.
//  - While it runs, a session looks at the file before every statement (one
//    stat). Only its contents count: another inode at the path is a file
//    renamed over the store; another size or modification time must be
//    another program's checkpoint, which the record names. A change of the
//    change time alone (chmod, chown, a second name, a backup tool resetting
//    access times) is none.
//  - Every checkpoint of the programs (after a commit that left the log long,
//    and as a session closes) is made under the record's lock: marked before
//    it touches the file, then checked (the file's kept pages read as the
//    file or the log gave them, so a copy that landed meanwhile is found),
//    then recorded once a later write would stamp the file with another
//    time. A checkpoint that a program left marked when it ended is checked
//    the same way by the next program that looks, and finished.
//  - A session that finds its file replaced never trusts it again: the data
//    layer runs no statement on it, and it closes without a checkpoint.
//  - A file that is missing (moved aside, a share away) is a lost store; no
//    session creates a new one where a log, a record or sessions of one are,
//    and the same file put back is taken up with its log.
// The record belongs to the file, not to a spelling of its path: the path is
// the file's real one (links resolved), as SQLite names its log. A file with
// a second name (a hard link) is refused: SQLite would keep a log for each
// name and mix both into the one file.
#pragma once

#include "SqliteCheckpointRecord.h"
#include "SqliteStoreSessions.h"
#include "StoreFileIdentity.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSqlDatabase;
struct sqlite3;

namespace platform {

class SqliteWriteAheadLog;

class SqliteFileWatch {
public:
    // Missing: no file at the path (waits for it); Busy: the record stayed
    // locked (a restore under way). The others are refusals: Moved and
    // ChangedInPlace a file put over the store while sessions ran;
    // ForeignLog a log beside a file it does not belong to; TwoNames a
    // file with a second name.
    enum class Change { None, Missing, Busy, Moved, ChangedInPlace, ForeignLog, TwoNames };

    // For the store file at path (its real path).
    explicit SqliteFileWatch(const QString& path);
    ~SqliteFileWatch();
    SqliteFileWatch(const SqliteFileWatch&) = delete;
    SqliteFileWatch& operator=(const SqliteFileWatch&) = delete;

    // Before the session opens the file: takes the record's lock (held until
    // takeUp) and joins the store's sessions. False, with change() saying
    // why, when the file may not be opened now. mayCreate: no file is there
    // and nothing of a store either, so the open may make a new one.
    bool beforeOpen(bool& mayCreate);
    // The session opened the file, before its first statement: whether it
    // may use it.
    bool admit(const QSqlDatabase& session);
    // Once the session runs in WAL mode (walMode false: it could not; only
    // missing and renamed files are told then): records the file, raises
    // the numbers of a file that changed while no session ran, and finishes
    // a checkpoint left marked. False when the file turned out replaced.
    bool takeUp(bool walMode);
    // Whether the last take-up found the file changed since the record while
    // no program had it open (the programs log it).
    bool changedWhileStopped() const { return changedWhileStopped_; }

    // What became of the file since the session last looked. The refusals
    // stay (the session never trusts the file again).
    Change check();
    Change change() const { return change_; }
    bool trusted() const { return !refusal(change_); }
    const QString& path() const { return path_; }
    // Around the session's close: the session's last checkpoint, recorded,
    // and SQLite's own at close never (it would not be checked).
    void beforeClose();
    void afterClose();

    // What a program logs and shows for the change.
    static QString describe(Change change, const QString& path);
    static bool refusal(Change change);
    // The real path of a store file named by path (links resolved, also
    // for a file that is not there yet).
    static QString realPath(const QString& path);

    // Tests only: called inside every checkpoint, once the log is copied
    // into the file and before the file is checked and recorded (a program
    // killed there, a copy landing there).
    static void setInsideCheckpointForTests(std::function<void()> call);

    // What the data layer reports for a file that may not be used:
    // SQLITE_CANTOPEN, or SQLITE_BUSY while the record stays locked.
    static long nativeError(Change change) { return change == Change::Busy ? 5 : 14; }

private:
    enum class Mode { Passive, Truncate };
    // SQLite's write-ahead-log hook, after every commit of the session.
    static int afterCommit(void* watch, sqlite3* handle, const char* database, int logFrames);
    // The file at the path now (`now`), still the inode the session opened;
    // false when it is missing or another (change() says which).
    bool sameFileNow(StoreFileIdentity& now);
    // Under the record's lock: whether the file now is the one the record
    // names (or the one a checkpoint left marked was writing).
    bool recordExplains(const SqliteCheckpointRecord& record, const StoreFileIdentity& now,
                        bool moveKeepsIt) const;
    // Under the record's exclusive lock: a checkpoint of the session, marked,
    // checked and recorded; false when none was made.
    bool checkpoint(SqliteCheckpointRecord& record, Mode mode);
    // Under the record's exclusive lock: records the file as it is now.
    bool recordFile(SqliteCheckpointRecord& record);
    // The file changed and the record holds the mark of a checkpoint whose
    // maker ended: checked against the mark and finished here.
    Change finishInterrupted();
    Change distrust(Change change);

    QString path_;
    sqlite3* handle_ = nullptr;
    bool walMode_ = false;
    StoreFileIdentity seen_;  // the file as the session last knew it
    Change change_ = Change::None;
    std::unique_ptr<SqliteCheckpointRecord> record_;  // held from beforeOpen to takeUp, and around the close
    std::unique_ptr<SqliteStoreSessions> sessions_;
    bool finishCheckpoint_ = false;
    // The log's frames when the last checkpoint could not copy them all (a
    // reader held it back); 0 after one that copied the whole log.
    int framesLeftByLastCheckpoint_ = 0;
    bool changedWhileStopped_ = false;
};

}  // namespace platform
