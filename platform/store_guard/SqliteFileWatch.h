// SqliteFileWatch: the guard on the store file the programs share, for one
// session of the data layer.
//
// The store is an SQLite file in WAL mode: the programs' writes go into the
// write-ahead log beside it, and the file itself changes only when a
// checkpoint copies the log into it. The harm the guard stops is a log, or a
// running session's pages, put over a file they do not belong to (a backup
// copied or renamed over the store, another store's or an older log put
// beside it), and running numbers that go back. It knows the file by its
// identity and pages, and the log by its header's salts and its frames, both
// kept in the checkpoint record. So:
//  - A session that opens while no other session of the system has the store
//    open (SqliteStoreSessions) takes the file up as it stands, whatever was
//    done to it meanwhile (edited with sqlite3, vacuumed, moved, copied with
//    coarser times, a backup put in), as long as no log with frames lies
//    beside it, or the log is the one a client of SQLite outside the system
//    has open with the file the record names (its index holds that log).
//    One that does must otherwise be the file's own: the log the record
//    names, with at least the frames it recorded, beside the file the record
//    names by its size and pages (on whichever disk, at whichever time).
//    Any other pair is refused, with the one way out that fits: a file that
//    is not the log's was put in (restore a backup), or a log that is not
//    the file's was put beside it (move it aside). Where the record names no
//    log (the last program ended cleanly), any log is the file's own: sqlite3
//    and a program killed before its first record leave one, and nothing
//    tells another store's log from theirs. A refusal stands only on a store
//    at rest: where a client of SQLite outside the system held the store, or
//    the file or its log moved, as it was judged, the session looks again.
//  - The running numbers never go back: the record keeps the highest given
//    (each commit of the system records them), and a file taken up gets
//    them, once its tables exist; after another client's commit (a rewrite
//    of the store, of xxNO's rows), they are raised again before the next is
//    drawn.
//  - A session that opens while others run must find the very file they
//    work on: the inode the record names, and what changed since the
//    record's line judged as a running session judges it.
//  - While it runs, a session looks before every statement at the file (a
//    stat) and at SQLite's index of the log (in memory). Another inode at
//    the path, once it rests, is a file renamed over the store (also a pipe
//    or anything else that is no regular file, which is never opened for
//    reading), unless it holds the store's own bytes (tar x, a copy renamed
//    in; told at once where it is whole by its header): then the session
//    lets its file go and the program opens the new one. A path
//    that leads to no file is a store gone only once it stays so for a
//    moment (tar x removes the file before it writes it). Another size or time is
//    judged against the file as the session last read it, with what SQLite's
//    index showed then: every write SQLite makes to the file is a
//    checkpoint's, which moves the index's last frame set out to copy before
//    it writes a page and its count of frames copied only after, and copies
//    only versions the log holds. So a page that neither was there nor is a
//    version the log still holds, or a file changed while the index shows no
//    checkpoint since whose every page, read whole, is not as the session
//    last read it, was written by something else: a file put over the store
//    (marked). Every page as read is the store with other times (touched, its
//    times put back by a backup tool): taken up at once. Where the log
//    started afresh unseen since (its frames gone; a look that saw it start
//    on the file as read judges by all its frames),
//    or a checkpoint was under way as the file was read, nothing can be
//    proved: the file is taken as it is, unless another program marked it
//    put over. A log beside the file whose salts
//    are not those SQLite's index holds, or an index gone back, was put over
//    the store's; each is read between two reads of the index that agree.
//    A change of the change time alone (chmod, chown, a second name, a
//    backup tool resetting access times) is none. What the session last read
//    of every page follows the file's checkpoints by the pages of the log's
//    frames (StorePagesAsRead): the file is read whole only as the session
//    takes it up and where its times moved unexplained.
//  - Every checkpoint of the programs (after a commit that left the log long,
//    and as a session closes) is made under the record's lock: marked before
//    it touches the file, then judged as any change of it against the file
//    as it found it, then recorded. A checkpoint that a program left marked
//    when it ended is finished by the next program that looks.
//  - A session that finds its file replaced never trusts it again: the data
//    layer runs no statement on it, and it closes without a checkpoint. A
//    file put over the one it had open (copied over it, or renamed over it)
//    is marked in the record, so that the programs' own letting go never
//    makes it a file that changed while no program had it open: it stays
//    refused until restore-store.sh puts a store in or the same file is
//    back, unless the record came back with it (the store's whole folder
//    put back) or a backup was renamed in with no log beside it (a restore
//    by hand).
//  - A file that is missing (moved aside, a share away) is a lost store; no
//    session creates a new one where a log, a record or sessions of one are,
//    and the same file put back is taken up with its log.
//  - A path that no longer lies on the file system the store was taken up
//    on (its disk unmounted, an older copy under the mount; StoreDisk) is a
//    store that is away: nothing there is opened, read or made, and a
//    running session lets its file go without a checkpoint, unless by the
//    time it read what it had the path leads to its very file again (the
//    disk mounted back at once): it goes on. The store's own disk back, its
//    file is taken up as ever.
//  - A file whose header names more pages than it holds, with no log to
//    give them, is still being copied in: waited for.
// The record belongs to the file, not to a spelling of its path: the path is
// the file's real one (links resolved), as SQLite names its log. A file with
// a second name (a hard link) is opened only by the name the record keeps:
// SQLite would keep a log for each name and mix both into the one file.
#pragma once

