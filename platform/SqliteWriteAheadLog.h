// SqliteWriteAheadLog: what an SQLite write-ahead log ("<file>-wal") holds,
// read as SQLite's own recovery reads it: the header with its page size and
// salts, then the frames whose salts match the header and whose running
// checksums hold, up to the last frame that ends a commit. Nothing else
// counts: frames after a torn write, or left from before the log started
// again, are never put into the file.
//
// The store's guard asks it two things: whether a log would put anything
// into the file beside it at all (hasFrames), and which contents a page of
// the file may take when a checkpoint copies the log into it (the versions
// of that page the log holds).
//
// The log is read through a descriptor of its own: SQLite holds no lock on
// the log file itself (its locks are on the file and the shared-memory
// index), so opening and closing it takes nothing from the sessions.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform {

class SqliteWriteAheadLog {
public:
    // Reads the log at the path; a log that is missing, empty, or has no
    // valid header holds no frames.
    static SqliteWriteAheadLog read(const QString& path);

    bool hasFrames() const { return !frames_.isEmpty(); }
    int pageSize() const { return pageSize_; }
    // The header's two salts: a log that started again has others.
    QByteArray salts() const { return salts_; }
    bool sameLogAs(const SqliteWriteAheadLog& other) const { return hasFrames() && salts_ == other.salts_; }
    // Whether a frame of the log holds the page (pages count from 1).
    bool holds(quint32 page) const { return frames_.contains(page); }
    // The digests (StoreFilePages::digestOf) of every version of the page
    // that the log holds.
    QList<QByteArray> versionsOf(quint32 page) const;
    // The store's size in pages after the log's last commit: a checkpoint
    // that copies the whole log cuts the file there.
    quint32 pagesAfterLastCommit() const { return pagesAfterLastCommit_; }

private:
    int pageSize_ = 0;
    QByteArray salts_;
    QByteArray bytes_;
    // Page number -> where its versions' contents begin in the log.
    QHash<quint32, QList<qsizetype>> frames_;
    quint32 pagesAfterLastCommit_ = 0;
};

}  // namespace platform
