// StoreFileIdentity: a store file as the kernel describes it (device, inode,
// size, modification and change times) and as some of its pages read, each
// page with the contents it may have, with the write-ahead log the file
// goes with (its salts, its frames and how many of them the file holds) and
// the name the programs open it by. It is what the checkpoint record keeps
// of the file a checkpoint left, and what a checkpoint under way marks of
// the file it found.
//
// What counts as the same file depends on who asks:
//  - a session that has the file open: the same device and inode, size and
//    modification time (sameStamp). The change time alone moves with a
//    chmod, a chown, a second name or a backup tool that resets the access
//    time; none of them touches a byte.
//  - a start with no session open: the same size and pages, on whichever
//    device or inode; the time, kept as finely as the copy kept it
//    (sameTimeAsCopied), counts where a log with frames lies beside the file
//    (a backup can share the pages kept) and for what the programs log.
//  - always: each page kept reads as one of its contents (pagesAllow). A
//    backup made with sqlite3's .backup never does: SQLite raises the schema
//    counter in the first page of every backup it writes.
//  - the file as a checkpoint of its log left it, whole or cut short (fitOf):
//    each page kept reads as one of its contents or as a version the log
//    holds after the frames the file held, and its size is this one or one
//    the log's commits give. A checkpoint copies, page by page in ascending
//    order, the last version of each page the log holds; cut short, it
//    leaves some pages so and the rest as they were, perhaps the file grown,
//    and SQLite's count of the frames copied where it was.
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
    // The stamping clock just before the file was looked at (stampClockNs);
    // never kept in the record.
    qint64 clockBeforeNs = 0;
    // Page number -> the digests its contents may have (StoreFilePages).
    QMap<quint32, QList<QByteArray>> pages;
    // The digest of every page of the file together (StorePagesAsRead);
    // empty where not known.
    QByteArray everyPage;
    // The log the file goes with: its salts (empty: none), its frames up to
    // the last commit recorded, and the first of them the file holds.
    QByteArray logSalts;
    quint32 logFrames = 0;
    quint32 logCopied = 0;
    // The last frame a checkpoint had set out to copy when the file was
    // read (SQLite's index; see SqliteWriteAheadLog::Index): equal to
    // logCopied when no checkpoint was under way or cut short.
    quint32 logAttempted = 0;
    // The real path the programs open the file by (empty: not recorded).
    QString name;

    bool sameFile(const StoreFileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool sameContentsStamp(const StoreFileIdentity& other) const
    {
        return size == other.size && modifiedNs == other.modifiedNs;
    }
    bool sameStamp(const StoreFileIdentity& other) const { return sameFile(other) && sameContentsStamp(other); }
    // The file now (`copy`) has this one's modification time as finely as
    // its disk or the copy kept it (100 ns on NTFS, 10 ms on exFAT, whole
    // seconds in tar's usual format, two on FAT), cut or rounded up (DOS
    // times, zip, a copy to FAT on Windows round up to the even second).
    bool sameTimeAsCopied(const StoreFileIdentity& copy) const;
    // The log this file goes with after the record `recorded` (which may be
    // this identity): the log with the salts, its frames and how many of
    // them the file holds, never counted lower than the record's while the
    // salts stay; no salts, no log.
    void goWith(const StoreFileIdentity& recorded, const QByteArray& salts, quint32 frames, quint32 copied);
    // Every page kept reads in the file as one of its contents, or (given
    // the log this identity goes with) as a version of it that the log's
    // frames after the ones the file holds would put there. firstPageOnly:
    // the first page alone is asked (a log copied whole and started afresh
    // keeps no versions to ask).
    bool pagesAllow(const StoreFilePages& file, const SqliteWriteAheadLog* log = nullptr,
                    bool firstPageOnly = false) const;
    // How the file now reads against this identity and the log it goes
    // with: every page kept as it was (AsKept: nothing tells whether a
    // checkpoint wrote pages in between), some of them as versions of that
    // log and its size one the log allows (ByTheLog: a checkpoint of the log
    // wrote them), or a page or a size neither this identity nor the log
    // gives (Neither: another file). copiedNow: the frames SQLite's index
    // counts as copied now; a kept page whose last version in the log lies
    // among those copied since this identity was read must read as that
    // version, whatever it read as then.
    enum class Fit { AsKept, ByTheLog, Neither };
    Fit fitOf(const StoreFilePages& file, const SqliteWriteAheadLog* log, quint32 copiedNow = 0) const;

    // The file at the path now (no pages); false when there is none.
    static bool of(const QString& path, StoreFileIdentity& identity);
    // The same for a path already in the file system's encoding (a look
    // made before every statement spells its paths once).
    static bool of(const QByteArray& encodedPath, StoreFileIdentity& identity);
    // The same, once a write from now on would give the file another
    // modification time (see the .cpp).
    static bool settled(const QString& path, StoreFileIdentity& identity);
    // The kernel's coarse clock, which stamps the files' times.
    static qint64 stampClockNs();
    // Whether that clock at clockNs had passed the file's modification time
    // by one step of its file system's stamps: a write after it gives the
    // file (at path) another time.
    bool settledBy(qint64 clockNs, const QString& path) const;

    // The pages a record keeps: the first and the last three.
    void keepPages(const StoreFilePages& file);

    // One line: "<device> <inode> <size> <mtime> <ctime>", then
    // " p<page>=<digest>[,<digest>...]" for each page kept, " all=<digest>"
    // where every page's is known, and
    // " log=<salts> frames=<n> copied=<n> attempted=<n>" and " name=<path>"
    // (both in hexadecimal) where known; restore-store.sh writes the same.
    QByteArray text() const;
    static bool parse(const QByteArray& line, StoreFileIdentity& identity);
};

}  // namespace platform
