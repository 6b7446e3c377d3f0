// SqliteWriteAheadLog: what an SQLite write-ahead log ("<file>-wal") holds,
// read as SQLite's own recovery reads it: the header with its page size and
// salts, then the frames whose salts match the header and whose running
// checksums hold, up to the last frame that ends a commit. Nothing else
// counts: frames after a torn write, or left from before the log started
// again, are never put into the file, and they are never read either, so
// a look costs what the log's valid frames cost, not the file's size.
//
// The header's salts name the log: SQLite draws new ones each time the log
// starts again after a checkpoint copied it whole, so the store's guard
// knows the file's own log by them (and by its count of frames, which only
// grows while the salts stay).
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

#include <utility>

struct sqlite3;
struct sqlite3_file;

namespace platform {

class SqliteWriteAheadLog {
public:
    // The log's first 32 bytes, when they hold a valid header.
    struct Header {
        bool valid = false;
        int pageSize = 0;
        QByteArray salts;  // 8 bytes
    };
    static Header headerOf(const QString& path);

    // What the session's SQLite takes the log for: the header of its
    // shared-memory index (the salts of the log it writes and reads, its
    // frames) and how many of them a checkpoint copied into the file. A log
    // put over the store's under SQLite has other salts than these. Asked
    // only of a session in WAL mode: the index it maps is let go only as its
    // log closes.
    // attempted: the last frame a checkpoint set out to copy. SQLite moves it
    // before the checkpoint writes its first page, and moves `copied` only
    // once the checkpoint copied every page and synced the file: a
    // checkpoint cut short (interrupted, its client killed) leaves it past
    // `copied`. A copy of the file moves neither.
    struct Index {
        bool valid = false;
        QByteArray salts;
        quint32 frames = 0;
        quint32 copied = 0;
        quint32 attempted = 0;
    };
    static Index indexOf(sqlite3* session);

    // The log's length up to the end of the frame (from 1).
    static qint64 bytesUpTo(quint32 frame, int pageSize);

    // Reads the log at the path; a log that is missing, empty, or has no
    // valid header holds no frames.
    static SqliteWriteAheadLog read(const QString& path);
    // The same for the log a session in WAL mode has open, read through
    // SQLite's own handle of it: also once its path leads elsewhere (its
    // disk gone from under the path, lazily unmounted, while the session
    // still holds it).
    static SqliteWriteAheadLog readOfSession(sqlite3* session);

    // A look at the log that costs a few frames, whatever its length:
    // whether it holds a commit at all (its frames up to the first commit
    // checked as recovery checks them), its salts, and whether frame
    // `frame` is there as a commit of the same log (its salts and its mark
    // of a commit; frame 0 always is).
    struct Glance {
        bool hasFrames = false;
        QByteArray salts;
        bool reaches = false;
    };
    static Glance glance(const QString& path, quint32 frame);

    // Whether a log with these salts is the one SQLite starts next after the
    // log named by `earlier` was copied whole into the file: SQLite counts
    // the first salt up by one each time the log starts again (and draws
    // the second afresh).
    static bool startsAfter(const QByteArray& salts, const QByteArray& earlier);

    bool hasFrames() const { return frames_ > 0; }
    // The frames up to the last that ends a commit.
    quint32 frames() const { return frames_; }
    int pageSize() const { return pageSize_; }
    QByteArray salts() const { return salts_; }
    // The digests (StoreFilePages::digestOf) of the page's versions in the
    // frames after the first `afterFrame`, read from the log now.
    QList<QByteArray> versionsOf(quint32 page, quint32 afterFrame = 0) const;
    // The digest of the page's last version in the log where that lies in
    // frames afterFrame+1..copied and no commit after frame afterFrame cut
    // the store below the page: checkpoints that copied up to `copied` left
    // exactly it in the file (SQLite copies a page's last frame, and skips
    // only a page past the store's size or one whose last frame they did not
    // reach). Empty where nothing is known.
    QByteArray lastCopiedVersionOf(quint32 page, quint32 afterFrame, quint32 copied) const;
    // The store's size in pages after the log's last commit: a checkpoint
    // that copies the whole log cuts the file there.
    quint32 pagesAfterLastCommit() const { return pagesAfterLastCommit_; }
    // The fewest and the most pages the store has after a commit among the
    // frames after the first `afterFrame` ({0, 0}: none). A checkpoint of
    // those frames leaves the file no shorter than the fewest (it cuts the
    // file only to a commit's size) and no longer than the most (it writes
    // no page past a commit's size, and grows the file to one at most).
    std::pair<quint32, quint32> storePagesAfter(quint32 afterFrame) const;

    // The store's size in pages after the commit that ends at the frame (0:
    // no commit ends there).
    quint32 storePagesAt(quint32 commitFrame) const;
    // Each page the frames up to `upTo` hold, with the last of them that
    // holds it: the version SQLite reads once those frames are committed.
    QHash<quint32, quint32> lastFramesUpTo(quint32 upTo) const;
    // The page a frame holds; empty where it cannot be read whole.
    QByteArray pageOf(quint32 frame) const;

    // Appends to `pages` the pages frames from+1..to of the log with the
    // salts hold (read from their headers alone): all a checkpoint of them
    // may write into the file. False where one of them is not there or
    // carries other salts (written over since). to kEveryFrame: every frame
    // after `from` that carries the salts, up to the log's end or a frame of
    // an earlier log; false where they stop at one of the log started after
    // them (which may have written over more of them).
    static constexpr quint32 kEveryFrame = 0xffffffff;
    static bool pagesOfFrames(const QString& path, const QByteArray& salts, quint32 from, quint32 to,
                              QList<quint32>& pages);
    // The digest of the page's last version among frames from+1..to of the
    // log with the salts, looking back from frame `to` over frame headers
    // only; empty when none of them holds the page. What a checkpoint that
    // copied those frames left in the file.
    static QByteArray lastVersionOf(const QString& path, const QByteArray& salts, quint32 page, quint32 from,
                                    quint32 to);

private:
    static SqliteWriteAheadLog read(const QString& path, sqlite3_file* sessions);

    QString path_;
    sqlite3_file* sessions_ = nullptr;  // the session's own handle of the log, read through it
    int pageSize_ = 0;
    QByteArray salts_;
    quint32 frames_ = 0;
    // Page number -> the frames (from 1) that hold a version of it.
    QHash<quint32, QList<quint32>> framesOfPage_;
    quint32 pagesAfterLastCommit_ = 0;
    // Each commit's last frame and the store's pages after it, in order.
    QList<std::pair<quint32, quint32>> commits_;
};

}  // namespace platform
