// SqliteCheckpointRecord: the store file as the system's last checkpoint
// left it, and the write-ahead log it goes with, kept beside the file as
// "<file>-checkpoint".
//
// In WAL mode the store file changes only when a checkpoint copies the
// write-ahead log into it. The programs make every checkpoint under this
// record's lock and write the identity of the file it left (see
// StoreFileIdentity) into the record before they let go of the lock;
// restore-store.sh does the same when it puts a backup in. So a session that
// finds the file other than it last saw asks the record: the identity
// recorded is another program's checkpoint, any other is a file put over the
// store (copied with cp, renamed with mv), or written by another SQLite
// client, which the log the record names must then explain.
// Each commit of the programs adds to the record the log it went into (its
// salts and frames) and the running numbers it moved (SQLite's
// AUTOINCREMENT counters and xxNO's next numbers, as CSV lines
// "seq,<table>,,,<number>" and "no,<type>,<code>,<by>,<next>"); a number
// read back is the highest of its lines, so it never goes lower than
// recorded: a start after a crash takes up only the file's own log, and a
// file put in while the programs were stopped, or a backup restore-store.sh
// puts in, gets numbers above every one given, also those of a log that was
// lost. A commit adds only what it moved, so what it costs does not grow
// with the store's age; each checkpoint writes the record afresh, one line a
// number.
//
// The record's first line names its layout and the record's generation
// ("zan-store-record 3 <generation>"), which each rewrite counts up: a
// running program that finds a record of a lower generation than it saw
// knows an older copy of it was put back. Records of the earlier layouts
// ("zan-store-record 2", or none: the identity first) are read alike, as
// generation 0. A later layout is not read: its file is taken as unknown.
//
// A checkpoint is marked in the record ("checkpointing " and the identity of
// the file as it found it, with its first page also as a checkpoint that
// copies the whole log leaves it) before it touches the file, and the mark is
// replaced by the identity it leaves once that is recorded. A program that
// ends in between (killed, a power cut) lets go of the lock with the mark
// still there: whoever takes the lock next reads from the mark and the log
// whether the file is the one the checkpoint was writing, and finishes it.
//
// A file put over the store while the programs had it open (a backup copied
// over it, or renamed over it beside a log with orders) is marked in the
// record ("put-over " and the identity of the file the programs had), so
// that no program takes it up once they all let it go: their letting go
// would otherwise leave a file that changed while no program had it open.
// The mark goes with the next rewrite of the record: restore-store.sh's,
// or a program's once the file it names is back.
//
// The lock is flock(2) on the record, never a lock on SQLite's own files:
// a descriptor of the program's own on those, once closed, would drop the
// sessions' POSIX locks.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "StoreFileIdentity.h"

namespace platform {

class SqliteCheckpointRecord {
public:
    // Interrupted: a checkpoint was marked and its maker ended before it
    // recorded the file it left; read gives the file as it found it.
    // Unverified: the mark of earlier versions for a file and log that a
    // running program could not check (another SQLite client wrote them):
    // read gives them as it found them, which a start with no program
    // running takes up as they stand. No program writes it any more.
    enum class Contents { Recorded, None, Unreadable, Interrupted, Unverified };

    // device: that of the store file the program has open (0: any); the
    // record is then locked only beside it, never under a mount its disk
    // left (see StoreSideFile::open).
    explicit SqliteCheckpointRecord(const QString& storePath, quint64 device = 0);
    ~SqliteCheckpointRecord();  // lets go of the lock
    SqliteCheckpointRecord(const SqliteCheckpointRecord&) = delete;
    SqliteCheckpointRecord& operator=(const SqliteCheckpointRecord&) = delete;

    // Shared, to read the record; exclusive, to checkpoint and write it
    // (the record is made when missing). Waits up to waitMs; false when the
    // lock was not had in time, or the record cannot be opened to write.
    // A shared lock on a record that does not exist is had at once.
    bool lock(bool exclusive, int waitMs);
    // Under the lock: the identity recorded (or, Interrupted, the mark of
    // the checkpoint that ended), with the log of the last commit added
    // (withCommits false: as its line has it, the file's pages with the log
    // and the checkpoint counts SQLite's index showed as they were read).
    Contents read(StoreFileIdentity& identity, bool withCommits = true) const;
    // Under the lock: the record's generation (0 for none or an earlier
    // layout's).
    quint64 generation() const;
    // Under the lock: the running numbers recorded (CSV lines, see above;
    // a number may have several, the highest counts).
    QByteArray numbers() const;
    // Under the exclusive lock, after a commit: the log it went into and the
    // numbers it moved, added to a record of a checkpoint's file (a mark is
    // left as it is, for whoever finishes its checkpoint); false when none
    // was added. Its cost is what it adds: the record is not read past its
    // first lines.
    bool addCommit(const QByteArray& logSalts, quint32 logFrames, quint32 logCopied, const QByteArray& numbers);
    // Under the exclusive lock: the file the programs had open (had) was put
    // over (see above).
    bool markPutOver(const StoreFileIdentity& had);
    // Under the lock: whether a file was put over the one the programs had
    // open since the record was last written, and which file they had.
    bool putOver(StoreFileIdentity& had) const;
    // Under the exclusive lock, before a checkpoint: the mark (synced, so
    // that it outlives a power cut that the checkpoint's writes outlive).
    // The numbers recorded stay below it.
    bool markCheckpointing(const StoreFileIdentity& before);
    // Under the exclusive lock: records the file's identity (see
    // StoreFileIdentity::settled) with the running numbers; `synced`: so
    // that it outlives a power cut (a commit's record need not: its log
    // frames are not synced either).
    bool record(const StoreFileIdentity& identity, const QByteArray& numbers, bool synced = true);

    static QString pathFor(const QString& storePath);

private:
    QByteArray contents() const;
    bool rewrite(const QByteArray& head, const StoreFileIdentity& identity, const QByteArray& numbers);

    QString storePath_;
    quint64 device_ = 0;
    int descriptor_ = -1;
};

}  // namespace platform
