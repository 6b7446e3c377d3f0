// StorePagesAsRead: every page of the store file as a session last read it,
// each known by a short digest, and one digest of them all (the file's
// contents, which the checkpoint record keeps with the file's line).
//
// The guard knows a file by its stamp (size and modification time) and a few
// pages; a change of the time alone (touch, a backup tool putting the times
// back, whole seconds or a float's round trip off) moves the stamp as a
// write does. Where SQLite's index explains no such change, only the file's
// every page tells whether a byte changed: read again whole, a file whose
// every page is as read is the store with other times.
//
// So that this costs a whole read of the file only there (and once as the
// session takes the file up), the pages are kept up to date as the file
// changes under SQLite: a checkpoint writes into the file only pages the
// log's frames hold. The pages of the frames committed since the file was
// read are noted as the session's looks find SQLite's index moved (a frame's
// header names its page), also across a log started afresh, whose earlier
// frames lie past the new ones until those reach them. Once the file changed,
// only those pages (and any past its end as read) are read again; where the
// session lost track of frames (the log started afresh more than once
// between two looks, or the new frames wrote over the old ones it had not
// noted yet), the file is read whole once more.
//
// A checkpoint writing pages within the tick of the clock that stamps the
// file's times in which they were read leaves the stamp as it was; it moves
// SQLite's index, though, so the pages are never judged against then, and
// are brought up to it at the file's next change.
//
// Each page's digest is the first eight bytes of its SHA-256 (libcrypto's,
// which the processor speeds up where it can), and the digest of them all
// the first sixteen hexadecimal digits of the SHA-256 of the page size, the
// file's size and every page's digest in order. Pages are read through the
// session's own descriptor (StoreFilePages).
#pragma once

#include "SqliteWriteAheadLog.h"
#include "StoreFileIdentity.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace platform {

class StoreFilePages;

class StorePagesAsRead {
public:
    // Whether every page was read (the last read failed: not known).
    bool known() const { return known_; }
    // The digest of every page together; empty while not known.
    QByteArray digest() const;
    // Whether the pages are those of the file as stamped so (read whole or
    // brought up to it just now).
    bool describes(const StoreFileIdentity& file) const { return known_ && file.sameStamp(stamp_); }

    // Reads every page of the file. `file`: its stamp, with the stamping
    // clock before it (clockBeforeNs); `index`: SQLite's index read before
    // the pages (the frames up to those it counts copied are in the file).
    void readAll(const StoreFilePages& pages, const StoreFileIdentity& file, const SqliteWriteAheadLog::Index& index,
                 const QString& logPath);
    // Notes the pages of the frames committed since the last note, up to
    // those SQLite's index (read now) names.
    void noteLog(const SqliteWriteAheadLog::Index& index, const QString& logPath);
    // Brings the pages to the file as it is now (`file`, `index` as for
    // readAll): nothing read where nothing wrote it since; the noted pages
    // where the file changed; every page where the session lost track.
    void bringUpTo(const StoreFilePages& pages, const StoreFileIdentity& file, const SqliteWriteAheadLog::Index& index,
                   const QString& logPath);

    // The digest of every page of the file together, read whole now; empty
    // where a page could not be read.
    static QByteArray digestOf(const StoreFilePages& pages);
    // The same of the store as SQLite reads it with the log's commits up to
    // the one that ends at frame `upTo` (0: the file alone): each page the
    // last version those frames hold, else the file's (a page past the
    // file's end reads as zeros), as many pages as that commit gives. Equal
    // to the digest of the file a checkpoint of those frames leaves, whoever
    // made it. Empty where the log holds no commit ending there, or a page
    // could not be read.
    static QByteArray digestWithLog(const StoreFilePages& pages, const SqliteWriteAheadLog& log, quint32 upTo);

private:
    void readAgain(const StoreFilePages& pages);
    void noteRead(const StoreFileIdentity& file);

    bool known_ = false;
    int pageSize_ = 0;
    qint64 fileSize_ = 0;
    std::vector<quint64> digests_;  // page n at n - 1
    // The file's stamp as the pages were last read, and whether the clock
    // that stamps writes had passed it then (a write since would have moved
    // it).
    StoreFileIdentity stamp_;
    bool settled_ = false;
    // The pages of frames noted that a checkpoint may have written since
    // they were read, and how far the log was noted: its salts and frames.
    QSet<quint32> noted_;
    QByteArray notedSalts_;
    quint32 notedFrames_ = 0;
    bool lostTrack_ = false;
};

}  // namespace platform