#include "SqliteCheckpointRecord.h"
#include "SqliteRunningNumbers.h"
#include "SqliteStoreSessions.h"
#include "SqliteWriteAheadLog.h"
#include "StoreDisk.h"
#include "StoreFileIdentity.h"
#include "StoreNumbersMark.h"
#include "StorePagesAsRead.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteFileWatch {
public:
    // Missing: no file at the path (waits for it); Busy: the record stayed
    // locked (a restore under way). The others are refusals: Moved and
    // ChangedInPlace a file put over the store while sessions ran;
    // ForeignLog a log beside a file it does not belong to (a file put in);
    // LogNotItsOwn a log that is not the file's put beside or over it;
    // UncheckedCopy a log beside a file that may be its own but cannot be
    // checked (copied after a crash without its time or its record, or
    // written by another client since the record): taken up as it stands by
    // sqlite3, it keeps every order; TwoNames a file opened by a second name;
    // ReplacedWhileRunning the log, its index (-shm) or the record put over
    // the store's own while sessions ran (an older copy from a backup of the
    // folder): taken up as it stands once every session let the store go.
    // NoDatabase, like Missing, waits: a file at the store's path that holds
    // no database where a store was (see beforeOpen); so do Away, a store
    // whose disk or folder is not where the store was taken up (StoreDisk),
    // and Copying, a file still being copied in (its header names more
    // pages than it holds yet). Unsettled, like Busy, is looked at again: a
    // start that found another client of SQLite writing the store as it
    // judged it, or a file rewritten in place as it was (its pages and size
    // unchanged) while the log held frames; it is never marked put over.
    // Rewritten: the store's own bytes written into a new file at its path
    // (tar x, a copy of it renamed in): no refusal and no mark, but the
    // session lets its old file go, without a checkpoint, and the program
    // opens the new one.
    enum class Change {
        None,
        Missing,
        NoDatabase,
        Away,
        Copying,
        Busy,
        Unsettled,
        Moved,
        ChangedInPlace,
        ForeignLog,
        LogNotItsOwn,
        UncheckedCopy,
        TwoNames,
        ReplacedWhileRunning,
        Rewritten
    };
    // What a take-up found, for the programs' log.
    enum class TakeUp { AsRecorded, ChangedWhileStopped, LogLost, WrittenWhileRunning, PutBack };

    // For the store file at path (its real path).
    explicit SqliteFileWatch(const QString& path);
    ~SqliteFileWatch();
    SqliteFileWatch(const SqliteFileWatch&) = delete;
    SqliteFileWatch& operator=(const SqliteFileWatch&) = delete;

    // Before the session opens the file: takes the record's lock (held until
    // takeUp) and joins the store's sessions. False, with change() saying
    // why, when the file may not be opened now. mayCreate, given: whether
    // the install may make a new store here (it has used none yet); set: no
    // file is there and nothing of a store either, so the open may make a
    // new one. A file that holds no database (empty, as sqlite3 leaves one
    // it was run on where nothing was, or another kind of file) is a store
    // that is missing where a store was, never a new one.
    bool beforeOpen(bool& mayCreate);
    // The session opened the file, before its first statement: whether it
    // may use it. A file that does not lie on the disk beforeOpen judged
    // (the disk left in between) is a store away.
    bool admit(const QSqlDatabase& session);
    // Once the session runs in WAL mode (walMode false: it could not; only
    // missing and renamed files are told then): records the file, raises
    // the numbers of a file that changed while no session ran, and finishes
    // a checkpoint left marked. False when the file turned out replaced.
    bool takeUp(bool walMode);
    // Whether the take-up found the file changed since the record while no
    // program had it open, or the log with orders not yet in the file gone
    // (the programs log it, with takeUpText).
    bool changedWhileStopped() const { return takenUp_ != TakeUp::AsRecorded; }
    QString takeUpText() const;

    // What became of the file since the session last looked. The refusals
    // stay (the session never trusts the file again).
    Change check();
    Change change() const { return change_; }
    bool trusted() const { return !refusal(change_) && change_ != Change::Rewritten; }
    const QString& path() const { return path_; }
    // Right before a transaction's COMMIT: what the guard records of the
    // commit is read inside it.
    void beforeCommit();
    // Ends the session's open transaction, if it has one, with no look at
    // the file: a rollback writes nothing into it and lets the store's
    // write lock go, whatever the file has become.
    void endTransaction();
    // Around the session's close: the session's last checkpoint, recorded,
    // and SQLite's own at close never (it would not be checked).
    void beforeClose();
    void afterClose();

    // What a program logs and shows for the change, with the way out. A
    // store away is said so, judged no further (a running session that
    // finds its disk gone knows no more).
    static QString describe(Change change, const QString& path);
    // The same for this session's change, a store away with the words of
    // the judgement that found it so.
    QString changeText() const;
    // The same for a store that is away, for each reason (StoreDisk).
    static QString describeAway(StoreDisk::Away why, const QString& path);
    static bool refusal(Change change);
    // Whether the file at path holds no database: empty, or not an SQLite
    // file. A file some client of SQLite holds locked is one, and is not
    // opened here (closing a descriptor of this program's would drop its
    // locks on the file).
    static bool holdsNoDatabase(const QString& path);
    // The real path of a store file named by path (links resolved, also
    // for a file that is not there yet).
    static QString realPath(const QString& path);

    // Whether the file at path is still being copied in: an SQLite file
    // whose header names more pages than it holds yet. A file some client
    // of SQLite holds locked is not opened here (see holdsNoDatabase).
    static bool stillCopying(const QString& path);
    // Where the store at the real path lies where its disk or folder is not
    // (StoreDisk, judged once), the words for it; else "". Nothing there is
    // taken up.
    static QString awayText(const QString& path);

    // While one lives on a thread, every wait of the guard's for another
    // program's lock on the store (its record, its sessions file, the write
    // lock of a raise of the numbers) is one try: a screen's timer step that
    // meets a held lock gives up at once (Busy) and tries again at its next
    // tick, so that its window never stands still for another program's
    // work. A step a person waits for (a touch, the day-end) waits as ever.
    class NoWaiting {
    public:
        NoWaiting();
        ~NoWaiting();
        NoWaiting(const NoWaiting&) = delete;
        NoWaiting& operator=(const NoWaiting&) = delete;
    };
    // The wait for another program's lock, usualMs or none (NoWaiting).
    static int lockWaitMs(int usualMs);

    // Tests only: called inside every checkpoint, once the log is copied
    // into the file and before the file is checked and recorded (a program
    // killed there, a copy landing there).
    static void setInsideCheckpointForTests(std::function<void()> call);

    // What the data layer reports for a file that may not be used:
    // SQLITE_CANTOPEN, or SQLITE_BUSY while a look tells nothing yet (the
    // record stays locked, or the change is unsettled).
    static long nativeError(Change change) { return lookAgain(change) ? 5 : 14; }
    // Whether the look tells nothing yet: the next one looks again.
    static bool lookAgain(Change change) { return change == Change::Busy || change == Change::Unsettled; }

