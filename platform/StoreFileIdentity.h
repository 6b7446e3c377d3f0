// StoreFileIdentity: a store file as the kernel describes it (device, inode,
// size, modification and change times) and as some of its pages read, each
// page with the contents it may have. It is what the checkpoint record
// keeps of the file a checkpoint left, and what a checkpoint under way
// marks of the file it found.
//
// What counts as the same file depends on who asks:
//  - a session that has the file open: the same device and inode, size and
//    modification time (sameStamp). The change time alone moves with a
//    chmod, a chown, a second name or a backup tool that resets the access
//    time; none of them touches a byte.
//  - a start that finds a log beside the file and no session open: the same
//    size and modification time (movedWhole), on whichever device or inode,
//    the time as finely as the copy kept it: the store folder copied whole
//    with its times (cp -a keeps nanoseconds, tar's usual format whole
//    seconds), or a disk mounted again, still holds the log's own file.
//  - always: each page kept reads as one of its contents (pagesAllow). A
//    backup made with sqlite3's .backup never does: SQLite raises the schema
//    counter in the first page of every backup it writes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace platform {

class SqliteWriteAheadLog;
class StoreFilePages;

struct StoreFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 links = 1;  // names the file has; never kept in the record
    // Page number -> the digests its contents may have (StoreFilePages).
    QMap<quint32, QList<QByteArray>> pages;
    // A checkpoint's mark: the salts of the log it was copying (empty else).
    QByteArray logSalts;

    bool sameFile(const StoreFileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool sameContentsStamp(const StoreFileIdentity& other) const
    {
        return size == other.size && modifiedNs == other.modifiedNs;
    }
    bool sameStamp(const StoreFileIdentity& other) const { return sameFile(other) && sameContentsStamp(other); }
    // The file now (`copy`) is this one copied with its times, which the
    // copy may have kept to the microsecond or the second only.
    bool movedWhole(const StoreFileIdentity& copy) const;
    // Every page kept reads in the file as one of its contents, or as a
    // version of it that the log (when it is the log the mark names) holds.
    bool pagesAllow(const StoreFilePages& file, const SqliteWriteAheadLog* log = nullptr) const;

    // The file at the path now (no pages); false when there is none.
    static bool of(const QString& path, StoreFileIdentity& identity);
    // The same, once a write from now on would give the file a later
    // modification time (see the .cpp).
    static bool settled(const QString& path, StoreFileIdentity& identity);

    // The pages a record keeps: the first and the last three.
    void keepPages(const StoreFilePages& file);
    // The pages a checkpoint's mark keeps: the first, with every version the
    // log holds of it, and the last three the log does not hold (also as
    // cut off, where the log's last commit left the store shorter).
    void keepPagesFor(const StoreFilePages& file, const SqliteWriteAheadLog& log);

    // One line: "<device> <inode> <size> <mtime> <ctime>", then
    // " p<page>=<digest>[,<digest>...]" for each page kept and
    // " log=<salts>" for a mark; restore-store.sh writes the same.
    QByteArray text() const;
    static bool parse(const QByteArray& line, StoreFileIdentity& identity);
};

}  // namespace platform
