// The guard on the store file the programs share (see SqliteFileWatch.h).
#include "SqliteFileWatch.h"

#include "SqliteRunningNumbers.h"
#include "SqliteWriteAheadLog.h"
#include "StoreDisk.h"
#include "StoreFilePages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using Contents = SqliteCheckpointRecord::Contents;

// SQLite's own automatic checkpoint comes after a commit that leaves this
// many frames in the log; the session's checked one comes at the same point.
constexpr int kCheckpointFrames = 1000;
// How long a look waits for another program's checkpoint or restore to
// finish recording the file it left.
constexpr int kRecordWaitMs = 10000;
// How long a look waits for another SQLite client's checkpoint to count
// the frames it copied (it syncs the file first, which a busy disk slows).
constexpr int kOutsideCheckpointWaitMs = 5000;
// A session closing waits less: without its checkpoint the log is only
// copied into the file by the next one.
constexpr int kCloseRecordWaitMs = 2000;
// A commit's record waits little: the next commit records the log and the
// numbers again.
constexpr int kCommitRecordWaitMs = 200;
// How long a raise of the numbers under the record tries for the write lock.
constexpr int kRaiseTryMs = 2000;

// The NoWaiting guards alive on this thread.
thread_local int noWaiting = 0;

sqlite3* handleOf(const QSqlDatabase& session)
{
    const QVariant handle = session.driver() ? session.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

QString logPath(const QString& store)
{
    return store + QStringLiteral("-wal");
}

std::function<void()>& insideCheckpoint()
{
    static std::function<void()> call;
    return call;
}

bool holdsBytes(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() && (file.size() > 0 || file.isSymLink());
}

// A log, or a record of a checkpoint: a store was here, and a new one made
// at the path would take up its log or give its numbers again.
bool tracesOfAStore(const QString& path)
{
    return holdsBytes(logPath(path)) || holdsBytes(SqliteCheckpointRecord::pathFor(path));
}

// A record that names a file: a checkpoint's, a mark's, or one no program
// could check.
bool names(Contents contents)
{
    return contents == Contents::Recorded || contents == Contents::Interrupted || contents == Contents::Unverified;
}

// The store's schema counter, which moves whenever a table is made.
int schemaVersion(sqlite3* session)
{
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(session, "PRAGMA schema_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

}  // namespace

SqliteFileWatch::SqliteFileWatch(const QString& path)
    : path_(path), encodedPath_(QFile::encodeName(path)), encodedLogPath_(QFile::encodeName(logPath(path)))
{
}

SqliteFileWatch::~SqliteFileWatch()
{
    if (handle_ && walMode_) {
        sqlite3_wal_hook(handle_, nullptr, nullptr);
        SqliteRunningNumbers::Moves::stop(handle_);
    }
}

QString SqliteFileWatch::realPath(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
}

namespace {

// The first bytes of an SQLite file's header: its magic words, and the page
// size, change counter, pages and the counter its page count is valid for.
constexpr int kHeaderBytes = 100;
const QByteArrayView kMagic("SQLite format 3\0", 16);

// What the file at the path begins with; false when it could not be read
// (missing, or held locked by a client of SQLite, whose locks a descriptor
// of this program's, once closed, could drop). `regular`: a regular file;
// `size`: its size then.
bool headOf(const QString& path, QByteArray& head, bool& regular, qint64& size)
{
    StoreFileIdentity file;
    if (!StoreFileIdentity::of(path, file))
        return false;
    size = file.size;
    regular = true;
    head.clear();
    if (file.size == 0)
        return true;
    if (SqliteStoreSessions::lockedBySqlite(file.device, file.inode))
        return false;
    // Opened without waiting: a pipe put at the path since the look would
    // hold the open for good.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    char bytes[kHeaderBytes] = {};
    regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    const ssize_t got = regular ? ::read(fd, bytes, sizeof bytes) : 0;
    ::close(fd);
    head = QByteArray(bytes, int(qMax<ssize_t>(got, 0)));
    size = opened.st_size;
    return true;
}

quint32 bigEndian(const QByteArray& bytes, int at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

}  // namespace

bool SqliteFileWatch::holdsNoDatabase(const QString& path)
{
    QByteArray head;
    bool regular = false;
    qint64 size = 0;
    if (!headOf(path, head, regular, size))
        return false;
    return !regular || head.size() < kMagic.size() || head.left(kMagic.size()) != kMagic;
}

// The header's page count counts only where it was written with the change
// counter it carries (SQLite 3.7.0 and later); a copy under way has written
// the header, and not yet every page it names.
bool SqliteFileWatch::stillCopying(const QString& path)
{
    QByteArray head;
    bool regular = false;
    qint64 size = 0;
    if (!headOf(path, head, regular, size) || !regular || head.size() < kHeaderBytes ||
        head.left(kMagic.size()) != kMagic)
        return false;
    const quint32 pageSizeField = bigEndian(head, 16, 2);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const quint32 changeCounter = bigEndian(head, 24, 4), pages = bigEndian(head, 28, 4);
    const bool countValid = pages > 0 && bigEndian(head, 92, 4) == changeCounter;
    return countValid && pageSize >= 512 && qint64(pages) * pageSize > size;
}

bool SqliteFileWatch::diskAway(const QString& path)
{
    return StoreDisk(path).place() == StoreDisk::Place::Away;
}

SqliteFileWatch::NoWaiting::NoWaiting()
{
    ++noWaiting;
}

SqliteFileWatch::NoWaiting::~NoWaiting()
{
    --noWaiting;
}

int SqliteFileWatch::lockWaitMs(int usualMs)
{
    return noWaiting > 0 ? 0 : usualMs;
}

bool SqliteFileWatch::beforeOpen(bool& mayCreate)
{
    const bool newStoreAllowed = mayCreate;
    mayCreate = false;
    StoreFileIdentity now;
    // Whatever lies where the store's disk or folder is not is no store:
    // nothing is made or read there, not even the files kept beside it.
    if (diskAway(path_)) {
        change_ = Change::Away;
        return false;
    }
    if (!QFileInfo(QFileInfo(path_).absolutePath()).isDir()) {
        change_ = Change::Missing;
        return false;
    }
    record_ = std::make_unique<SqliteCheckpointRecord>(path_);
    sessions_ = std::make_unique<SqliteStoreSessions>(path_);
    if (!record_->lock(true, lockWaitMs(kRecordWaitMs)) || !sessions_->join(lockWaitMs(2000))) {
        change_ = Change::Busy;
    } else if (!StoreFileIdentity::of(path_, now)) {
        // A new store only where nothing of one is: not while sessions of
        // the store run (its file moved aside), nor beside its log or record.
        mayCreate = sessions_->first() && !tracesOfAStore(path_);
        change_ = mayCreate ? Change::None : Change::Missing;
    } else if ((!newStoreAllowed || tracesOfAStore(path_)) && holdsNoDatabase(path_)) {
        // SQLite would make the tables in it: a new, empty store under the
        // old one's name, which the kitchen would take for its own.
        change_ = Change::NoDatabase;
    } else if (stillCopying(path_) && !SqliteWriteAheadLog::glance(logPath(path_), 0).hasFrames) {
        // A backup copied in by hand, its copy still running: taken up now,
        // the store would be a part of it. (A checkpoint cut short leaves
        // the file short of its header too, with the rest in the log.)
        change_ = Change::Copying;
    } else if (now.links > 1) {
        // A second name (a hard-link snapshot of the folder, say) stops
        // nothing while no program opens the file by it: the name the record
        // keeps still opens it, and so does the name a store no program has
        // opened yet is opened by first (the record keeps that name). A
        // program that would be the first by this name while SQLite holds
        // the file under another is refused.
        StoreFileIdentity recorded;
        const Contents contents = record_->read(recorded);
        const bool recordKeepsThisName = names(contents) && recorded.name == path_ && recorded.sameFile(now);
        const bool neverOpened = contents == Contents::None && !holdsBytes(logPath(path_));
        if ((!recordKeepsThisName && !neverOpened) ||
            (sessions_->first() && SqliteStoreSessions::lockedBySqlite(now.device, now.inode)))
            change_ = Change::TwoNames;
    }
    if (change_ == Change::None)
        return true;
    record_.reset();
    sessions_.reset();
    return false;
}

SqliteFileWatch::Verdict SqliteFileWatch::judge(const SqliteCheckpointRecord& record, const StoreFileIdentity& now,
                                                StoreFileIdentity& recorded) const
{
    const Contents contents = record.read(recorded);
    // Every rewrite counts the record's generation up: a lower one than the
    // session saw is an older copy of the record put back.
    if (record.generation() < recordGeneration_)
        return Verdict::PutBack;
    // A file no program could check stays so while programs run.
    if (contents == Contents::Unverified)
        return Verdict::Unverifiable;
    if (contents != Contents::Recorded && contents != Contents::Interrupted)
        return Verdict::Unexplained;
    const StoreFilePages file(handle_);
    if (contents == Contents::Recorded && recorded.sameStamp(now) && recorded.pagesAllow(file))
        return Verdict::Recorded;
    const SqliteWriteAheadLog log = SqliteWriteAheadLog::read(logPath(path_));
    // Only a session in WAL mode asks SQLite's index: the index a session
    // maps is let go only by its log's close. A session being admitted has
    // none yet, and what only the index can tell is judged at its take-up.
    const SqliteWriteAheadLog::Index index =
        walMode_ ? SqliteWriteAheadLog::indexOf(handle_) : SqliteWriteAheadLog::Index();
    // Where the record names no log (it was made with none beside the file),
    // every frame of the log now came after it.
    const bool namesNone = recorded.logSalts.isEmpty();
    StoreFileIdentity withLog = recorded;
    if (namesNone && log.hasFrames())
        withLog.goWith(StoreFileIdentity(), log.salts(), 0, 0);
    if (log.hasFrames() && log.salts() == withLog.logSalts) {
        switch (withLog.fitOf(file, &log)) {
        case StoreFileIdentity::Fit::ByTheLog:
            return Verdict::FromTheLog;
        case StoreFileIdentity::Fit::Neither:
            // Where the record names no log, a log copied whole and started
            // afresh since may have given the page.
            return namesNone ? Verdict::Unverifiable : Verdict::Unexplained;
        case StoreFileIdentity::Fit::AsKept:
            break;
        }
        // Every page kept as it was: a checkpoint of the log shows in SQLite's
        // index (it moves the last frame it set out to copy before it writes
        // a page, whole or cut short); a copy of the file moves nothing there.
        const bool checkpointed =
            index.valid && index.salts == withLog.logSalts && index.attempted > withLog.logCopied;
        if (contents == Contents::Interrupted || checkpointed)
            return Verdict::FromTheLog;
        // With nothing in the log that the file does not hold, nothing of
        // SQLite writes the file: another program did.
        return log.frames() > withLog.logCopied ? Verdict::Unproven : Verdict::Unexplained;
    }
    if (namesNone) {
        // No log with frames: SQLite's index untouched since it was built
        // from an empty log means no client of SQLite wrote the store.
        const bool untouched = index.valid && index.frames == 0 && index.salts == QByteArray(8, '\0');
        return untouched ? Verdict::Unexplained : index.valid ? Verdict::Unverifiable : Verdict::Unproven;
    }
    // The log the record names was copied whole and started afresh. A mark
    // keeps the first page as its checkpoint would leave it.
    if (contents == Contents::Interrupted && recorded.pagesAllow(file, nullptr, true))
        return Verdict::FromTheLog;
    // SQLite started it afresh as often as it counted its first salt up,
    // each time once the log before was in the file: what the logs in
    // between gave is gone with them, what the log now gives is not. A page
    // neither the record nor the log now gives may be one of theirs.
    StoreFileIdentity afresh = recorded;
    afresh.goWith(StoreFileIdentity(), log.salts(), 0, 0);
    const bool followsRecorded = log.hasFrames() && (!index.valid || index.salts == log.salts()) &&
                                 SqliteWriteAheadLog::restartsSince(log.salts(), recorded.logSalts) > 0;
    if (followsRecorded && afresh.fitOf(file, &log) != StoreFileIdentity::Fit::Neither)
        return Verdict::FromTheLog;
    return Verdict::Unverifiable;
}

bool SqliteFileWatch::noCheckpointUnderWay(const QDeadlineTimer& until, bool* waited) const
{
    if (waited)
        *waited = false;
    while (SqliteStoreSessions::checkpointUnderWay(path_)) {
        if (until.hasExpired())
            return false;
        if (waited)
            *waited = true;
        QThread::msleep(20);
    }
    return true;
}

QDeadlineTimer SqliteFileWatch::outsideCheckpointDeadline()
{
    return QDeadlineTimer(lockWaitMs(kOutsideCheckpointWaitMs));
}

SqliteFileWatch::Verdict SqliteFileWatch::judgeOnceCopied(const SqliteCheckpointRecord& record, StoreFileIdentity& now,
                                                          StoreFileIdentity& recorded) const
{
    Verdict verdict = judge(record, now, recorded);
    // Judged once more when no checkpoint is under way, also where none was
    // seen: one that ended just after the judgment read the index has
    // counted its copy. Again only after a wait for one.
    const QDeadlineTimer deadline = outsideCheckpointDeadline();
    bool waited = true;
    while ((verdict == Verdict::Unexplained || verdict == Verdict::Unverifiable || verdict == Verdict::Unproven) &&
           waited) {
        if (!noCheckpointUnderWay(deadline, &waited))
            return Verdict::Busy;
        StoreFileIdentity again;
        if (!StoreFileIdentity::of(path_, again) || !again.sameFile(now))
            break;  // renamed over meanwhile: judged as it was
        now = again;
        verdict = judge(record, now, recorded);
    }
    return verdict;
}

bool SqliteFileWatch::logBelongs(Contents contents, const StoreFileIdentity& recorded)
{
    const bool known = names(contents);
    // A file and log no program could check while they ran are taken up as
    // they were found then.
    const bool unverified = contents == Contents::Unverified;
    const StoreFilePages file(handle_);
    const SqliteWriteAheadLog::Glance log = SqliteWriteAheadLog::glance(logPath(path_), recorded.logFrames);
    if (!log.hasFrames) {
        // Nothing has the file open and no log would put a page into it: it
        // is whole as it stands. The record tells what became of it.
        finishCheckpoint_ = false;
        if (known) {
            const bool asRecorded = recorded.size == seen_.size && recorded.pagesAllow(file) &&
                                    recorded.sameTimeAsCopied(seen_);
            const bool logHadOrders = !recorded.logSalts.isEmpty() && recorded.logFrames > recorded.logCopied;
            takenUp_ = unverified      ? TakeUp::WrittenWhileRunning
                       : !asRecorded  ? TakeUp::ChangedWhileStopped
                       : logHadOrders ? TakeUp::LogLost
                                      : TakeUp::AsRecorded;
        }
        return true;
    }
    // The file's own log: the salts the record names, reaching the last
    // commit it recorded (an older copy of the log stops short of it). Where
    // the record names none (the last program emptied it), every frame was
    // written onto the file as recorded: by sqlite3 leaving its log to the
    // programs' checkpoints, or by a program killed before its first commit
    // was recorded.
    // A program killed between the commit that started its log afresh and
    // that commit's record leaves the log that follows the recorded one,
    // which a checkpoint had copied whole into the file.
    const bool startedAfresh = !recorded.logSalts.isEmpty() && recorded.logCopied >= recorded.logFrames &&
                               SqliteWriteAheadLog::startsAfter(log.salts, recorded.logSalts);
    const bool ownLog = known && (recorded.logSalts.isEmpty() || (log.salts == recorded.logSalts && log.reaches) ||
                                  startedAfresh);
    // A checkpoint left marked may have put pages of the log in. Otherwise
    // the file is the one recorded only with its time as well (as finely as
    // a copy kept it): a backup made by the same program can share the pages
    // the record keeps, first and last, and its size.
    bool fileAsRecorded = (contents == Contents::Recorded || unverified) && recorded.size == seen_.size &&
                          recorded.sameTimeAsCopied(seen_) && recorded.pagesAllow(file);
    if (contents == Contents::Interrupted) {
        const SqliteWriteAheadLog whole = SqliteWriteAheadLog::read(logPath(path_));
        fileAsRecorded = recorded.fitOf(file, &whole) != StoreFileIdentity::Fit::Neither;
    }
    // A checkpoint of the log by another client (sqlite3's own after a
    // commit), cut short by Ctrl-C or a kill while no program ran, left
    // pages of the log in the file and the rest in the log: its own file.
    const bool writtenByItsLog = ownLog && !fileAsRecorded && !startedAfresh && writtenByTheLog(recorded);
    if (ownLog && (fileAsRecorded || writtenByItsLog)) {
        if (unverified)
            takenUp_ = TakeUp::WrittenWhileRunning;
        else if (writtenByItsLog)
            takenUp_ = TakeUp::ChangedWhileStopped;
        return true;
    }
    // Which way out keeps the most. The file is the record's, the log is
    // not: the log goes aside. The file may be the log's own, copied or
    // moved after a crash without its time or without the record, or
    // written by another client that also started the log afresh: taken up
    // as it stands by sqlite3, every order is kept. Only a file whose pages
    // are not the record's was put in from a backup.
    const bool pagesAsRecorded = (contents == Contents::Recorded || unverified) && recorded.size == seen_.size &&
                                 recorded.pagesAllow(file);
    const bool logFollowsRecorded =
        !recorded.logSalts.isEmpty() && SqliteWriteAheadLog::startsAfter(log.salts, recorded.logSalts);
    if (fileAsRecorded)
        change_ = Change::LogNotItsOwn;
    else if (!known || (ownLog && pagesAsRecorded) || logFollowsRecorded)
        change_ = Change::UncheckedCopy;
    else
        change_ = Change::ForeignLog;
    // A client of SQLite outside the system that has the store open may be
    // writing and checkpointing it right now (the file and the log move
    // under the look). The file the record names with the log that client's
    // index holds is the pair SQLite itself works on: taken up as it stands,
    // as a store nobody held is, once the session maps that index (a client
    // writing as often as it likes never lets the store go). Anything else
    // is looked at again once it let the store go.
    if (!SqliteStoreSessions::openElsewhere(path_))
        return false;
    if (!known || !recorded.sameFile(seen_)) {
        change_ = Change::Unsettled;
        return false;
    }
    change_ = Change::None;
    liveLogAtTakeUp_ = true;
    takenUp_ = TakeUp::WrittenWhileRunning;
    return true;
}

bool SqliteFileWatch::writtenByTheLog(const StoreFileIdentity& recorded) const
{
    const SqliteWriteAheadLog log = SqliteWriteAheadLog::read(logPath(path_));
    // Where the record names no log, every frame of the log came after it.
    StoreFileIdentity withLog = recorded;
    if (recorded.logSalts.isEmpty())
        withLog.goWith(StoreFileIdentity(), log.salts(), 0, 0);
    return withLog.fitOf(StoreFilePages(handle_), &log) == StoreFileIdentity::Fit::ByTheLog;
}

bool SqliteFileWatch::admit(const QSqlDatabase& session)
{
    handle_ = handleOf(session);
    StoreFileIdentity now, recorded;
    if (!handle_ || !record_ || !StoreFileIdentity::of(path_, now)) {
        change_ = Change::Missing;
        return false;
    }
    seen_ = now;
    const Contents contents = record_->read(recorded);  // the record is locked: read once
    recordGeneration_ = record_->generation();
    finishCheckpoint_ = contents == Contents::Interrupted;
    if (stillPutOver(contents, recorded, now))
        return false;
    if (sessions_->first())
        return logBelongs(contents, recorded);
    // Others run: the very file they work on.
    switch (judgeOnceCopied(*record_, now, recorded)) {
    case Verdict::Recorded:
        return true;
    case Verdict::Busy:
        change_ = Change::Busy;
        return false;
    case Verdict::FromTheLog:
        recordAtTakeUp_ = !finishCheckpoint_;
        return true;
    case Verdict::Unverifiable:
    case Verdict::Unproven:
        // What SQLite's index tells decides it: judged at the take-up, once
        // the session maps the index and before it writes anything.
        judgeAtTakeUp_ = true;
        return true;
    case Verdict::Unexplained:
    case Verdict::PutBack:
        break;
    }
    distrust(!recorded.sameFile(now) && contents == Contents::Recorded ? Change::Moved : Change::ChangedInPlace);
    // The file the programs had is the one the record names, not the one
    // put over it that this session found.
    seen_ = recorded;
    markPutOverIfDue(record_.get());
    return false;
}

bool SqliteFileWatch::stillPutOver(Contents contents, const StoreFileIdentity& recorded, const StoreFileIdentity& now)
{
    StoreFileIdentity had;
    if (!record_->putOver(had) || had.sameStamp(now))
        return false;
    const bool cameWithTheRecord = contents == Contents::Recorded && recorded.size == now.size &&
                                   recorded.sameTimeAsCopied(now) && recorded.pagesAllow(StoreFilePages(handle_));
    const bool renamedInWithoutALog = !had.sameFile(now) && !SqliteWriteAheadLog::glance(logPath(path_), 0).hasFrames;
    if (cameWithTheRecord || renamedInWithoutALog)
        return false;
    change_ = had.sameFile(now) ? Change::ChangedInPlace : Change::Moved;
    return true;
}

bool SqliteFileWatch::takeUp(bool walMode)
{
    walMode_ = walMode && handle_;
    bool ok = true;
    if (!walMode_ && judgeAtTakeUp_) {
        // A change only the index could tell about, and no index.
        record_.reset();
        change_ = Change::Unsettled;
        return false;
    }
    if (!walMode_) {
        // Without a log there is nothing to mix: only a file taken away or
        // renamed over is told.
        ok = StoreFileIdentity::of(path_, seen_);
    } else {
        sqlite3_wal_hook(handle_, &SqliteFileWatch::afterCommit, this);
        moves_.watch(handle_);
        // The first look reads the log's header: a session that joins others
        // finds a log put over theirs before its first statement.
        logSeen_ = StoreFileIdentity();
        indexSeen_ = SqliteWriteAheadLog::indexOf(handle_);
        fileAtIndexLook_ = seen_;
        logSalts_ = indexSeen_.salts;
        if (liveLogAtTakeUp_ && !(indexSeen_.valid && indexMatchesLog())) {
            record_.reset();
            change_ = Change::Unsettled;
            return false;
        }
        if (!indexJoinable()) {
            record_.reset();
            change_ = Change::ReplacedWhileRunning;
            return false;
        }
        if (judgeAtTakeUp_ && !judgedWithTheIndex()) {
            markPutOverIfDue(record_.get());
            record_.reset();
            return false;
        }
        inHook_ = true;  // the record is held here: the raise's commit records nothing of its own
        // The numbers never go back, whatever file was put in: the first
        // session raises them to the record's, and every session to the
        // second mark's, which a folder backup put back does not bring
        // back with it. Those whose tables are missing follow once the
        // tables are made. A raise writes only where a number is lower: a
        // take-up of a store as recorded leaves its log empty.
        mark_ = StoreNumbersMark(StoreNumbersMark::keyOf(handle_), path_);
        schemaAtKeyLook_ = schemaVersion(handle_);
        const QByteArray recorded = sessions_->first() ? record_->numbers() : QByteArray();
        numbersToRaise_ = SqliteRunningNumbers::merged(recorded, mark_.numbers());
        if (SqliteRunningNumbers::reached(handle_, numbersToRaise_)) {
            numbersToRaise_.clear();
        } else {
            if (SqliteRunningNumbers::reached(handle_, recorded))
                takenUp_ = TakeUp::PutBack;
            ok = raiseNumbers(true);
        }
        schemaAtNumbersLook_ = numbersToRaise_.isEmpty() ? schemaAtKeyLook_ : -1;
        if (ok && finishCheckpoint_)
            ok = checkpoint(*record_, Mode::Passive);
        else if (ok)
            ok = sessions_->first() || recordAtTakeUp_ ? recordFile(*record_) : StoreFileIdentity::of(path_, seen_);
        inHook_ = false;
    }
    markPutOverIfDue(record_.get());
    record_.reset();  // lets go of the record's lock
    if (!ok && trusted())
        change_ = Change::Busy;
    // Taken up here: the disk the store lies on is the store's from now on.
    if (ok && trusted())
        StoreDisk(path_).takenUp();
    return ok && trusted();
}

bool SqliteFileWatch::judgedWithTheIndex()
{
    StoreFileIdentity now, recorded;
    record_->read(recorded);
    // The file the programs had, should the one found turn out put over it.
    seen_ = recorded;
    if (!StoreFileIdentity::of(path_, now)) {
        change_ = Change::Missing;
        return false;
    }
    if (explainChange(*record_, now) != Change::None)
        return false;
    // Recorded as it is now, a checkpoint left marked finished.
    finishCheckpoint_ = recordAtTakeUp_ = false;
    return true;
}

// A session maps the index the store's other connections share, which it
// cannot have seen before (SQLite builds it anew from the log only for the
// first connection of all, and a client outside the system may hold it
// too): it must tell of the log on disk, and reach the last commit the
// record names (the record is added to only after a commit).
bool SqliteFileWatch::indexJoinable() const
{
    StoreFileIdentity recorded;
    record_->read(recorded);
    return indexMatchesLog() && (recorded.logSalts != indexSeen_.salts || indexSeen_.frames >= recorded.logFrames);
}

bool SqliteFileWatch::recordFile(SqliteCheckpointRecord& record)
{
    // SQLite counts frames copied only once they are in the file: asked
    // before the file is looked at, the count is one the file holds (a
    // checkpoint that ends in between leaves more in it, never less).
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    // The pages come from the session's descriptor: the name must still
    // lead to the file seen, or a file renamed over it would be recorded.
    StoreFileIdentity now, recorded;
    if (!sameFileNow(now, true))
        return false;
    record.read(recorded);
    now.keepPages(StoreFilePages(handle_));
    now.name = path_;
    if (index.valid && index.frames > 0)
        now.goWith(recorded, index.salts, index.frames, index.copied);
    if (!recordWithNumbers(record, now))
        return false;
    seen_ = now;
    return true;
}

bool SqliteFileWatch::sameFileNow(StoreFileIdentity& now, bool settled)
{
    const bool there = settled ? StoreFileIdentity::settled(path_, now) : StoreFileIdentity::of(encodedPath_, now);
    if (there && now.sameFile(seen_))
        return true;
    // A file on another disk at the path was not put over the store: the
    // store's disk or folder left it (and what lies there now is no store).
    if (leftItsDisk() || (there && now.device != seen_.device)) {
        if (change_ != Change::Away)
            StoreDisk(path_).leftWhileOpen();
        change_ = Change::Away;
    } else if (!there) {
        change_ = Change::Missing;
    } else {
        distrust(Change::Moved);
    }
    return false;
}

bool SqliteFileWatch::leftItsDisk() const
{
    struct stat folder {};
    return ::stat(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(), &folder) != 0 ||
           quint64(folder.st_dev) != seen_.device;
}

void SqliteFileWatch::markPutOverIfDue(SqliteCheckpointRecord* held)
{
    if (!putOverToMark_)
        return;
    std::unique_ptr<SqliteCheckpointRecord> locked;
    if (!held) {
        locked = std::make_unique<SqliteCheckpointRecord>(path_);
        if (!locked->lock(true, lockWaitMs(kRecordWaitMs)))
            return;  // the next look tries again
        held = locked.get();
    }
    held->markPutOver(seen_);
    putOverToMark_ = false;
}

// A log copied over the store's while SQLite has it open keeps SQLite's
// index, which names the store's own log: its salts tell the two apart.
// Another client of SQLite that starts the log afresh writes both.
bool SqliteFileWatch::logStillOurs(bool& startedAfresh, bool& moved)
{
    startedAfresh = false;
    StoreFileIdentity now;
    if (!StoreFileIdentity::of(encodedLogPath_, now)) {
        moved = logSeen_.size >= 0;
        logSeen_ = StoreFileIdentity();
        return true;
    }
    if (now.sameStamp(logSeen_))
        return true;
    moved = true;
    logSeen_ = now;
    const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(logPath(path_));
    if (!header.valid || header.salts == logSalts_)
        return true;
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    if (index.valid && index.frames > 0 && index.salts != header.salts) {
        distrust(Change::LogNotItsOwn);
        return false;
    }
    if (!index.valid || index.salts != header.salts)
        return true;  // nothing of it is in use: SQLite writes its own header next
    logSalts_ = header.salts;
    startedAfresh = true;
    return true;
}

// The index (-shm) SQLite reads and writes the log by, looked at in the
// session's own mapping before every statement. A copy put over it (an
// older one, from a backup of the folder) names fewer frames than the
// session saw, or a log that was started afresh though the file never got
// the frames it had not copied; a log put over the store's holds fewer
// frames than the index names, or frames it does not know. SQLite would
// read the store by such an index, and its next commit would write over
// the frames it no longer names.
bool SqliteFileWatch::indexStillOurs(const StoreFileIdentity& fileNow, bool logMoved)
{
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    if (!index.valid || !indexSeen_.valid) {
        indexSeen_ = index;
        fileAtIndexLook_ = fileNow;
        return true;
    }
    const bool sameLog = index.salts == indexSeen_.salts;
    const bool moved = !sameLog || index.frames != indexSeen_.frames;
    // A log starts afresh only once every frame of the one before is in
    // the file: copied by the session's last look, or by a checkpoint since,
    // which moved the file (and is judged as any change of it).
    const bool goesOn = sameLog ? index.frames >= indexSeen_.frames
                                : indexSeen_.copied >= indexSeen_.frames || !fileNow.sameContentsStamp(fileAtIndexLook_);
    if (!goesOn || ((moved || logMoved) && !indexMatchesLog())) {
        distrust(Change::ReplacedWhileRunning);
        return false;
    }
    indexSeen_ = index;
    fileAtIndexLook_ = fileNow;
    return true;
}

// The index and the log on disk tell of one log: an index with frames names
// the log's own salts and no more frames than the log holds; an empty one
// either a log about to start afresh after the one on disk (SQLite counts
// the first salt up) or a log without commits. A writer is never caught in
// the middle of its commit (its frames written, the index not yet): asked
// again a moment later.
bool SqliteFileWatch::indexMatchesLog() const
{
    const auto matches = [&] {
        const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
        if (!index.valid)
            return true;
        const QString log = logPath(path_);
        if (index.frames > 0) {
            const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(log);
            return header.valid && header.salts == index.salts &&
                   QFileInfo(log).size() >= SqliteWriteAheadLog::bytesUpTo(index.frames, header.pageSize);
        }
        const SqliteWriteAheadLog::Glance glance = SqliteWriteAheadLog::glance(log, 0);
        return !glance.hasFrames || SqliteWriteAheadLog::startsAfter(index.salts, glance.salts);
    };
    if (matches())
        return true;
    QThread::msleep(50);
    return matches();
}

// A log started afresh beside the file as the session knows it: recorded,
// so that a start after a crash knows it. Only once the file was judged: a
// client that copied the whole log into the file and started it again left
// a file that the log the record names must explain, or none can.
void SqliteFileWatch::recordLogStartedAfresh()
{
    // None of its frames counted in the file: the file was judged before
    // this look at the index, and a checkpoint since is judged at the next.
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    SqliteCheckpointRecord record(path_);
    if (index.valid && index.salts == logSalts_ && record.lock(true, lockWaitMs(kCommitRecordWaitMs)))
        record.addCommit(index.salts, index.frames, 0, QByteArray());
}

// Under the record's exclusive lock: the file and the log as they are now,
// for a start with no program running to take up as they stand, while the
// running programs refuse them.
void SqliteFileWatch::pinUnverified(SqliteCheckpointRecord& record, const StoreFileIdentity& now)
{
    // SQLite's index gives the log's frames; a session not yet in WAL mode
    // (one that is being admitted) has none mapped, and the log's header
    // names it. Asked first: the frames counted copied are then in the file
    // looked at after (see recordFile).
    const SqliteWriteAheadLog::Index index =
        walMode_ ? SqliteWriteAheadLog::indexOf(handle_) : SqliteWriteAheadLog::Index();
    StoreFileIdentity found;
    if (!StoreFileIdentity::of(path_, found) || !found.sameFile(now))
        found = now;
    found.keepPages(StoreFilePages(handle_));
    found.name = path_;
    const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(logPath(path_));
    if (index.valid && index.frames > 0)
        found.goWith(StoreFileIdentity(), index.salts, index.frames, index.copied);
    else if (header.valid)
        found.goWith(StoreFileIdentity(), header.salts, 0, 0);
    record.markUnverified(found);
    recordGeneration_ = record.generation();
}

SqliteFileWatch::Change SqliteFileWatch::check()
{
    look();
    // A file put over the store is marked once no lock of the look's is
    // held any more.
    markPutOverIfDue(nullptr);
    return change_;
}

SqliteFileWatch::Change SqliteFileWatch::look()
{
    if (refusal(change_))
        return change_;
    StoreFileIdentity now;
    if (!sameFileNow(now))
        return change_;
    bool logStartedAfresh = false, logMoved = false;
    const SqliteWriteAheadLog::Index indexBefore = indexSeen_;
    if (walMode_ && (!logStillOurs(logStartedAfresh, logMoved) || !indexStillOurs(now, logMoved)))
        return change_;
    if (!now.sameStamp(seen_)) {
        if (!walMode_) {
            seen_ = now;
            return change_ = Change::None;
        }
        SqliteCheckpointRecord record(path_);
        if (!record.lock(true, lockWaitMs(kRecordWaitMs)))
            return change_ = Change::Busy;
        // Looked at again under the lock: another program's checkpoint that
        // held it has recorded the file it left.
        if (!sameFileNow(now) || explainChange(record, now) != Change::None)
            return change_;
    }
    if (logStartedAfresh)
        recordLogStartedAfresh();
    const bool indexMoved = indexSeen_.salts != indexBefore.salts || indexSeen_.frames != indexBefore.frames;
    if (walMode_ && !numbersAboveTheRecord(indexMoved))
        return change_ = Change::Busy;
    return change_ = Change::None;
}

// Another client of SQLite that rewrites the store while the programs run
// (sqlite3's .restore, a database browser's import of a copy) commits into
// the log as any client does, and takes the running numbers back with the
// copy. Such a rewrite counts the store's schema up (SQLite's backup does,
// and so do tables dropped and made again): once the log moved and the
// counter with it, the numbers are raised to the record's and the second
// mark's before the session draws one. A look inside the session's write
// transaction raises them in it, so that nothing comes between; one inside
// a read transaction, which may not write, leaves it to the next look. False
// when the numbers could not be known or raised: nothing may be drawn then.
bool SqliteFileWatch::numbersAboveTheRecord(bool indexMoved)
{
    if (!indexMoved && schemaAtNumbersLook_ >= 0)
        return true;
    const int schema = schemaVersion(handle_);
    if (schema == schemaAtNumbersLook_)
        return true;
    schemaAtNumbersLook_ = -1;
    if (sqlite3_txn_state(handle_, "main") == SQLITE_TXN_READ)
        return true;
    QByteArray given;
    {
        SqliteCheckpointRecord record(path_);
        if (!record.lock(false, lockWaitMs(kRecordWaitMs)))
            return false;
        given = SqliteRunningNumbers::merged(record.numbers(), mark_.numbers());
    }
    if (!SqliteRunningNumbers::reached(handle_, given)) {
        inHook_ = true;  // the raise's commit records nothing of its own
        const bool raised = SqliteRunningNumbers::raiseTo(handle_, given);
        inHook_ = false;
        if (!raised)
            return false;
    }
    // Counted once the raise is committed: a transaction rolled back takes
    // it with it, and the next look raises them again.
    if (sqlite3_get_autocommit(handle_))
        schemaAtNumbersLook_ = schema;
    return true;
}

SqliteFileWatch::Change SqliteFileWatch::explainChange(SqliteCheckpointRecord& record, StoreFileIdentity now)
{
    StoreFileIdentity recorded;
    switch (judgeOnceCopied(record, now, recorded)) {
    case Verdict::Recorded:
        seen_ = now;
        return change_ = Change::None;
    case Verdict::Busy:
        return change_ = Change::Busy;
    case Verdict::Unverifiable:
        pinUnverified(record, now);
        return distrust(Change::WrittenOutside);
    case Verdict::Unproven:
        // Neither shown to be another file nor explained by the log: looked
        // at again at the next look, never marked.
        return change_ = Change::Unsettled;
    case Verdict::Unexplained:
        return distrust(Change::ChangedInPlace);
    case Verdict::PutBack:
        return distrust(Change::ReplacedWhileRunning);
    case Verdict::FromTheLog:
        break;
    }
    seen_ = now;
    // A checkpoint whose maker ended is finished here (inside a transaction
    // of the session, where none can run, the file is recorded as it is);
    // another client's checkpoint is recorded.
    const bool finish = record.read(recorded) == Contents::Interrupted && sqlite3_get_autocommit(handle_);
    if (finish ? !checkpoint(record, Mode::Passive) : !recordFile(record))
        return trusted() ? change_ = Change::Busy : change_;
    return change_ = Change::None;
}

bool SqliteFileWatch::checkpoint(SqliteCheckpointRecord& record, Mode mode)
{
    // A file put over the store gets no checkpoint: the log would be
    // written into it.
    if (!walMode_ || !trusted())
        return false;
    StoreFileIdentity before;
    if (!sameFileNow(before))
        return false;
    if (!before.sameStamp(seen_) && (explainChange(record, before) != Change::None || !sameFileNow(before)))
        return false;
    // Nor does a log put over the store's: its pages would be.
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(logPath(path_));
    if (header.valid && index.valid && index.frames > 0 && header.salts != index.salts) {
        distrust(Change::LogNotItsOwn);
        return false;
    }
    // The mark: the file as found with the log it goes with, and its first
    // page also as a checkpoint that copies the whole log leaves it (the
    // page's last version in the frames not yet copied).
    const QString log = logPath(path_);
    before.keepPages(StoreFilePages(handle_));
    before.name = path_;
    if (index.valid && index.frames > 0)
        before.goWith(StoreFileIdentity(), index.salts, index.frames, index.copied);
    const QByteArray lastFirstPage =
        index.frames > index.copied ? SqliteWriteAheadLog::lastVersionOf(log, index.salts, 1, index.copied, index.frames)
                                    : QByteArray();
    if (!lastFirstPage.isEmpty())
        before.pages[1].append(lastFirstPage);
    if (!record.markCheckpointing(before))
        return false;
    recordGeneration_ = record.generation();
    // Passive: readers are never waited for; what they still need is copied
    // by a later checkpoint. The last session empties the log as well.
    int logFrames = 0, copiedFrames = 0;
    sqlite3_wal_checkpoint_v2(handle_, nullptr,
                              mode == Mode::Truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                              &logFrames, &copiedFrames);
    // A checkpoint that could not run (a full disk, another's checkpoint
    // under way) gives -1 for both: the log is as the index had it.
    const bool couldNotRun = logFrames < 0 || copiedFrames < 0;
    if (couldNotRun) {
        logFrames = int(index.frames);
        copiedFrames = int(index.copied);
    }
    // A log copied whole starts again at its next write.
    framesLeftByLastCheckpoint_ = logFrames > copiedFrames ? logFrames : 0;
    if (insideCheckpoint())
        insideCheckpoint()();
    // Another client's checkpoint that held SQLite's lock is let finish. It
    // copies the log as it stood when it started: commits made since are not
    // in the file, and a page they changed again is there as it was then.
    // Still under way when the wait ran out, the mark stays for the next
    // look to finish.
    if (couldNotRun && !noCheckpointUnderWay(outsideCheckpointDeadline()))
        return false;
    // Checked once a later write would stamp the file with another time: a
    // copy that landed meanwhile has a first page that neither the file nor
    // the frames copied gave. The mark then stays, and whoever looks next
    // refuses the file as well.
    StoreFileIdentity left;
    if (!sameFileNow(left, true))
        return false;
    QList<QByteArray> firstPage = before.pages.value(1);
    if (mode == Mode::Passive && copiedFrames > int(index.copied))
        firstPage.append(SqliteWriteAheadLog::lastVersionOf(log, index.salts, 1, index.copied, quint32(copiedFrames)));
    const StoreFilePages file(handle_);
    // Another client's checkpoint, before this one or just after it (of
    // commits made since), leaves each page kept as a version the log gives.
    const auto givenByTheLog = [&] {
        const SqliteWriteAheadLog frames = SqliteWriteAheadLog::read(log);
        return before.fitOf(file, &frames) != StoreFileIdentity::Fit::Neither;
    };
    if (!left.sameContentsStamp(before) && !firstPage.contains(file.digestOf(1)) && !givenByTheLog()) {
        // A log another client copied whole and started afresh since leaves
        // nothing to check the file against.
        if (SqliteWriteAheadLog::indexOf(handle_).salts != index.salts) {
            pinUnverified(record, left);
            distrust(Change::WrittenOutside);
        } else {
            distrust(Change::ChangedInPlace);
        }
        return false;
    }
    left.keepPages(file);
    left.name = path_;
    if (mode == Mode::Passive && index.valid && index.frames > 0)
        left.goWith(before, index.salts, quint32(logFrames), quint32(copiedFrames));
    if (!recordWithNumbers(record, left))
        return false;
    seen_ = left;
    return true;
}

// After each commit of the session: the log's salts and frames and the
// numbers the commit moved go into the record, so that a start after a
// crash knows the log, and no number is given twice even if the log is
// lost. What the record could not take waits for the next commit.
bool SqliteFileWatch::recordWithNumbers(SqliteCheckpointRecord& record, const StoreFileIdentity& identity)
{
    const QByteArray numbers = SqliteRunningNumbers::merged(record.numbers(), SqliteRunningNumbers::read(handle_));
    if (!record.record(identity, numbers))
        return false;
    StoreDisk(path_).fileRecorded(identity);
    recordGeneration_ = record.generation();
    unrecorded_.clear();  // the store's numbers were all recorded
    if (mark_.merge(numbers, lockWaitMs(kCommitRecordWaitMs)))
        unmarked_.clear();
    return true;
}

void SqliteFileWatch::recordCommit()
{
    const QByteArray moved = moves_.takeCommitted(handle_);
    unrecorded_ = SqliteRunningNumbers::merged(unrecorded_, moved);
    unmarked_ = SqliteRunningNumbers::merged(unmarked_, moved);
    if (mark_.add(unmarked_, lockWaitMs(kCommitRecordWaitMs)))
        unmarked_.clear();
    // SQLite's index gives the log's salts and frames as one: a log started
    // afresh by another program meanwhile is never recorded with this one's
    // frames.
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    if (!index.valid || index.frames == 0)
        return;
    const bool startedAfreshUnderTheSession = index.salts != logSalts_;
    logSalts_ = index.salts;
    SqliteCheckpointRecord record(path_);
    if (!record.lock(true, lockWaitMs(kCommitRecordWaitMs)))
        return;
    // The log was started afresh since the session's look before this
    // statement, and the file changed: SQLite starts a log afresh only once
    // a checkpoint copied every frame of the one before into the file (here
    // another client's, which came after the look). The file that
    // checkpoint left is recorded as it is, with the new log: named with the
    // file as the look left it, the new log could not explain it.
    StoreFileIdentity now, recorded;
    if (startedAfreshUnderTheSession && StoreFileIdentity::of(path_, now) && now.sameFile(seen_) &&
        !now.sameContentsStamp(seen_) && record.read(recorded) == Contents::Recorded) {
        recordFile(record);
        return;
    }
    // A mark is left to whoever finishes its checkpoint.
    if (record.addCommit(index.salts, index.frames, 0, unrecorded_))
        unrecorded_.clear();
}

bool SqliteFileWatch::raiseNumbers(bool underTheRecord)
{
    schemaAtRaise_ = schemaVersion(handle_);
    const bool raised = underTheRecord ? tryTheRaise() : SqliteRunningNumbers::raiseTo(handle_, numbersToRaise_);
    if (SqliteRunningNumbers::reached(handle_, numbersToRaise_))
        numbersToRaise_.clear();
    return raised;
}

// Under the record's lock the store's write lock is only tried, never
// waited for: a program whose transaction holds it may be waiting for the
// record (its look at a file another client changed), and each would wait
// for the other. A writer that is not waiting is done within the moment
// the raise tries for; one that is gets the record once the open gives up
// (the program opens the store again after its pause).
bool SqliteFileWatch::tryTheRaise()
{
    sqlite3_stmt* statement = nullptr;
    int waitMs = 0;
    if (sqlite3_prepare_v2(handle_, "PRAGMA busy_timeout", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        waitMs = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_busy_timeout(handle_, 0);
    const QDeadlineTimer deadline(lockWaitMs(kRaiseTryMs));
    bool raised = SqliteRunningNumbers::raiseTo(handle_, numbersToRaise_);
    while (!raised && sqlite3_errcode(handle_) == SQLITE_BUSY && !deadline.hasExpired()) {
        QThread::msleep(20);
        raised = SqliteRunningNumbers::raiseTo(handle_, numbersToRaise_);
    }
    sqlite3_busy_timeout(handle_, waitMs);
    return raised;
}

// A number whose table the store never makes stays unraised: the raise
// runs again only once the schema moved, not at every commit.
void SqliteFileWatch::raiseWhenTablesExist()
{
    if (numbersToRaise_.isEmpty() || !sqlite3_get_autocommit(handle_) || schemaVersion(handle_) == schemaAtRaise_)
        return;
    raiseNumbers();
}

// A store this session made gets its key with its tables: its mark starts
// then, with every number given so far. Looked for only once the schema
// moved.
void SqliteFileWatch::learnKeyOnceMade()
{
    if (mark_.keyed() || !sqlite3_get_autocommit(handle_))
        return;
    const int schema = schemaVersion(handle_);
    if (schema == schemaAtKeyLook_)
        return;
    schemaAtKeyLook_ = schema;
    const QString key = StoreNumbersMark::keyOf(handle_);
    if (key.isEmpty())
        return;
    mark_ = StoreNumbersMark(key, path_);
    unmarked_ = SqliteRunningNumbers::merged(unmarked_, SqliteRunningNumbers::read(handle_));
}

// Another program checkpointing now has the lock: the next commit tries again.
// A checkpoint that could not copy the whole log (a reader holds it back)
// is tried again only once the log has grown by as much once more.
int SqliteFileWatch::afterCommit(void* watch, sqlite3*, const char*, int logFrames)
{
    auto* self = static_cast<SqliteFileWatch*>(watch);
    if (self->inHook_ || !self->trusted())
        return SQLITE_OK;
    self->inHook_ = true;  // the raise commits as well
    self->raiseWhenTablesExist();
    self->learnKeyOnceMade();
    self->recordCommit();
    const int left = self->framesLeftByLastCheckpoint_;
    const bool restarted = logFrames < left;  // another program's checkpoint copied it whole
    if (logFrames >= kCheckpointFrames && (restarted || logFrames >= left + kCheckpointFrames)) {
        SqliteCheckpointRecord record(self->path_);
        if (record.lock(true, 0))
            self->checkpoint(record, Mode::Passive);
    }
    self->markPutOverIfDue(nullptr);
    self->inHook_ = false;
    return SQLITE_OK;
}

void SqliteFileWatch::endTransaction()
{
    if (handle_ && !sqlite3_get_autocommit(handle_))
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

SqliteFileWatch::Change SqliteFileWatch::distrust(Change change)
{
    // A file put over the one the session has open is marked for the
    // programs that open the store after it (markPutOverIfDue).
    if ((change == Change::Moved || change == Change::ChangedInPlace) && !refusal(change_))
        putOverToMark_ = true;
    return change_ = change;
}

// The session's last checkpoint, checked and recorded; the last session of
// the store empties the log too, so that a store whose programs all ended
// has no log to take up. SQLite's own checkpoint at close never runs: it
// would copy the log into the file unchecked. The record's lock and the
// session's place among the store's sessions are held until the session
// has closed.
void SqliteFileWatch::beforeClose()
{
    if (!handle_)
        return;
    sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (walMode_) {
        sqlite3_wal_hook(handle_, nullptr, nullptr);
        SqliteRunningNumbers::Moves::stop(handle_);
    }
    // Where the store's disk left, the record at the path is another's (or
    // none): nothing is written there, and the log stays with its file.
    if (walMode_ && change_ != Change::Away) {
        std::unique_ptr<SqliteCheckpointRecord> closing = std::move(record_);
        if (!closing) {
            closing = std::make_unique<SqliteCheckpointRecord>(path_);
            if (!closing->lock(true, lockWaitMs(kCloseRecordWaitMs)))
                closing.reset();
        }
        if (closing && trusted()) {
            sqlite3_busy_timeout(handle_, 0);  // a reader outside the system is not waited for
            checkpoint(*closing, sessions_ && sessions_->lastOne() ? Mode::Truncate : Mode::Passive);
        }
        // Also a file put over the store that this last checkpoint found.
        if (closing)
            markPutOverIfDue(closing.get());
        record_ = std::move(closing);
    }
    handle_ = nullptr;
}

void SqliteFileWatch::afterClose()
{
    record_.reset();
    sessions_.reset();
}

void SqliteFileWatch::setInsideCheckpointForTests(std::function<void()> call)
{
    insideCheckpoint() = std::move(call);
}

bool SqliteFileWatch::refusal(Change change)
{
    return change == Change::Moved || change == Change::ChangedInPlace || change == Change::ForeignLog ||
           change == Change::LogNotItsOwn || change == Change::WrittenOutside || change == Change::UncheckedCopy ||
           change == Change::TwoNames || change == Change::ReplacedWhileRunning;
}

QString SqliteFileWatch::takeUpText() const
{
    switch (takenUp_) {
    case TakeUp::AsRecorded:
        break;
    case TakeUp::ChangedWhileStopped:
        return QStringLiteral("資料庫檔案在沒有程式開啟時有變動, 已照現狀接手, 流水號不低於上次記錄:") + path_;
    case TakeUp::PutBack:
        return QStringLiteral("資料庫檔案連同它的記錄換成了較舊的一份(例如放回資料夾的備份), "
                              "流水號已調到本機另存的記錄之上:") +
               path_;
    case TakeUp::WrittenWhileRunning:
        return QStringLiteral("資料庫檔案在程式執行中被其他程式(如 sqlite3)寫入, 已照現狀接手, 流水號不低於上次記錄:") + path_;
    case TakeUp::LogLost:
        return QStringLiteral("程式中斷後資料庫的記錄檔(-wal)不見了, 其中還沒寫入資料庫檔案的訂單已遺失, "
                              "流水號已調到上次記錄之上:") +
               path_;
    }
    return QString();
}

// Each refusal names the one way out that fits what the guard saw.
QString SqliteFileWatch::describe(Change change, const QString& path)
{
    switch (change) {
    case Change::None:
        return QString();
    case Change::Missing:
        return QStringLiteral("找不到資料庫檔案:") + path +
               QStringLiteral("; 若是被移走請放回原處, 否則請以 restore-store.sh 放回備份");
    case Change::Away:
        return QStringLiteral("資料庫所在的磁碟或資料夾不在原處(未掛載或已移走), 不會改用該處現有的檔案:") + path +
               QStringLiteral("; 請把磁碟接回並掛載到原處, 程式會自動接手; 磁碟確定壞了才以 restore-store.sh "
                              "--new-disk 放回備份");
    case Change::Copying:
        return QStringLiteral("資料庫檔案還沒複製完(比檔頭記載的小), 複製完後自動接手:") + path;
    case Change::NoDatabase:
        return QStringLiteral("資料庫檔案是空的或不是資料庫, 不會當成新的資料庫使用:") + path +
               QStringLiteral("; 請以 restore-store.sh 放回備份");
    case Change::Busy:
        return QStringLiteral("資料庫檔案的檢查記錄(-checkpoint)被占用或無法寫入, 稍後再試:") + path;
    case Change::Unsettled:
        return QStringLiteral("資料庫檔案被其他程式(如 sqlite3)改動中, 還無法核對, 稍後自動再檢查, 不需動手:") + path;
    case Change::ForeignLog:
        // The log is the store's own; the file beside it is not its file.
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 旁邊的記錄檔(-wal)不屬於它:") + path +
               QStringLiteral("; 請以 restore-store.sh 還原備份");
    case Change::LogNotItsOwn:
        // The file is the store's as last recorded; the log is another's.
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 它旁邊的記錄檔(-wal)不是它的, 資料庫檔案本身完好:") + path +
               QStringLiteral("; 請結束所有程式後把這個記錄檔(-wal)移到別處");
    case Change::UncheckedCopy:
        // The file may be the log's own: taken up as it stands, every order
        // stays. A backup put in is the rarer case.
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 或程式中斷後被複製, 無法核對:") + path +
               QStringLiteral("; 若是原本的檔案, 請結束所有程式, 以 sqlite3 對它執行 PRAGMA wal_checkpoint "
                              "照現狀接手(訂單全保留); 是備份才用 restore-store.sh");
    case Change::WrittenOutside:
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 或在程式執行中被其他程式(如 sqlite3)寫入, 已無從檢查:") + path +
               QStringLiteral("; 所有程式放開資料庫後, 下一個開啟的程式會照現狀接手(訂單全保留), 不需動手");
    case Change::TwoNames:
        return QStringLiteral("資料庫檔案有第二個名稱(硬連結), 兩個名稱各有記錄檔會混寫, 請只保留一個名稱:") + path;
    case Change::ReplacedWhileRunning:
        // Once every program has let the store go, the first to open it
        // builds the index anew from the log and takes up what lies there.
        return QStringLiteral("資料庫的記錄檔(-wal)、索引(-shm)或檢查記錄在程式執行中被換成了別的(例如從備份複製過來), "
                              "不再照它讀寫:") +
               path + QStringLiteral("; 所有程式放開資料庫後, 下一個開啟的程式會照現狀接手(流水號不會重複), 不需動手");
    case Change::Moved:
    case Change::ChangedInPlace:
        break;
    }
    // Another file at the path, shown to be no file of the store's log. Its
    // own orders stay where it is a whole store: backup-store.sh copies it
    // only then, and restore-store.sh puts that copy in. Else last night's
    // backup.
    return QStringLiteral("資料庫檔案已被覆蓋或更換:") + path +
           QStringLiteral("; 若它本身是完整的資料庫, 先以 backup-store.sh 備份它, 再以 restore-store.sh 放回這份備份"
                          "(它的訂單全保留); 否則請以 restore-store.sh 還原備份");
}

}  // namespace platform
