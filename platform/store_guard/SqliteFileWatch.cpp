// The guard on the store file the programs share (see SqliteFileWatch.h).
#include "SqliteFileWatch.h"

#include "SqliteRunningNumbers.h"
#include "SqliteWriteAheadLog.h"
#include "StoreDisk.h"
#include "StoreFilePages.h"
#include "StorePagesAsRead.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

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
// A session closing waits less: without its checkpoint the log is only
// copied into the file by the next one.
constexpr int kCloseRecordWaitMs = 2000;
// A commit's record waits little: the next commit records the log and the
// numbers again.
constexpr int kCommitRecordWaitMs = 200;
// How long a raise of the numbers under the record tries for the write lock.
constexpr int kRaiseTryMs = 2000;
// A file written in place shows a short size and pages of its own until its
// writer is done (`cat` over it truncates first): a proof of a change stands
// only on a file nothing has written, truncated or re-timed for this long
// (its change time, which no tool sets, tells), looked at for at most the
// wait after it.
constexpr qint64 kAtRestNs = 1000000000;
constexpr int kAtRestWaitMs = 3000;
// A store file is gone only once its path led to no file for this long:
// `tar x` over it removes it just before it writes the new one.
constexpr qint64 kGoneForGoodNs = 500000000;

// Whether nothing has written, truncated or re-timed the file for
// kAtRestNs by the clock. A change time ahead of the clock says the clock
// went back, not that a writer is at it.
bool atRest(const StoreFileIdentity& file, qint64 clockNs)
{
    return clockNs >= file.changedNs + kAtRestNs || file.changedNs > clockNs + kAtRestNs;
}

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
    sqlite3_finalize(dataVersion_);
    if (handle_ && walMode_) {
        sqlite3_wal_hook(handle_, nullptr, nullptr);
        moves_.stop(handle_);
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
namespace {

// What the file's header says of its length against the file's own.
enum class ByItsHeader { NoHeader, Short, Whole };

ByItsHeader byItsHeader(const QString& path)
{
    QByteArray head;
    bool regular = false;
    qint64 size = 0;
    if (!headOf(path, head, regular, size) || !regular || head.size() < kHeaderBytes ||
        head.left(kMagic.size()) != kMagic)
        return ByItsHeader::NoHeader;
    const quint32 pageSizeField = bigEndian(head, 16, 2);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const quint32 changeCounter = bigEndian(head, 24, 4), pages = bigEndian(head, 28, 4);
    const bool countValid = pages > 0 && bigEndian(head, 92, 4) == changeCounter;
    if (!countValid || pageSize < 512)
        return ByItsHeader::NoHeader;
    return qint64(pages) * pageSize > size ? ByItsHeader::Short : ByItsHeader::Whole;
}

}  // namespace

bool SqliteFileWatch::stillCopying(const QString& path)
{
    return byItsHeader(path) == ByItsHeader::Short;
}

QString SqliteFileWatch::awayText(const QString& path)
{
    const StoreDisk::Verdict disk = StoreDisk(path).judge();
    return disk.place == StoreDisk::Place::Away ? describeAway(disk.why, path) : QString();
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
    const StoreDisk::Verdict disk = StoreDisk(path_).judge();
    if (disk.place == StoreDisk::Place::Away) {
        change_ = Change::Away;
        away_ = disk.why;
        return false;
    }
    judgedDevice_ = disk.device;
    if (!QFileInfo(QFileInfo(path_).absolutePath()).isDir()) {
        change_ = notThere();
        return false;
    }
    record_ = std::make_unique<SqliteCheckpointRecord>(path_, storeDevice());
    sessions_ = std::make_unique<SqliteStoreSessions>(path_, storeDevice());
    if (!record_->lock(true, lockWaitMs(kRecordWaitMs)) || !sessions_->join(lockWaitMs(2000))) {
        change_ = recordNotHad();
    } else if (!StoreFileIdentity::of(path_, now)) {
        // A new store only where nothing of one is: not while sessions of
        // the store run (its file moved aside), nor beside its log or record.
        mayCreate = sessions_->first() && !tracesOfAStore(path_);
        change_ = mayCreate ? Change::None : notThere();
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

bool SqliteFileWatch::logBelongs(Contents contents, const StoreFileIdentity& recorded)
{
    const bool known = names(contents);
    // A log without frames recorded is none: the file held all there was.
    const bool namesNoLog = recorded.logSalts.isEmpty() || recorded.logFrames == 0;
    // A file and log no program could check while they ran are taken up as
    // they were found then.
    const bool unverified = contents == Contents::Unverified;
    // What the judgment below reads, as it begins (see its end).
    StoreFileIdentity logAtStart;
    StoreFileIdentity::of(logPath(path_), logAtStart);
    const bool clientAtStart = SqliteStoreSessions::openElsewhere(path_);
    const StoreFilePages file(handle_);
    const SqliteWriteAheadLog::Glance log = SqliteWriteAheadLog::glance(logPath(path_), recorded.logFrames);
    if (!log.hasFrames) {
        // Nothing has the file open and no log would put a page into it: it
        // is whole as it stands. The record tells what became of it.
        finishCheckpoint_ = false;
        if (known) {
            const bool asRecorded = fileAsRecorded(recorded, file);
            const bool logHadOrders = !namesNoLog && recorded.logFrames > recorded.logCopied;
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
    const bool startedAfresh = !namesNoLog && recorded.logCopied >= recorded.logFrames &&
                               SqliteWriteAheadLog::startsAfter(log.salts, recorded.logSalts);
    const bool ownLog = known && (namesNoLog || (log.salts == recorded.logSalts && log.reaches) ||
                                  startedAfresh);
    // A checkpoint left marked may have put pages of the log in. Otherwise
    // the file is the one recorded only with its time as well, or every
    // page: a backup made by the same program can share the pages the
    // record keeps, first and last, and its size.
    bool fileAsRecorded = (contents == Contents::Recorded || unverified) && this->fileAsRecorded(recorded, file);
    if (contents == Contents::Interrupted) {
        const SqliteWriteAheadLog whole = SqliteWriteAheadLog::read(logPath(path_));
        fileAsRecorded = recorded.fitOf(file, &whole) != StoreFileIdentity::Fit::Neither;
    }
    // A checkpoint of the log by another client (sqlite3's own after a
    // commit, whole or cut short by Ctrl-C or a kill while no program ran),
    // left pages of the log in the file and the rest in the log: its own
    // file. So did one of the log started afresh after the recorded one was
    // copied whole (a client that wrote and checkpointed while the last
    // program closed, and closed beside a program that was opening).
    const bool writtenByItsLog = ownLog && !fileAsRecorded && writtenByTheLog(recorded);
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
        !namesNoLog && SqliteWriteAheadLog::startsAfter(log.salts, recorded.logSalts);
    if (fileAsRecorded)
        change_ = Change::LogNotItsOwn;
    else if (!known || (ownLog && pagesAsRecorded) || logFollowsRecorded)
        change_ = Change::UncheckedCopy;
    else
        change_ = Change::ForeignLog;
    // A refusal stands only on a store at rest. A client of SQLite outside
    // the system that has the store open, or had it as the judgment began,
    // or a file or log that moved under it (such a client writing,
    // checkpointing, or ending: its last close copies the log into the file
    // and removes it) leaves nothing judged: looked at again.
    StoreFileIdentity fileNow, logNow;
    const bool fileStill = StoreFileIdentity::of(encodedPath_, fileNow) && fileNow.sameStamp(seen_);
    const bool logStill = StoreFileIdentity::of(logPath(path_), logNow) ? logNow.sameStamp(logAtStart)
                                                                        : logAtStart.size < 0;
    const bool clientNow = SqliteStoreSessions::openElsewhere(path_);
    if (!clientAtStart && !clientNow && fileStill && logStill)
        return false;
    // The file the record names with the log that client's index holds is
    // the pair SQLite itself works on: taken up as it stands, as a store
    // nobody held is, once the session maps that index (a client writing as
    // often as it likes never lets the store go).
    if (!clientNow || !known || !recorded.sameFile(seen_)) {
        change_ = Change::Unsettled;
        return false;
    }
    change_ = Change::None;
    liveLogAtTakeUp_ = true;
    takenUp_ = TakeUp::WrittenWhileRunning;
    return true;
}

// Its time as finely as a copy kept it; where that moved (touched, copied
// without its times), every page, read whole only then.
bool SqliteFileWatch::fileAsRecorded(const StoreFileIdentity& recorded, const StoreFilePages& file) const
{
    if (recorded.size != seen_.size || !recorded.pagesAllow(file))
        return false;
    return recorded.sameTimeAsCopied(seen_) ||
           (!recorded.everyPage.isEmpty() && StorePagesAsRead::digestOf(file) == recorded.everyPage);
}

bool SqliteFileWatch::writtenByTheLog(const StoreFileIdentity& recorded) const
{
    const SqliteWriteAheadLog log = SqliteWriteAheadLog::read(logPath(path_));
    // Where the record names no log, or one the log started afresh after
    // (copied whole into the file first), every frame of it came after.
    StoreFileIdentity withLog = recorded;
    if (recorded.logSalts.isEmpty() || recorded.logFrames == 0 ||
        SqliteWriteAheadLog::startsAfter(log.salts(), recorded.logSalts))
        withLog.goWith(StoreFileIdentity(), log.salts(), 0, 0);
    return withLog.fitOf(StoreFilePages(handle_), &log) == StoreFileIdentity::Fit::ByTheLog;
}

bool SqliteFileWatch::admit(const QSqlDatabase& session)
{
    handle_ = handleOf(session);
    StoreFileIdentity now, recorded;
    if (!handle_ || !record_ || !StoreFileIdentity::of(path_, now)) {
        change_ = notThere();
        return false;
    }
    // The store's disk left between the look at it and the open: what lay
    // under the mount was opened, and is never taken up. A path that no
    // longer leads to the file SQLite opened (another file, or the disk
    // back since) is looked at again.
    if (judgedDevice_ != 0 && now.device != judgedDevice_) {
        change_ = Change::Away;
        away_ = StoreDisk::Away::Unmounted;
        return false;
    }
    int moved = 0;
    if (sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        change_ = Change::Unsettled;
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
    // Others run: the very file they work on, the one the record names. A
    // file on another disk is no proof of one renamed over the store (its
    // disk came back under another number, and a program that has not seen
    // it yet still holds the old): looked at again once they let it go.
    if (!names(contents) || recorded.sameFile(now))
        return true;
    if (recorded.device != now.device) {
        change_ = Change::Unsettled;
        return false;
    }
    // Another inode at the path. Its bytes those of the file the others
    // have as last recorded: the store's own in a new file, which they let
    // go. Else nothing here proves it put over: the others' file may have
    // changed since the record's line (another client's checkpoint), and
    // they judge the new file against what they read and mark it where it
    // was put over (stillPutOver then refuses it). Looked at again.
    const AnotherFile judged = judgeAnotherFile(now, recorded, [&] { return recorded.everyPage; });
    change_ = judged == AnotherFile::TheStoresBytes ? Change::Rewritten
              : judged == AnotherFile::Gone         ? notThere()
                                                    : Change::Unsettled;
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
    if (!walMode_) {
        // Without a log there is nothing to mix: only a file taken away or
        // renamed over is told.
        ok = StoreFileIdentity::of(path_, seen_);
    } else {
        sqlite3_wal_hook(handle_, &SqliteFileWatch::afterCommit, this);
        moves_.watch(handle_);
        // The index a session maps is the one the store's other connections
        // share (SQLite builds it anew from the log only for the first
        // connection of all): it must tell of the log on disk, and under the
        // salts the record names reach the last commit it names.
        const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
        StoreFileIdentity recorded;
        const Contents contents = record_->read(recorded);
        indexSeen_ = index;
        if (!sessions_->first() && names(contents) && index.valid && index.salts == recorded.logSalts &&
            index.frames < recorded.logFrames)
            indexSeen_.frames = recorded.logFrames;
        if (liveLogAtTakeUp_ && !index.valid) {
            record_.reset();
            change_ = Change::Unsettled;
            return false;
        }
        if (!indexStillOurs(index, true)) {
            record_.reset();
            return false;
        }
        numbersKnownAt_ = othersCommits();
        // A session that joins others takes up what changed since the
        // record's line; else nothing more of the file is taken up.
        ok = sessions_->first() || takeChangeSinceTheRecord(contents, recorded);
        inHook_ = true;  // the record is held here: the raise's commit records nothing of its own
        // The numbers never go back, whatever file was put in: the first
        // session raises them to the record's, and every session to the
        // second mark's, which a folder backup put back does not bring
        // back with it. Those whose tables are missing follow once the
        // tables are made. A raise writes only where a number is lower: a
        // take-up of a store as recorded leaves its log empty.
        if (ok) {
            mark_ = StoreNumbersMark(StoreNumbersMark::keyOf(handle_), path_);
            schemaAtKeyLook_ = schemaVersion(handle_);
            const QByteArray recordedNumbers = sessions_->first() ? record_->numbers() : QByteArray();
            numbersToRaise_ = SqliteRunningNumbers::merged(recordedNumbers, mark_.numbers());
            if (SqliteRunningNumbers::reached(handle_, numbersToRaise_)) {
                numbersToRaise_.clear();
            } else {
                if (SqliteRunningNumbers::reached(handle_, recordedNumbers))
                    takenUp_ = TakeUp::PutBack;
                ok = raiseNumbers(true);
            }
        }
        if (ok && finishCheckpoint_)
            ok = checkpoint(*record_, Mode::Passive);
        else if (ok && sessions_->first())
            ok = recordFile(*record_);
        inHook_ = false;
    }
    markPutOverIfDue(record_.get());
    record_.reset();  // lets go of the record's lock
    // A step that failed without saying why (a lock it only tried, a
    // record it could not write) is looked at again; one that found the
    // file gone, away or still being changed says so.
    if (!ok && change_ == Change::None)
        change_ = Change::Busy;
    // Taken up here: the disk the store lies on is the store's from now on.
    if (ok && trusted())
        StoreDisk(path_).takenUp(seen_, [this] { return contentAsRead(lastRead()); }, sessions_ && sessions_->first());
    return ok && trusted();
}

// A session that joins others knows the file first as the record's line has
// it (written by a look, a checkpoint or a take-up of theirs, with what
// SQLite's index showed as the file was read); what changed since is judged
// as a running session judges it, now that the session maps the index.
bool SqliteFileWatch::takeChangeSinceTheRecord(Contents contents, const StoreFileIdentity& recordedWithCommits)
{
    StoreFileIdentity line;
    bool steady = false;
    if (contents != Contents::Recorded || record_->read(line, false) != Contents::Recorded ||
        !line.sameFile(recordedWithCommits)) {
        StoreFileIdentity file = readFile(steady);
        return adopt(file);
    }
    seen_ = line;
    StoreFileIdentity now;
    if (!sameFileNow(now))
        return false;
    if (now.sameStamp(line)) {
        // As recorded: its kept pages need not be read again; every page is
        // read once, as the session's own.
        StoreFileIdentity file = readFile(steady);
        knowEveryPage(file);
        seen_.everyPage = file.everyPage;
        return true;
    }
    return takeChange(now, record_.get(), false);
}

bool SqliteFileWatch::recordFile(SqliteCheckpointRecord& record)
{
    // The name must still lead to the file seen, or a file renamed over it
    // would be recorded; once its time settled, no later write can leave
    // the file with the time recorded.
    StoreFileIdentity settled, recorded;
    if (!sameFileNow(settled, true))
        return false;
    bool steady = false;
    StoreFileIdentity now = readFile(steady);
    record.read(recorded);
    // The frames the record counts under the same salts stay counted.
    const quint32 attempted = now.logAttempted;
    if (!now.logSalts.isEmpty())
        now.goWith(recorded, now.logSalts, now.logFrames, now.logCopied);
    now.logAttempted = qMax(attempted, now.logCopied);
    if (!now.sameFile(settled))
        return false;
    knowEveryPage(now);
    return recordWithNumbers(record, now) && adopt(now);
}

void SqliteFileWatch::knowEveryPage(StoreFileIdentity& file)
{
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    if (readWhole_.describes(file)) {
        pagesAsRead_ = readWhole_;
        pagesAsRead_.noteLog(index, logPath(path_));
    } else {
        pagesAsRead_.bringUpTo(StoreFilePages(handle_), file, index, logPath(path_));
    }
    readWhole_ = StorePagesAsRead();
    file.everyPage = pagesAsRead_.digest();
}

bool SqliteFileWatch::adopt(StoreFileIdentity& file)
{
    // Read by its name: another file renamed over it in the meantime is
    // told as the next look tells it, never taken for the session's.
    if (!file.sameFile(seen_)) {
        StoreFileIdentity now;
        sameFileNow(now);
        return false;
    }
    if (file.everyPage.isEmpty())
        knowEveryPage(file);
    seen_ = file;
    return true;
}

bool SqliteFileWatch::sameFileNow(StoreFileIdentity& now, bool settled)
{
    const bool there = settled ? StoreFileIdentity::settled(path_, now) : StoreFileIdentity::of(encodedPath_, now);
    if (there && now.sameFile(seen_)) {
        goneSince_ = 0;
        return true;
    }
    // A file on another disk at the path was not put over the store: the
    // store's disk or folder left it (and what lies there now is no store).
    // What lies there is judged as the program tries the store again: here
    // the disk is away.
    if (leftItsDisk() || (there && now.device != seen_.device)) {
        if (change_ != Change::Away) {
            // The very disk may be back by the time the session read what it
            // had (mounted again at once): the path leads to the file the
            // session holds open again, and the session goes on with it.
            const StoreFileIdentity had = lastRead();
            const auto itsFileAgain = [&] { return StoreFileIdentity::of(encodedPath_, now) && now.sameFile(seen_); };
            if (!StoreDisk(path_).leftWhileOpen(had, contentAsRead(had), itsFileAgain)) {
                goneSince_ = 0;
                return true;
            }
        }
        change_ = Change::Away;
        away_ = StoreDisk::Away::Unmounted;
        return false;
    }
    if (!there) {
        switch (goneFor(now)) {
        case Gone::ForGood:
            change_ = notThere();
            return false;
        case Gone::ForAMoment:
            change_ = Change::Unsettled;
            return false;
        case Gone::Back:
            if (now.sameFile(seen_))
                return true;
            break;
        }
    }
    // The file the session has, read through its own descriptor.
    switch (judgeAnotherFile(now, seen_, [this] { return StorePagesAsRead::digestOf(StoreFilePages(handle_)); })) {
    case AnotherFile::TheProgramsBack:
        return true;
    case AnotherFile::TheStoresBytes:
        change_ = Change::Rewritten;
        break;
    case AnotherFile::Written:
    case AnotherFile::Gone:
        change_ = Change::Unsettled;
        break;
    case AnotherFile::Other:
        distrust(Change::Moved);
        break;
    }
    return false;
}

SqliteFileWatch::Change SqliteFileWatch::notThere()
{
    const StoreDisk::Verdict disk = StoreDisk(path_).judge();
    if (disk.place == StoreDisk::Place::Away) {
        away_ = disk.why;
        return Change::Away;
    }
    return Change::Missing;
}

// `tar x` removes the store before it writes its bytes into a new file: a
// path that leads to no file for a moment is no store gone yet. A look that
// may wait waits out the moment; one that may not (a screen's timer step)
// looks again at its next tick.
SqliteFileWatch::Gone SqliteFileWatch::goneFor(StoreFileIdentity& now)
{
    const QDeadlineTimer giveUp(lockWaitMs(kAtRestWaitMs));
    if (goneSince_ == 0)
        goneSince_ = StoreFileIdentity::stampClockNs();
    for (;;) {
        if (StoreFileIdentity::of(encodedPath_, now)) {
            goneSince_ = 0;
            return Gone::Back;
        }
        const qint64 clock = StoreFileIdentity::stampClockNs();
        // A clock set back says nothing of how long it has been gone.
        if (clock - goneSince_ >= kGoneForGoodNs || clock < goneSince_)
            return Gone::ForGood;
        if (giveUp.hasExpired())
            return Gone::ForAMoment;
        QThread::msleep(20);
    }
}

// SQLite never gives a store another inode, but `tar x` over it does (it
// removes the file and writes its bytes into a new one), and so does a copy
// of the store renamed in: the store's own bytes, which the log beside them
// fits. Once every program let the old file go, the next to open takes the
// new one up. Every page as the session's is the store's own bytes, at once;
// anything else is another file only where nothing had written it for a
// while before the read and nothing wrote it across the read. A file still
// being written proves nothing: tar writes its last block (the file whole by
// its header) and only then sets its time, and a copy may set its length
// first and fill the pages in after. It is read again once it rests.
SqliteFileWatch::AnotherFile SqliteFileWatch::judgeAnotherFile(StoreFileIdentity& now, const StoreFileIdentity& had,
                                                               const std::function<QByteArray()>& digestAsRead) const
{
    // A file renamed in is whole at once, and read at once; one being
    // written holds fewer pages than its header names until it is done, or
    // no header yet, and is read once it rests. A read that proves nothing
    // is made once more, once the file rests.
    const QDeadlineTimer giveUp(lockWaitMs(kAtRestWaitMs));
    bool restFirst = byItsHeader(path_) != ByItsHeader::Whole;
    if (!restFirst && !StoreFileIdentity::of(encodedPath_, now))
        return AnotherFile::Gone;
    QByteArray asRead;
    for (;; restFirst = true) {
        if (restFirst) {
            switch (untilAtRest(now, giveUp)) {
            case Rest::Gone:
                return AnotherFile::Gone;
            case Rest::Written:
                return AnotherFile::Written;
            case Rest::AtRest:
                break;
            }
        }
        if (now.sameFile(had))
            return AnotherFile::TheProgramsBack;
        if (asRead.isEmpty())
            asRead = digestAsRead();
        const bool restedBefore = atRest(now, StoreFileIdentity::stampClockNs());
        const StoreFilePages::Judged sameBytes =
            asRead.isEmpty() ? StoreFilePages::Judged::No
                             : StoreFilePages::readAsItLies(path_, now, [&](const StoreFilePages& pages) {
                                   return StorePagesAsRead::digestOf(pages) == asRead;
                               });
        StoreFileIdentity after;
        if (!StoreFileIdentity::of(encodedPath_, after))
            return AnotherFile::Gone;
        const bool unchanged = after.sameStamp(now) && after.changedNs == now.changedNs;
        if (unchanged && sameBytes == StoreFilePages::Judged::Yes)
            return AnotherFile::TheStoresBytes;
        if (unchanged && restedBefore && sameBytes == StoreFilePages::Judged::No)
            return AnotherFile::Other;
        if (restFirst || sameBytes == StoreFilePages::Judged::NotRead)
            return AnotherFile::Written;
    }
}

SqliteFileWatch::Rest SqliteFileWatch::untilAtRest(StoreFileIdentity& still, const QDeadlineTimer& giveUp) const
{
    for (;;) {
        if (!StoreFileIdentity::of(encodedPath_, still))
            return Rest::Gone;
        const qint64 clock = StoreFileIdentity::stampClockNs();
        if (atRest(still, clock))
            return Rest::AtRest;
        if (giveUp.hasExpired())
            return Rest::Written;
        const qint64 restsAt = still.changedNs + kAtRestNs;
        QThread::msleep(ulong(std::clamp<qint64>((restsAt - clock) / 1000000 + 1, 1, 100)));
    }
}

// SQLite's index as the session maps it now names every commit of the
// programs, also those after the session's last look (the disk is let go
// without a look at it); where it cannot be read, the last look's.
StoreFileIdentity SqliteFileWatch::lastRead() const
{
    StoreFileIdentity had = seen_;
    const SqliteWriteAheadLog::Index now = walMode_ ? SqliteWriteAheadLog::indexOf(handle_) : SqliteWriteAheadLog::Index();
    const SqliteWriteAheadLog::Index& index = now.valid ? now : indexSeen_;
    if (index.valid)
        had.goWith(StoreFileIdentity(), index.salts, index.frames, index.copied);
    return had;
}

// Read through the session's own handles of the file and its log, which
// still lead to the disk that left (lazily unmounted, it lives on while they
// are open). A disk pulled out gives read errors: nothing is known then.
QByteArray SqliteFileWatch::contentAsRead(const StoreFileIdentity& had) const
{
    if (!handle_)
        return QByteArray();
    const bool withLog = walMode_ && !had.logSalts.isEmpty() && had.logFrames > 0;
    const SqliteWriteAheadLog log = withLog ? SqliteWriteAheadLog::readOfSession(handle_) : SqliteWriteAheadLog();
    if (withLog && log.salts() != had.logSalts)
        return QByteArray();
    return StorePagesAsRead::digestWithLog(StoreFilePages(handle_), log, withLog ? had.logFrames : 0);
}

quint64 SqliteFileWatch::storeDevice() const
{
    return seen_.device != 0 ? seen_.device : judgedDevice_;
}

SqliteFileWatch::Change SqliteFileWatch::recordNotHad()
{
    if (errno != EXDEV)
        return Change::Busy;
    away_ = StoreDisk::Away::Unmounted;
    return Change::Away;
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
        locked = std::make_unique<SqliteCheckpointRecord>(path_, storeDevice());
        if (!locked->lock(true, lockWaitMs(kRecordWaitMs)))
            return;  // the next look tries again
        held = locked.get();
    }
    held->markPutOver(seen_);
    putOverToMark_ = false;
}

// A log put over the store's while SQLite has it open keeps SQLite's index,
// which names the store's own log by its salts; an index put over the
// store's (an older copy, from a backup of the folder) names fewer frames
// under the same salts than the session saw, or names no frames beside a
// log with commits it does not know. SQLite would read the store by such an
// index or log, and its next commit would write over the frames it no
// longer names. Each is told only between two reads of the index that agree
// (SQLite names a log's salts in its index before it writes them into the
// log, and its commits' frames in the index before it lets its write lock
// go).
bool SqliteFileWatch::indexStillOurs(const SqliteWriteAheadLog::Index& index, bool logToo)
{
    if (!index.valid)
        return true;
    const auto unchanged = [&] {
        const SqliteWriteAheadLog::Index again = SqliteWriteAheadLog::indexOf(handle_);
        return again.valid && again.salts == index.salts && again.frames == index.frames;
    };
    const bool goneBack = indexSeen_.valid && index.salts == indexSeen_.salts && index.frames < indexSeen_.frames;
    if (goneBack && unchanged()) {
        distrust(Change::ReplacedWhileRunning);
        return false;
    }
    if (logToo) {
        const QString log = logPath(path_);
        const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(log);
        if (index.frames > 0) {
            // The log the index names, as long as its frames.
            const bool holdsItsFrames = header.valid && QFileInfo(log).size() >= SqliteWriteAheadLog::bytesUpTo(
                                                                                     index.frames, header.pageSize);
            if ((!header.valid || header.salts != index.salts || !holdsItsFrames) && unchanged()) {
                distrust(header.valid && header.salts != index.salts ? Change::LogNotItsOwn
                                                                     : Change::ReplacedWhileRunning);
                return false;
            }
        } else if (header.valid && header.salts != index.salts &&
                   !SqliteWriteAheadLog::startsAfter(index.salts, header.salts) &&
                   SqliteWriteAheadLog::glance(log, 0).hasFrames && !SqliteStoreSessions::writerUnderWay(path_) &&
                   unchanged()) {
            // No frames named, beside a log with commits that is neither the
            // index's nor the one its start afresh leaves behind, and no
            // writer between its frames and its index.
            distrust(Change::ReplacedWhileRunning);
            return false;
        }
    }
    indexSeen_ = index;
    return true;
}

// SQLite starts its log afresh only once a checkpoint copied every frame of
// the log before into the file, and a checkpoint names the frames it sets
// out to copy in the index before it writes one. An index that names
// another log than at the session's last look, when it then named frames
// not yet copied and no checkpoint under way, beside a file that nothing
// has written since (its time then was already behind the clock that
// stamps writes), is an index put over the store's: an older copy, whose
// log SQLite would write over the frames the store's own log holds.
bool SqliteFileWatch::startedAfreshByItself(const SqliteWriteAheadLog::Index& index)
{
    const SqliteWriteAheadLog::Index& then = lookedIndex_;
    const bool uncopiedThen = then.valid && then.frames > then.copied && then.attempted == then.copied;
    const bool afresh = index.valid && index.salts != then.salts;
    if (!uncopiedThen || !afresh || lookedAt_ == 0 || !fileAtLook_.settledBy(lookedAt_, path_))
        return true;
    StoreFileIdentity still;
    if (!StoreFileIdentity::of(encodedPath_, still) || !still.sameStamp(fileAtLook_))
        return true;
    distrust(Change::ReplacedWhileRunning);
    return false;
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
    // The session never goes back to a file it let go for its new copy.
    if (!trusted())
        return change_;
    // Read before the file is: a write after it stamps the file later.
    const qint64 clock = StoreFileIdentity::stampClockNs();
    StoreFileIdentity now;
    if (!sameFileNow(now))
        return change_;
    if (!walMode_) {
        seen_ = now;
        return change_ = Change::None;
    }
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    // The log's header is read where the index or the log's own stamp moved
    // (a log copied over the store's moves only the latter).
    StoreFileIdentity logNow;
    StoreFileIdentity::of(encodedLogPath_, logNow);
    const bool moved = index.salts != indexSeen_.salts || index.frames != indexSeen_.frames ||
                       !logNow.sameStamp(logSeen_);
    logSeen_ = logNow;
    if (!indexStillOurs(index, moved) || !startedAfreshByItself(index))
        return change_;
    // The pages of the frames committed since: all a checkpoint may write.
    if (moved)
        pagesAsRead_.noteLog(index, logPath(path_));
    lookedAt_ = clock;
    fileAtLook_ = now;
    lookedIndex_ = index;
    // The log started afresh while the file is still as the session last
    // read it, which no write since could have left with its stamp: every
    // page a checkpoint puts into the file from now on is one of that log's
    // frames.
    if (index.valid && index.salts != seen_.logSalts && now.sameStamp(seen_) &&
        (index.salts != logSinceFileAsRead_ || !fileAsReadThen_.sameStamp(seen_)) &&
        seen_.settledBy(seen_.clockBeforeNs, path_)) {
        logSinceFileAsRead_ = index.salts;
        fileAsReadThen_ = seen_;
    }
    if (!now.sameStamp(seen_) && !takeChange(now, nullptr, true))
        return change_;
    if (!numbersAboveTheRecord())
        return change_ = Change::Busy;
    return change_ = Change::None;
}

StoreFileIdentity SqliteFileWatch::readFile(bool& steady) const
{
    // SQLite counts frames copied only once they are in the file: asked
    // before the pages are read, the count is one the file holds.
    const SqliteWriteAheadLog::Index before = SqliteWriteAheadLog::indexOf(handle_);
    StoreFileIdentity file;
    StoreFileIdentity::of(encodedPath_, file);
    file.keepPages(StoreFilePages(handle_));
    file.name = path_;
    // With no frames yet too: the salts tell whether frames that come later
    // are of this log (a record's line that names a log without frames
    // names none for a start with every program stopped).
    if (before.valid) {
        file.goWith(StoreFileIdentity(), before.salts, before.frames, before.copied);
        file.logAttempted = before.attempted;
    }
    const SqliteWriteAheadLog::Index after = SqliteWriteAheadLog::indexOf(handle_);
    steady = steadyAcross(before, after);
    return file;
}

bool SqliteFileWatch::steadyAcross(const SqliteWriteAheadLog::Index& before, const SqliteWriteAheadLog::Index& after)
{
    return before.valid && after.valid && before.salts == after.salts && before.copied == after.copied &&
           before.attempted == after.attempted && before.attempted == before.copied;
}

SqliteFileWatch::Judged SqliteFileWatch::judgeChange(const StoreFileIdentity& base, StoreFileIdentity& now)
{
    const QDeadlineTimer giveUp(lockWaitMs(kAtRestWaitMs));
    Judged judged = judgeChangeOnce(base, now);
    while (judged == Judged::Proven) {
        // Only the file's stamp is looked at while it is written: it is read
        // again once, when it rests (gone: the next look tells).
        StoreFileIdentity still;
        if (untilAtRest(still, giveUp) != Rest::AtRest)
            return Judged::LookAgain;
        if (still.sameStamp(now))
            return Judged::Proven;
        judged = judgeChangeOnce(base, now);
    }
    return judged;
}

SqliteFileWatch::Judged SqliteFileWatch::judgeChangeOnce(const StoreFileIdentity& base, StoreFileIdentity& now)
{
    const SqliteWriteAheadLog::Index first = SqliteWriteAheadLog::indexOf(handle_);
    // The log started afresh since the file was read, and a look saw it
    // start on the file as read: judged by every frame of that log.
    if (first.valid && first.salts != base.logSalts && first.salts == logSinceFileAsRead_ &&
        base.sameStamp(fileAsReadThen_) && base.logSalts == fileAsReadThen_.logSalts) {
        StoreFileIdentity sinceThen = base;
        sinceThen.goWith(StoreFileIdentity(), first.salts, 0, 0);
        return judgeChangeOnce(sinceThen, now);
    }
    // Else its frames, whose versions a checkpoint may have put in, are
    // gone. Nothing is left to prove anything by.
    if (base.logSalts.isEmpty() || !first.valid || first.salts != base.logSalts) {
        bool steady = false;
        now = readFile(steady);
        return steady ? Judged::Taken : Judged::Unsteady;
    }
    // Every version a checkpoint since could have written lies in the log's
    // frames after those the file held then; read before the pages, the log
    // holds each one a checkpoint had copied by the time they are read.
    const bool framesToCopy = first.frames > base.logCopied;
    const SqliteWriteAheadLog log = framesToCopy ? SqliteWriteAheadLog::read(logPath(path_)) : SqliteWriteAheadLog();
    bool steady = false;
    now = readFile(steady);
    const StoreFileIdentity::Fit fit = base.fitOf(StoreFilePages(handle_), framesToCopy ? &log : nullptr, now.logCopied);
    // A checkpoint under way as the pages were read may have left one in
    // part, and a log started afresh meanwhile writes over the frames its
    // versions were read from: nothing is proved by them.
    if (!steady || !steadyAcross(first, SqliteWriteAheadLog::indexOf(handle_)) || now.logSalts != base.logSalts)
        return Judged::Unsteady;
    switch (fit) {
    case StoreFileIdentity::Fit::Neither:
        return Judged::Proven;
    case StoreFileIdentity::Fit::ByTheLog:
        return Judged::Taken;
    case StoreFileIdentity::Fit::AsKept:
        break;
    }
    // Every page kept as it was. Where SQLite's index shows no checkpoint
    // since the file was read (and none under way then), nothing of SQLite
    // wrote it; yet its time or size moved: its times alone, or a write of
    // something else. Every page tells.
    const bool noCheckpointSince = base.logAttempted == base.logCopied && now.logCopied == base.logCopied &&
                                   now.logAttempted == base.logAttempted;
    if (!noCheckpointSince || now.sameStamp(base))
        return Judged::Taken;
    return everyPageAsRead(base, now, first);
}

// Read whole between two reads of SQLite's index that agree with the one the
// change was judged by, and with the file's stamp as it was judged before
// and after: a file whose every page is as the base's is the same file with
// other times (touched, its times put back by a backup tool, to whole
// seconds or a float's round trip off); one with a page or a size of its own
// was written by something other than SQLite. A file written while it was
// read tells nothing yet: looked at again. So does a base whose every page
// is not known (a record of an earlier version, or one a read failed for):
// the line a running program records next knows it.
SqliteFileWatch::Judged SqliteFileWatch::everyPageAsRead(const StoreFileIdentity& base, const StoreFileIdentity& now,
                                                         const SqliteWriteAheadLog::Index& judgedBy)
{
    if (base.everyPage.isEmpty())
        return Judged::LookAgain;
    StorePagesAsRead whole;
    whole.readAll(StoreFilePages(handle_), now, judgedBy, logPath(path_));
    StoreFileIdentity after;
    const bool stillAsJudged = StoreFileIdentity::of(encodedPath_, after) && after.sameStamp(now);
    if (!steadyAcross(judgedBy, SqliteWriteAheadLog::indexOf(handle_)))
        return Judged::Unsteady;
    if (!whole.known() || !stillAsJudged)
        return Judged::LookAgain;
    if (whole.digest() != base.everyPage)
        return Judged::Proven;
    readWhole_ = whole;
    return Judged::Taken;
}

bool SqliteFileWatch::goesOnAfter(Judged judged)
{
    switch (judged) {
    case Judged::Proven:
        distrust(Change::ChangedInPlace);
        return false;
    case Judged::LookAgain:
        change_ = Change::Unsettled;
        return false;
    case Judged::Taken:
    case Judged::Unsteady:
        break;
    }
    return true;
}

bool SqliteFileWatch::takeChange(StoreFileIdentity now, SqliteCheckpointRecord* held, bool finishMarked)
{
    // The record is read under its lock: another program's checkpoint that
    // holds it has recorded the file it left, or left its mark.
    std::unique_ptr<SqliteCheckpointRecord> locked;
    SqliteCheckpointRecord* record = held;
    if (!record) {
        locked = std::make_unique<SqliteCheckpointRecord>(path_, storeDevice());
        if (!locked->lock(true, lockWaitMs(kRecordWaitMs))) {
            change_ = recordNotHad();
            return false;
        }
        record = locked.get();
    }
    // Judged against the file as the session last read it, and as the
    // record's line or a checkpoint's mark has it where that was read under
    // the log now in use and the session's was not (another program's
    // checkpoint, one its maker left marked): a proof against either is one.
    // Every rewrite counts the record's generation up: a lower one than the
    // session saw is an older copy of it put back.
    if (record->generation() < recordGeneration_) {
        distrust(Change::ReplacedWhileRunning);
        return false;
    }
    StoreFileIdentity line;
    const Contents contents = record->read(line, false);
    // Another program proved a file put over the one this session has (its
    // mark): proof enough, where the session's own judgment may prove
    // nothing (the log started afresh unseen); and taken up, the file would
    // be recorded over that mark.
    StoreFileIdentity had;
    if (record->putOver(had) && had.sameFile(seen_) && !had.sameStamp(now)) {
        distrust(Change::ChangedInPlace);
        return false;
    }
    Judged judged = judgeChange(seen_, now);
    if (judged == Judged::Taken && (contents == Contents::Recorded || contents == Contents::Interrupted) &&
        line.sameFile(seen_) && !line.logSalts.isEmpty() && line.logSalts == now.logSalts &&
        line.logSalts != seen_.logSalts)
        judged = judgeChange(line, now);
    if (!goesOnAfter(judged) || !adopt(now))
        return false;
    // Recorded, so that a start after a crash knows the file and a program
    // that joins judges what changes after. A checkpoint whose maker ended
    // is finished here (inside a transaction of the session, where none can
    // run, the file is recorded as it is).
    if (finishMarked && contents == Contents::Interrupted && sqlite3_get_autocommit(handle_))
        return checkpoint(*record, Mode::Passive) || trusted();
    if (record->record(now, SqliteRunningNumbers::merged(record->numbers(), unrecorded_), false)) {
        recordGeneration_ = record->generation();
        unrecorded_.clear();
    }
    return true;
}

// Another client of SQLite that rewrites the store while the programs run
// (sqlite3's .restore, a database browser's import of a copy, xxNO's rows
// copied back from a backup by hand) commits into the log as any client
// does, and may take the running numbers back. SQLite counts the commits of
// other connections (its data version): once it moved, the numbers are held
// against the record's and the second mark's at the session's next look
// inside a write transaction (every number is drawn in one), and raised in it
// where they went back; no other client commits until it ends. Counted once
// that transaction commits; a rollback takes the raise with it, and the next
// look raises them again. False when the numbers could not be known or
// raised: nothing may be drawn then.
qint64 SqliteFileWatch::othersCommits()
{
    if (!dataVersion_ && sqlite3_prepare_v3(handle_, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
                                            &dataVersion_, nullptr) != SQLITE_OK)
        return -1;
    const qint64 version = sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
    sqlite3_reset(dataVersion_);
    return version;
}

bool SqliteFileWatch::numbersAboveTheRecord()
{
    if (sqlite3_get_autocommit(handle_)) {
        numbersCheckedInTransaction_ = false;
        return true;
    }
    if (numbersCheckedInTransaction_ || sqlite3_txn_state(handle_, "main") != SQLITE_TXN_WRITE)
        return true;
    const qint64 version = othersCommits();
    if (version == numbersKnownAt_)
        return true;
    QByteArray given;
    {
        SqliteCheckpointRecord record(path_, storeDevice());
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
    numbersCheckedInTransaction_ = true;
    numbersCheckedAt_ = version;
    return true;
}

bool SqliteFileWatch::checkpoint(SqliteCheckpointRecord& record, Mode mode)
{
    // A file put over the store gets no checkpoint: the log would be
    // written into it. Nor does a log put over the store's: its pages would
    // be.
    if (!walMode_ || !trusted())
        return false;
    StoreFileIdentity found;
    if (!sameFileNow(found))
        return false;
    if (!found.sameStamp(seen_) && !takeChange(found, &record, false))
        return false;
    if (!indexStillOurs(SqliteWriteAheadLog::indexOf(handle_), true))
        return false;
    // The mark: the file as found with the log it goes with, and its first
    // page also as a checkpoint that copies the whole log leaves it (the
    // page's last version in the frames not yet copied).
    bool steady = false;
    StoreFileIdentity before = readFile(steady);
    if (before.sameStamp(seen_))
        before.everyPage = seen_.everyPage;
    const QString log = logPath(path_);
    const QByteArray lastFirstPage = before.logFrames > before.logCopied
                                         ? SqliteWriteAheadLog::lastVersionOf(log, before.logSalts, 1, before.logCopied,
                                                                              before.logFrames)
                                         : QByteArray();
    StoreFileIdentity mark = before;
    if (!lastFirstPage.isEmpty())
        mark.pages[1].append(lastFirstPage);
    if (!record.markCheckpointing(mark))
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
    if (logFrames < 0 || copiedFrames < 0) {
        logFrames = int(before.logFrames);
        copiedFrames = int(before.logCopied);
    }
    // A log copied whole starts again at its next write.
    framesLeftByLastCheckpoint_ = logFrames > copiedFrames ? logFrames : 0;
    if (insideCheckpoint())
        insideCheckpoint()();
    // What the checkpoint left is judged as any change of the file, against
    // the file as it found it: a copy that landed meanwhile has pages that
    // neither the file nor the log's frames gave. The mark then stays, and
    // whoever looks next refuses the file as well. Recorded once a later
    // write would stamp the file with another time.
    StoreFileIdentity left;
    if (!sameFileNow(left, true))
        return false;
    return goesOnAfter(steady ? judgeChange(before, left) : Judged::Unsteady) && recordFile(record);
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
    SqliteCheckpointRecord record(path_, storeDevice());
    if (!record.lock(true, lockWaitMs(kCommitRecordWaitMs)))
        return;
    // The commit started the log afresh (SQLite does so only once a
    // checkpoint copied the whole log before into the file), and the file
    // is still the one the session last read: its line in the record names
    // the new log, with the pages as they are, so that a start after a
    // crash takes that log up with it and a program that joins judges the
    // file against it. A file that changed since is the next look's.
    StoreFileIdentity now, recorded;
    if (index.salts != seen_.logSalts && StoreFileIdentity::of(encodedPath_, now) && now.sameStamp(seen_) &&
        record.read(recorded) == Contents::Recorded) {
        bool steady = false;
        StoreFileIdentity file = readFile(steady);
        if (file.sameStamp(seen_))
            knowEveryPage(file);
        if (file.sameStamp(seen_) &&
            record.record(file, SqliteRunningNumbers::merged(record.numbers(), unrecorded_), false)) {
            seen_ = file;
            recordGeneration_ = record.generation();
            unrecorded_.clear();
        }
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
    // The numbers held against the record in the transaction are counted
    // now that it committed.
    if (self->numbersCheckedInTransaction_) {
        self->numbersKnownAt_ = self->numbersCheckedAt_;
        self->numbersCheckedInTransaction_ = false;
    }
    if (self->inHook_ || !self->trusted())
        return SQLITE_OK;
    self->inHook_ = true;  // the raise commits as well
    self->raiseWhenTablesExist();
    self->learnKeyOnceMade();
    self->recordCommit();
    const int left = self->framesLeftByLastCheckpoint_;
    const bool restarted = logFrames < left;  // another program's checkpoint copied it whole
    if (logFrames >= kCheckpointFrames && (restarted || logFrames >= left + kCheckpointFrames)) {
        SqliteCheckpointRecord record(self->path_, self->storeDevice());
        if (record.lock(true, 0))
            self->checkpoint(record, Mode::Passive);
    }
    self->markPutOverIfDue(nullptr);
    self->inHook_ = false;
    return SQLITE_OK;
}

void SqliteFileWatch::beforeCommit()
{
    if (handle_ && walMode_)
        moves_.readBeforeCommit(handle_);
}

void SqliteFileWatch::endTransaction()
{
    if (handle_ && !sqlite3_get_autocommit(handle_))
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

SqliteFileWatch::Change SqliteFileWatch::distrust(Change change)
{
    // What a look read by the store's path while its disk was away (what
    // lies under the mount: another log, an older record) proves nothing of
    // the store: the disk left during the look. It is away, or back by now
    // and looked at again.
    if (leftItsDisk()) {
        StoreFileIdentity now;
        if (sameFileNow(now))
            change_ = Change::Unsettled;
        return change_;
    }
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
    sqlite3_finalize(dataVersion_);
    dataVersion_ = nullptr;
    if (walMode_) {
        sqlite3_wal_hook(handle_, nullptr, nullptr);
        moves_.stop(handle_);
    }
    // Where the store's disk left, the record at the path is another's (or
    // none): nothing is written there, and the log stays with its file.
    if (walMode_ && change_ != Change::Away) {
        std::unique_ptr<SqliteCheckpointRecord> closing = std::move(record_);
        if (!closing) {
            closing = std::make_unique<SqliteCheckpointRecord>(path_, storeDevice());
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

// Each names the step that keeps every order: the store's own disk back in
// its place, or the store copied off it taken up where it lies; a backup
// only for a disk lost for good.
QString SqliteFileWatch::describeAway(StoreDisk::Away why, const QString& path)
{
    const QString notThere =
        QStringLiteral("資料庫所在的磁碟或資料夾不在原處(未掛載或已移走), 不會改用該處現有的檔案:") + path;
    switch (why) {
    case StoreDisk::Away::Unmounted:
        break;
    case StoreDisk::Away::ReadCopy:
        return notThere + QStringLiteral("; 該處的檔案每一頁都和程式最後讀到的資料庫相同(訂單全在), 要在該處繼續使用請以 "
                                         "restore-store.sh --new-disk %1 %1 照現狀接手; 否則請把磁碟接回並掛載到原處, "
                                         "程式會自動接手")
                              .arg(path);
    case StoreDisk::Away::CopiedOffWithItsLog:
        // The store itself copied off its disk after a power cut (its log
        // with it) keeps every order by the restore of itself where it lies.
        return notThere + QStringLiteral("; 若該處的檔案是從原磁碟複製出來的資料庫(連同它的記錄檔), 請以 restore-store.sh "
                                         "--new-disk %1 %1 照現狀接手(訂單全保留); 否則請把磁碟接回並掛載到原處, "
                                         "程式會自動接手")
                              .arg(path);
    case StoreDisk::Away::Covered:
        return QStringLiteral("資料庫的磁碟上面又掛載了另一顆磁碟, 不會改用它上面的檔案:") + path +
               QStringLiteral("; 請把上面那顆磁碟卸載(umount), 程式會自動接手原本的磁碟");
    case StoreDisk::Away::OtherInItsPlace:
        // The store's own disk written to on another folder differs from what
        // the programs read as a clone that lacks orders does: each case gets
        // its own step, and the copy is warned off the take-up.
        return QStringLiteral("掛載在原處的磁碟上的資料庫和程式最後讀到的不同, 不會改用它:") + path +
               QStringLiteral("; 若是另一顆磁碟或較早的複製(少了訂單, 不可照現狀接手), 請改掛上原本的磁碟, 程式會自動接手; "
                              "若就是原本的磁碟, 在別處被寫入過, 請以 restore-store.sh --new-disk %1 %1 "
                              "照現狀接手(訂單全保留)")
                   .arg(path);
    }
    return notThere + QStringLiteral("; 請把磁碟接回並掛載到原處, 程式會自動接手; 磁碟確定壞了才以 restore-store.sh "
                                     "--new-disk 放回備份");
}

QString SqliteFileWatch::changeText() const
{
    return change_ == Change::Away ? describeAway(away_, path_) : describe(change_, path_);
}

bool SqliteFileWatch::refusal(Change change)
{
    return change == Change::Moved || change == Change::ChangedInPlace || change == Change::ForeignLog ||
           change == Change::LogNotItsOwn || change == Change::UncheckedCopy ||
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
        return describeAway(StoreDisk::Away::Unmounted, path);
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
    case Change::TwoNames:
        return QStringLiteral("資料庫檔案有第二個名稱(硬連結), 兩個名稱各有記錄檔會混寫, 請只保留一個名稱:") + path;
    case Change::ReplacedWhileRunning:
        // Once every program has let the store go, the first to open it
        // builds the index anew from the log and takes up what lies there.
        return QStringLiteral("資料庫的記錄檔(-wal)、索引(-shm)或檢查記錄和程式所見的對不上, 不再照它讀寫:") +
               path + QStringLiteral("; 所有程式放開資料庫後, 下一個開啟的程式會照現狀接手(流水號不會重複), 不需動手");
    case Change::Rewritten:
        return QStringLiteral("資料庫檔案換成了內容相同的新檔案(例如以 tar 解開到原處), 程式放開舊的檔案後自動重新開啟, "
                              "不需動手:") +
               path;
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
