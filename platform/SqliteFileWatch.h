// SqliteFileWatch: whether the SQLite file a session works on is still the
// file it opened, changed only by the system's checkpoints.
//
// The programs share one store file in WAL mode. Their writes go into the
// write-ahead log beside the file; the file itself changes only when a
// checkpoint copies the log into it. Every checkpoint of the programs (the
// one after a commit that left the log long, the one as a session closes,
// SQLite's own at close included) and restore-store.sh's are made under the
// store's checkpoint record and recorded in it (see SqliteCheckpointRecord):
// SQLite's automatic checkpoint after a commit is replaced. So before every
// statement the watch looks at the file (one stat): the identity the
// session last saw is the file unchanged; another one is another program's
// checkpoint only when the record names it. Anything else wrote the file: a
// backup copied over it in place, or a program outside the system (the
// sqlite3 command) that checkpointed it; another inode at the path is a file
// renamed over it, with the old log still beside it. Whatever ran in
// between, the session's pages and the log belong to the old file, and
// replaying them over the new one mixes two stores. So:
//  - a session that finds its file changed never trusts it again: the data
//    layer runs no statement on it, it makes no checkpoint, and it closes
//    without the one SQLite makes at close;
//  - no program opens the path while the record names another file: only
//    restore-store.sh, which puts a backup in through SQLite and records the
//    file it leaves, makes the programs use it again.
// A file that is only missing (deleted, or its share away) is a lost store as
// before: the same file may come back. A file the session's open made (a new
// store) is recorded as it is, as is a store that has no record yet.
#pragma once

#include "SqliteCheckpointRecord.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QSqlDatabase;
struct sqlite3;

namespace platform {

class SqliteFileWatch {
public:
    enum class Change { None, Missing, Moved, ChangedInPlace };

    // For the session just opened on the file at path; walMode: the session
    // runs with a write-ahead log (only then can it tell a change in place);
    // createdByOpen: the file was not there before the session opened it.
    SqliteFileWatch(const QSqlDatabase& session, const QString& path, bool walMode, bool createdByOpen);
    ~SqliteFileWatch();
    SqliteFileWatch(const SqliteFileWatch&) = delete;
    SqliteFileWatch& operator=(const SqliteFileWatch&) = delete;

    // What became of the file since the session last looked. Moved and
    // ChangedInPlace stay (the session never trusts the file again).
    Change check();
    Change change() const { return change_; }
    const QString& path() const { return path_; }
    // Around the session's close: the file still trusted gets its
    // checkpoint, and SQLite's own at close, recorded after the close; a file
    // put over the store gets neither.
    void beforeClose();
    void afterClose();

    // What a program logs and shows for the change.
    static QString describe(Change change, const QString& path);
    // Before a session opens the path: false, with the text to show, while
    // the store's checkpoint record names another file than the one there.
    static bool mayOpen(const QString& path, QString& reason);

    // SQLITE_CANTOPEN: what the data layer reports for a file that is not
    // the one the session opened.
    static constexpr long kNativeError = 14;

private:
    // SQLite's write-ahead-log hook, after every commit of the session.
    static int afterCommit(void* watch, sqlite3* handle, const char* database, int logFrames);
    // The file as the session first sees it, against the record.
    void takeUp(bool createdByOpen);
    // Under the record's exclusive lock: a checkpoint of the session, marked
    // in the record and (recordNow) recorded; false when none was made.
    bool checkpoint(SqliteCheckpointRecord& record, bool recordNow);
    // Under the record's lock: the file now is the one the session last saw
    // or the one the record names (then the session takes it as seen).
    bool stillKnown(const SqliteCheckpointRecord& record);
    void distrust(Change change);

    sqlite3* handle_ = nullptr;
    QString path_;
    bool walMode_ = false;
    StoreFileIdentity seen_;  // the file as the session last knew it
    Change change_ = Change::None;
    // From beforeClose to afterClose: the record's lock, and the numbers the
    // session read last.
    std::unique_ptr<SqliteCheckpointRecord> closing_;
    QByteArray closingNumbers_;
};

}  // namespace platform
