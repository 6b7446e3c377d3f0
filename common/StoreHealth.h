// StoreHealth: whether the store database a program works on is still there,
// as every program that runs all day must ask it. After a statement failed,
// the connection's errors say whether the store is gone (a stopped or
// restarted server, an ended session, an SQLite file that can no longer be
// read or written), only busy (another program's lock, a cancelled statement,
// a deadlock) or neither (the statement's own fault, a value it could not
// take); a store that no longer answers the simplest question counts as gone.
//
// An SQLite store is also watched as a file (platform::SqliteFileWatch, which
// the data layer asks before every statement): a file taken away is a store
// gone, opened again when it is back; a file put in its place, or a backup
// copied over it, is a store replaced outside SQLite: nothing is read from or
// written into it, and it is opened again only as the store's guard admits it.
#pragma once

#include <AdoConnection.h>
#include <SqliteFileWatch.h>

#include <QString>
#include <memory>
#include <sys/types.h>

namespace StoreHealth {

enum class Fault { None, Busy, Full, Gone };

// The SQLite store's file as it was opened; nothing to watch on a server.
class StoreFile {
public:
    // After the connection opened: the file it names, as it is now.
    void remember(const platform::AdoConnection& connection);
    // What became of the file since it was opened: None while the path
    // names the file opened, changed only through SQLite (always on a
    // server); Busy while another program holds the store's record, and
    // Unsettled while the file's change cannot be judged yet (looks that
    // tell nothing yet, SqliteFileWatch::lookAgain).
    platform::SqliteFileWatch::Change change() const;
    const QString& path() const { return path_; }
    // What is logged for the change found: "找不到資料庫檔案:" and the path
    // when it is gone, or the restore command to use when another file took
    // its place, each with its way out.
    QString replacedText(platform::SqliteFileWatch::Change found) const;
    // The opened session's guard refuses the file (see SqliteFileWatch).
    bool refused() const;

private:
    QString path_;  // empty for a server
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // The opened session's watch, while the session lives.
    std::weak_ptr<platform::SqliteFileWatch> watch_;
};

// What the errors of a failed call on a store of the engine say of it.
Fault faultOf(const QList<platform::AdoError>& errors, platform::AdoConnection::Engine engine);
// What the last failed call on the connection says of the store.
Fault faultOfLastError(const platform::AdoConnection& connection);
// Whether the session still answers SELECT 1.
bool answers(platform::AdoConnection& connection);
// After a statement on the connection failed: Gone when its errors say so,
// when the store's file is no longer the one opened, or when the session no
// longer answers; Busy when its errors say so; else None (the statement's
// own fault). Ask before anything else runs on the connection.
Fault faultAfterFailure(platform::AdoConnection& connection, const StoreFile& file);
// The same with the failed call's errors taken before anything else ran on
// the connection (a rollback since, which clears them).
Fault faultAfterFailure(platform::AdoConnection& connection, const StoreFile& file,
                        const QList<platform::AdoError>& errors);

// What a screen says of a write its store's full disk refused: "資料庫磁碟已滿"
// and the store's words, and that the change was not kept.
QString fullDiskText(const QString& reason);

// Whether a reason a program was refused its store is one of the store
// guard's refusals that only a person can end (a backup to put in, a log to
// move aside, a second name to remove; SqliteFileWatch::describe), so that
// it is said as such and not as a connection that comes back by itself.
bool needsPerson(const QString& reason);
// Whether a reason a program was refused its store is only a lock another
// program holds on the store's record (a checkpoint, a restore under way):
// nothing new of the store, tried again at the next step.
bool onlyBusy(const QString& reason);
// Whether a reason a program was refused its store is the guard's words for
// a store whose disk or folder is not in its place (StoreDisk::Away).
bool saysDiskAway(const QString& reason);

// Opens the store from its connection text as ConnectADO opens it (the
// store's tables, names and numbering prepared, statements limited to
// commandSeconds), but without an error-log entry: a screen that tries again
// every few seconds while its store is away says once what failed. False,
// with the store's own reason, when it cannot be reached.
bool open(const QString& connectionText, platform::AdoConnection& connection, int commandSeconds, QString& reason);

// The store's own words for the last failed call on the connection (the
// driver's reason a connect failed: "Connection refused"); empty when none.
QString lastReason(const platform::AdoConnection& connection);

// What a screen says of its connect that found no store: "連線錯誤:", the
// store's reason, and the connection text with its password masked in
// parentheses after it.
QString connectErrorText(const QString& connectionText, const QString& reason);

// The kitchen's screens never create a store: opening an SQLite file that is
// not there would make an empty one and show an empty screen. When the
// connection text names an SQLite file that does not exist, the reason to
// show ("找不到資料庫檔案:" and its path); else empty.
QString missingStoreFile(const QString& connectionText);

}  // namespace StoreHealth