private:
    enum class Mode { Passive, Truncate };
    // SQLite's write-ahead-log hook, after every commit of the session.
    static int afterCommit(void* watch, sqlite3* handle, const char* database, int logFrames);
    // The file at the path now (`now`), still the inode the session opened;
    // false when it is missing or another (change() says which). settled:
    // looked at once its time can no longer be stamped again (a record's).
    bool sameFileNow(StoreFileIdentity& now, bool settled = false);
    // The path no longer lies on the file system of the file the session
    // has open (its disk or folder gone from under it, or another mounted
    // over it): the store is away, not put over.
    bool leftItsDisk() const;
    // The device the session's file lies on (before its open, the one the
    // judgement saw): the record and the sessions' lock file are opened
    // only beside it, never under the mount of a disk that came loose.
    quint64 storeDevice() const;
    // Why the record or the sessions' lock was not had: the store's disk
    // left as it was opened (Away), or another held it (Busy). Asked at once,
    // by errno.
    Change recordNotHad();
    // What no file at the store's path (or no folder) means: the store's
    // disk away where it left since the look (pulled between the two), else
    // the file missing.
    Change notThere();
    // Waits (up to giveUp) until nothing has written, truncated or re-timed
    // the file at the path for a while (see kAtRestNs); `still`: the file
    // then. Gone: no file there any more.
    enum class Rest { AtRest, Written, Gone };
    Rest untilAtRest(StoreFileIdentity& still, const QDeadlineTimer& giveUp) const;
    // No file at the path: back (`now`: the file), gone for a moment still
    // (looked at again), or for good (see the .cpp).
    enum class Gone { Back, ForAMoment, ForGood };
    Gone goneFor(StoreFileIdentity& now);
    // Another file at the path than the one the programs have (had) (`now`:
    // the file as judged): the store's own bytes (every page as the digest
    // digestAsRead gives, asked only then) in a new file, at once where it
    // is whole by its header, else once it rests; another file (no regular
    // file, or pages of its own) only where it had rested before the read
    // and nothing wrote it during the read; Written while it is still
    // being written (read once more when it rests), Gone where it went.
    enum class AnotherFile { TheProgramsBack, TheStoresBytes, Other, Written, Gone };
    AnotherFile judgeAnotherFile(StoreFileIdentity& now, const StoreFileIdentity& had,
                                 const std::function<QByteArray()>& digestAsRead) const;
    // The file as the session last read it, with the log as SQLite's index
    // names it (its salts and frames).
    StoreFileIdentity lastRead() const;
    // The digest of every page of the store as the session reads it with
    // that log (StorePagesAsRead::digestWithLog); empty where not read.
    QByteArray contentAsRead(const StoreFileIdentity& had) const;
    // A file put over the one the session has open, marked in the record
    // (held: the record's lock the caller holds; else taken here) so that
    // no program takes it up once all let it go. Tried again at each look
    // until it is marked.
    void markPutOverIfDue(SqliteCheckpointRecord* held);
    // Before the session's first statement, with the record locked: a file
    // put over the one the programs had open stays refused (change_ set),
    // unless that file is back, the record came with the file (the store's
    // whole folder put back), or a backup was renamed in with no log beside
    // it (a restore by hand).
    bool stillPutOver(SqliteCheckpointRecord::Contents contents, const StoreFileIdentity& recorded,
                      const StoreFileIdentity& now);
    // The body of check(), before a put-over is marked.
    Change look();
    // The first session: whether the log beside the file may be taken up
    // with it (change_ says why not).
    bool logBelongs(SqliteCheckpointRecord::Contents contents, const StoreFileIdentity& recorded);
    // The first session: whether the file is the one the record names (its
    // size and kept pages, and its time as a copy keeps it or else every
    // page).
    bool fileAsRecorded(const StoreFileIdentity& recorded, const StoreFilePages& file) const;
    // Whether some page the record keeps now reads as the log's version of
    // it, every other as it was, and the size is one the log allows: a
    // checkpoint of the log, whole or cut short, wrote the file.
    bool writtenByTheLog(const StoreFileIdentity& recorded) const;

    // What a changed file is, against the file as last read (`base`: its
    // pages, read after SQLite's index gave the log's salts and counts,
    // which it carries). `now` gets the file as read now, with the index.
    // Proven: written by something other than SQLite (see the top); Taken:
    // a checkpoint's, its times alone, or nothing left to prove it by;
    // Unsteady: a checkpoint was under way as the file was read (taken, not
    // to be proved against); LookAgain: written while it was read, or
    // nothing known to tell its times alone by.
    // A proof stands only on a file at rest (see kAtRestNs): one still being
    // written is judged again once it rests, or looked at again.
    enum class Judged { Taken, Unsteady, LookAgain, Proven };
    Judged judgeChange(const StoreFileIdentity& base, StoreFileIdentity& now);
    Judged judgeChangeOnce(const StoreFileIdentity& base, StoreFileIdentity& now);
    // The file's time or size moved with every page kept as it was and no
    // checkpoint since base in SQLite's index (judgedBy): the file read
    // whole against base's every page.
    Judged everyPageAsRead(const StoreFileIdentity& base, const StoreFileIdentity& now,
                           const SqliteWriteAheadLog::Index& judgedBy);
    // The session's pages as read brought to `file` (read by its name, after
    // what the session last read), and its digest of every page set.
    void knowEveryPage(StoreFileIdentity& file);
    // Whether the session goes on after the judgment: false, with change_
    // saying why, where the file was shown to be another or is looked at
    // again.
    bool goesOnAfter(Judged judged);
    // The file read (by its name) becomes the one the session knows, where
    // it is still the session's file, every page of it too (knowEveryPage,
    // where file does not know it yet); false, with change_ saying why,
    // where the name leads elsewhere now.
    bool adopt(StoreFileIdentity& file);
    // The file as it is now, with SQLite's index read before its pages;
    // steady: the index stayed as it was through the read, with no
    // checkpoint under way or cut short (the pages are one state of it).
    StoreFileIdentity readFile(bool& steady) const;
    static bool steadyAcross(const SqliteWriteAheadLog::Index& before, const SqliteWriteAheadLog::Index& after);
    // Judges a change of the file under the session (held: the record's
    // lock the caller holds): taken up and recorded (a checkpoint a program
    // left marked finished, finishMarked), or refused. False when the
    // session may not go on with it.
    bool takeChange(StoreFileIdentity now, SqliteCheckpointRecord* held, bool finishMarked);
    // A session that joins others: the change since the record's line
    // (contents: what the record holds) judged once it maps SQLite's index.
    bool takeChangeSinceTheRecord(SqliteCheckpointRecord::Contents contents, const StoreFileIdentity& recorded);
    // The index (-shm) SQLite reads the log by, and the log on disk, are
    // still SQLite's own (see the .cpp): false (and refused) where they are
    // shown not to be; logToo: the log's header is read.
    bool indexStillOurs(const SqliteWriteAheadLog::Index& index, bool logToo);
    // The log the index names started afresh since the last look only as
    // SQLite starts it (see the .cpp): false (and refused) where the file
    // never got the frames that log held.
    bool startedAfreshByItself(const SqliteWriteAheadLog::Index& index);
    // Under the record's exclusive lock: a checkpoint of the session, marked,
    // judged and recorded; false when none was made.
    bool checkpoint(SqliteCheckpointRecord& record, Mode mode);
    // Under the record's exclusive lock: records the file as it is now (and
    // the log it goes with).
    bool recordFile(SqliteCheckpointRecord& record);
    // The record's log and numbers after a commit of the session.
    void recordCommit();
    // Under the record's exclusive lock: the file's identity recorded with
    // every number of the record, the mark and the store (false when it
    // could not be written); the mark gets them too.
    bool recordWithNumbers(SqliteCheckpointRecord& record, const StoreFileIdentity& identity);
    // The numbers of the record raised (false when the raise failed); those
    // whose tables are missing stay to raise.
    // underTheRecord: the record's lock is held, the write lock only tried.
    bool raiseNumbers(bool underTheRecord = false);
    bool tryTheRaise();
    // The numbers of the record raised into a store whose tables were
    // missing, once they are there: only after a commit that made a table.
    void raiseWhenTablesExist();
    void learnKeyOnceMade();
    // After another client of SQLite committed: the numbers raised to the
    // record's where its writes took them back (false when they could not
    // be).
    bool numbersAboveTheRecord();
    // SQLite's count of the commits of other connections than the session's
    // (PRAGMA data_version; -1 when it cannot be read).
    qint64 othersCommits();
    // The session never trusts its file again (change); but where the
    // store's disk left during the look, that is told instead (Away, or
    // Unsettled where it is back by now).
    Change distrust(Change change);

    QString path_;
    // The file's and the log's paths as the kernel takes them, spelled once
    // for the look before every statement.
    QByteArray encodedPath_, encodedLogPath_;
    sqlite3* handle_ = nullptr;
    bool walMode_ = false;
    // The file as the session last knew it: its stamp, and where read, its
    // pages with the log's salts and counts SQLite's index gave before them.
    StoreFileIdentity seen_;
    // Every page of it as read (its digest is seen_'s everyPage), and the
    // file as a judgment last read it whole, for the session to take over.
    StorePagesAsRead pagesAsRead_, readWhole_;
    // SQLite's index at the session's last look: a look that finds it moved
    // reads the log's header.
    SqliteWriteAheadLog::Index indexSeen_;
    StoreFileIdentity logSeen_;  // the log's stat then
    // The session's last look that went through: the stamping clock before
    // it, the file's stat and SQLite's index as it found them.
    qint64 lookedAt_ = 0;
    StoreFileIdentity fileAtLook_;
    SqliteWriteAheadLog::Index lookedIndex_;
    // The salts of the log a look found started afresh while the file was
    // still as the session read it (fileAsReadThen_): a change of that file
    // under that log is judged by all of the log's frames.
    QByteArray logSinceFileAsRead_;
    StoreFileIdentity fileAsReadThen_;

    quint64 recordGeneration_ = 0;  // the highest the session saw
    Change change_ = Change::None;
    // Where change_ is Away: why, as the judgement that found it said.
    StoreDisk::Away away_ = StoreDisk::Away::Unmounted;
    // The device the judgement before the open saw the store on (see
    // StoreDisk::Verdict).
    quint64 judgedDevice_ = 0;
    std::unique_ptr<SqliteCheckpointRecord> record_;  // held from beforeOpen to takeUp, and around the close
    std::unique_ptr<SqliteStoreSessions> sessions_;
    bool finishCheckpoint_ = false;
    bool liveLogAtTakeUp_ = false;  // the first session found the log of a client outside the system in use
    // The log's frames when the last checkpoint could not copy them all (a
    // reader held it back); 0 after one that copied the whole log.
    int framesLeftByLastCheckpoint_ = 0;
    TakeUp takenUp_ = TakeUp::AsRecorded;
    // The numbers the session's commits moved, and those of them the record
    // and the second mark did not take yet (locked: the next commit adds
    // them).
    SqliteRunningNumbers::Moves moves_;
    QByteArray unrecorded_, unmarked_;
    StoreNumbersMark mark_;  // found by the store's key once the store has one, by its path till then
    int schemaAtKeyLook_ = -1;
    // Numbers of the record still to raise (their tables are not there yet),
    // and the store's schema counter at the last raise.
    QByteArray numbersToRaise_;
    int schemaAtRaise_ = -1;
    // SQLite's count of other connections' commits (its data version) when
    // the numbers were last known above the record's; checkedInTransaction:
    // they were held against it inside the session's open transaction, at
    // numbersCheckedAt_ (counted once it commits).
    qint64 numbersKnownAt_ = -1;
    qint64 numbersCheckedAt_ = -1;
    sqlite3_stmt* dataVersion_ = nullptr;  // prepared once
    bool numbersCheckedInTransaction_ = false;
    bool inHook_ = false;
    bool putOverToMark_ = false;
    // The stamping clock when the session's looks first found no file at
    // the path since it last found its own (0: not gone).
    qint64 goneSince_ = 0;
};

}  // namespace platform
