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
// changes under SQLite: a checkpoint writes only pages the log's frames
// hold, so after one of the log they were read with, only those pages (and
// any past the file's end as read) are read again. Where the log started
// afresh since (its frames, and which pages they held, are gone), the file
// is read whole once more, unless nothing wrote it since it was read (its
// stamp as then, and that stamp already behind the clock that stamps writes
// when it was read).
//
// Each page's digest is the first eight bytes of its SHA-256 (libcrypto's,
// which the processor speeds up where it can), and the digest of them all
// the first sixteen hexadecimal digits of the SHA-256 of the page size, the
// file's size and every page's digest in order. Pages are read through the
// session's own descriptor (StoreFilePages).
#pragma once

#include "StoreFileIdentity.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <vector>

namespace platform {

class SqliteWriteAheadLog;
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

    // Reads every page of the file. `file`: its stamp as read before, with
    // the log SQLite's index gave before that (the frames up to
    // file.logCopied are in the file); clockBefore: the stamping clock
    // before that stamp was read.
    void readAll(const StoreFilePages& pages, const StoreFileIdentity& file, qint64 clockBefore);
    // Brings the pages to the file as it is now (`file`, `clockBefore` as for
    // readAll): nothing read where nothing wrote it since; the pages the
    // log's frames since those copied then hold, where the log is the one
    // they were read with (`log`, read after the index was, or null: read
    // here); else every page.
    void bringUpTo(const StoreFilePages& pages, const StoreFileIdentity& file, qint64 clockBefore,
                   const SqliteWriteAheadLog* log = nullptr);

    // The digest of every page of the file together, read whole now; empty
    // where a page could not be read.
    static QByteArray digestOf(const StoreFilePages& pages);

private:
    void readAgain(const StoreFilePages& pages, QList<quint32> rewritten);
    void noteRead(const StoreFileIdentity& file, qint64 clockBefore, int pageSize, qint64 fileSize);

    bool known_ = false;
    int pageSize_ = 0;
    qint64 fileSize_ = 0;
    std::vector<quint64> digests_;  // page n at n - 1
    // What was read: the file's stamp, the clock before it, and the log's
    // salts and the frames of it the file held.
    StoreFileIdentity stamp_;
    qint64 clockBefore_ = 0;
};

}  // namespace platform
