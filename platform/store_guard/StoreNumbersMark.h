// StoreNumbersMark: a second mark of the running numbers a store gave, kept
// outside the store's folder and found by the store's own key (the table
// xxSTOREKEY, drawn once when the store is made), so that it goes wherever
// the store goes and never back with it.
//
// The checkpoint record beside the store keeps the numbers given too, but a
// backup of the store's folder (the store file with its side files, or the
// whole folder the demo keeps everything in) put back brings an older record
// with it, and the numbers given since would be given again. So would a
// nightly copy of the store put back at another path after a disk failed.
// The programs raise the store's numbers above the higher of the two marks,
// and log it when this one was higher.
//
// One file a store, named by its key, in "store-numbers" of the account's
// StoreStateFolder ("zan-store" under $XDG_STATE_HOME, ~/.local/state by
// default), which every install of the account on the PC shares (the demo's ZAN and ZAN_PF
// folder and its KC01/ and ITEMOUT/ stations alike) and which no backup of
// the store's folder holds. A store without a key (an SQLite file that is
// not one of the system's, or one before its tables were made) is marked by
// its real path instead, until it has one. The mark's first line names the
// key (or the path), then come the numbers as CSV lines, as the record keeps
// them (see SqliteRunningNumbers). Each commit adds the numbers it moved
// (what it costs does not grow with the store's age); each checkpoint
// writes the mark afresh, one line a number. Readable by its owner only.
//
// Earlier versions kept the mark beside the settings store, named by a
// digest of the store's path; such a mark is still read (it can only raise
// the numbers), never written.
#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace platform {

class StoreNumbersMark {
public:
    StoreNumbersMark() = default;
    // For the store with the key (empty: none yet), lying at storePath (its
    // real path) now.
    StoreNumbersMark(const QString& storeKey, const QString& storePath);

    // Found by the store's key, not its path.
    bool keyed() const { return !key_.isEmpty(); }
    const QString& path() const { return path_; }
    // The numbers marked (a number may have several lines: the highest
    // counts); empty when there is no mark of the store.
    QByteArray numbers() const;
    // Adds the lines of numbers a commit moved; false when the mark could
    // not be had in waitMs or written.
    bool add(const QByteArray& lines, int waitMs) const;
    // Writes the mark afresh with the higher of each number of its own and
    // of the lines.
    bool merge(const QByteArray& lines, int waitMs) const;

    // The store's key, read through the session ("" when the store has none
    // yet).
    static QString keyOf(sqlite3* session);
    // The folder of the marks.
    static QString folder();

private:
    // The mark's file locked (flock) with the operation; -1 when it cannot
    // be had. create: made (with its folder) when missing.
    int open(int operation, int waitMs, bool create) const;
    QByteArray firstLine() const;
    // What an earlier version marked for the store at its path.
    QByteArray numbersBesideTheSettings() const;

    QString key_;
    QString storePath_;
    QString path_;
};

}  // namespace platform
