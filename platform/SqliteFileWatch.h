// SqliteFileWatch: whether the SQLite file a session works on is still the
// file it opened, changed only through SQLite.
//
// The programs share one store file in WAL mode. Their writes go into the
// write-ahead log beside the file; the file itself changes only when a
// checkpoint (of any program) copies the log into it, and every checkpoint
// shows in the log's shared index before it writes (the frames it attempts)
// and after (the frames it copied, or a log started anew). A file whose size,
// modification time or change counter (header bytes 24..27) moved while that
// index did not was written by something else: a backup copied over it in
// place. Another file at the path is one renamed over it, with the old log
// still beside it. Either way the session's pages and the log belong to the
// old file, and replaying them over the new one mixes two stores. So:
//  - a session that finds its file changed never trusts it again: the data
//    layer runs no statement on it and closes it without the checkpoint
//    SQLite does at close;
//  - this program opens that path again only once the log beside it has been
//    rewritten through SQLite (restore-store.sh restores a backup that way,
//    and leaves the log empty), or the log is gone.
// A file that is only missing (deleted, or its share away) is a lost store as
// before: the same file may come back, and nothing else lies at the path.
#pragma once

#include <QString>
#include <QtGlobal>
#include <sys/types.h>

class QSqlDatabase;
struct sqlite3;

namespace platform {

class SqliteFileWatch {
public:
    enum class Change { None, Missing, Moved, ChangedInPlace };

    // For the session just opened on the file at path; walMode: the session
    // runs with a write-ahead log (only then can it tell a change in place).
    SqliteFileWatch(const QSqlDatabase& session, const QString& path, bool walMode);

    // What became of the file since the session opened it. Moved and
    // ChangedInPlace stay (the session never trusts the file again) and make
    // the path wait for a restore in this program.
    Change check();
    Change change() const { return change_; }
    const QString& path() const { return path_; }
    // Before the session closes: a file that is no longer the one opened gets
    // no checkpoint (the old log would be written into it).
    void beforeClose();

    // What a program logs and shows for the change.
    static QString describe(Change change, const QString& path);
    // Before a session opens the path: false, with the text to show, while
    // this program found the file at the path replaced and the log beside it
    // has not been rewritten since.
    static bool mayOpen(const QString& path, QString& reason);

    // SQLITE_CANTOPEN: what the data layer reports for a file that is not
    // the one the session opened.
    static constexpr long kNativeError = 14;

private:
    // The file's place and what it holds, as the watch compares them.
    struct FileState {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        quint32 changeCounter = 0;
        bool operator==(const FileState&) const = default;
    };
    // The log's shared index as far as checkpoints move it.
    struct CheckpointMark {
        bool known = false;
        quint64 salts = 0;
        quint32 backfilled = 0;
        quint32 attempted = 0;
        bool operator==(const CheckpointMark&) const = default;
    };

    // The file at the path as it is now; false when there is none.
    bool look(dev_t& device, ino_t& inode, FileState& state) const;
    quint32 readChangeCounter() const;
    CheckpointMark readMark() const;
    bool explained(const CheckpointMark& now) const;
    void distrust(Change change);

    sqlite3* handle_ = nullptr;
    QString path_;
    bool walMode_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    FileState state_;
    CheckpointMark mark_;
    Change change_ = Change::None;
};

}  // namespace platform
