// The guard on the store file the programs share (see SqliteFileWatch.h).
#include "SqliteFileWatch.h"

#include "SqliteRunningNumbers.h"
#include "SqliteWriteAheadLog.h"
#include "StoreFilePages.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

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

// The log the file goes with after the record `recorded`: the log with the
// salts, its frames and how many the file holds never counted lower than
// the record's while the salts stay. The file and the record may be one
// identity: what the record said is read before anything is set.
void goWithLog(StoreFileIdentity& file, const StoreFileIdentity& recorded, const QByteArray& salts, quint32 frames,
               quint32 copied)
{
    const bool same = !salts.isEmpty() && salts == recorded.logSalts;
    const quint32 recordedFrames = same ? recorded.logFrames : 0;
    const quint32 recordedCopied = same ? recorded.logCopied : 0;
    file.logSalts = salts;
    file.logFrames = salts.isEmpty() ? 0 : qMax(recordedFrames, frames);
    file.logCopied = salts.isEmpty() ? 0 : qMax(recordedCopied, copied);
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

SqliteFileWatch::SqliteFileWatch(const QString& path) : path_(path) {}

SqliteFileWatch::~SqliteFileWatch()
{
    if (handle_ && walMode_)
        sqlite3_wal_hook(handle_, nullptr, nullptr);
}

QString SqliteFileWatch::realPath(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absoluteFilePath() : QDir(folder).filePath(file.fileName());
}

bool SqliteFileWatch::beforeOpen(bool& mayCreate)
{
    mayCreate = false;
    StoreFileIdentity now;
    if (!QFileInfo(QFileInfo(path_).absolutePath()).isDir()) {
        change_ = Change::Missing;
        return false;
    }
    record_ = std::make_unique<SqliteCheckpointRecord>(path_);
    sessions_ = std::make_unique<SqliteStoreSessions>(path_);
    if (!record_->lock(true, kRecordWaitMs) || !sessions_->join()) {
        change_ = Change::Busy;
    } else if (!StoreFileIdentity::of(path_, now)) {
        // A new store only where nothing of one is: not while sessions of
        // the store run (its file moved aside), nor beside its log or record.
        mayCreate = sessions_->first() && !tracesOfAStore(path_);
        change_ = mayCreate ? Change::None : Change::Missing;
    } else if (now.links > 1) {
        // A second name (a hard-link snapshot of the folder, say) stops
        // nothing while no program opens the file by it: the name the record
        // keeps still opens it.
        StoreFileIdentity recorded;
        const Contents contents = record_->read(recorded);
        if ((contents != Contents::Recorded && contents != Contents::Interrupted) || recorded.name != path_ ||
            !recorded.sameFile(now))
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
    if (contents != Contents::Recorded && contents != Contents::Interrupted)
        return Verdict::Unexplained;
    const StoreFilePages file(handle_);
    if (contents == Contents::Recorded && recorded.sameStamp(now) && recorded.pagesAllow(file))
        return Verdict::Recorded;
    const SqliteWriteAheadLog log = SqliteWriteAheadLog::read(logPath(path_));
    if (recorded.pagesAllow(file, &log)) {
        // Another client's checkpoint moves SQLite's count of the frames
        // copied past the record's; a copy of the file moves nothing there.
        // (Only a session in WAL mode asks SQLite's index: the index a session
        // maps is let go only by its log's close.)
        const SqliteWriteAheadLog::Index index =
            walMode_ ? SqliteWriteAheadLog::indexOf(handle_) : SqliteWriteAheadLog::Index();
        const bool copiedOutside =
            index.valid && index.salts == recorded.logSalts && index.copied > recorded.logCopied;
        if (contents == Contents::Interrupted || copiedOutside)
            return Verdict::FromTheLog;
    }
    // The log the record names is still there to check against, or the
    // record names none: nothing but a copy changes the file then.
    if (recorded.logSalts.isEmpty() || (log.hasFrames() && log.salts() == recorded.logSalts))
        return Verdict::Unexplained;
    // The log was copied whole and started afresh. A mark keeps the first
    // page as its checkpoint would leave it.
    if (contents == Contents::Interrupted)
        return recorded.pagesAllow(file, nullptr, true) ? Verdict::FromTheLog : Verdict::Unexplained;
    return Verdict::Unverifiable;
}

bool SqliteFileWatch::logBelongs(Contents contents, const StoreFileIdentity& recorded)
{
    const bool known = contents == Contents::Recorded || contents == Contents::Interrupted;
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
            takenUp_ = !asRecorded     ? TakeUp::ChangedWhileStopped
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
    bool fileAsRecorded = contents == Contents::Recorded && recorded.size == seen_.size &&
                          recorded.sameTimeAsCopied(seen_) && recorded.pagesAllow(file);
    if (contents == Contents::Interrupted) {
        const SqliteWriteAheadLog whole = SqliteWriteAheadLog::read(logPath(path_));
        fileAsRecorded = recorded.pagesAllow(file, &whole);
    }
    if (ownLog && fileAsRecorded)
        return true;
    change_ = fileAsRecorded ? Change::LogNotItsOwn : Change::ForeignLog;
    return false;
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
    finishCheckpoint_ = contents == Contents::Interrupted;
    if (sessions_->first())
        return logBelongs(contents, recorded);
    // Others run: the very file they work on.
    switch (judge(*record_, now, recorded)) {
    case Verdict::Recorded:
        return true;
    case Verdict::FromTheLog:
        recordAtTakeUp_ = !finishCheckpoint_;
        return true;
    case Verdict::Unverifiable:
        change_ = Change::WrittenOutside;
        return false;
    case Verdict::Unexplained:
        break;
    }
    change_ = !recorded.sameFile(now) && contents == Contents::Recorded ? Change::Moved : Change::ChangedInPlace;
    return false;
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
        // The first look reads the log's header: a session that joins others
        // finds a log put over theirs before its first statement.
        logSeen_ = StoreFileIdentity();
        logSalts_ = SqliteWriteAheadLog::indexOf(handle_).salts;
        inHook_ = true;  // the record is held here: the raise's commit records nothing of its own
        if (sessions_->first()) {
            // The numbers never go back, whatever file was put in; those
            // whose tables are missing follow once the tables are made.
            // A raise writes only where a number is lower: a take-up of a
            // store as recorded leaves its log empty.
            numbersToRaise_ = record_->numbers();
            if (SqliteRunningNumbers::reached(handle_, numbersToRaise_))
                numbersToRaise_.clear();
            else
                ok = raiseNumbers();
        }
        if (ok && finishCheckpoint_)
            ok = checkpoint(*record_, Mode::Passive);
        else if (ok)
            ok = sessions_->first() || recordAtTakeUp_ ? recordFile(*record_) : StoreFileIdentity::of(path_, seen_);
        inHook_ = false;
    }
    record_.reset();  // lets go of the record's lock
    if (!ok && trusted())
        change_ = Change::Busy;
    return ok && trusted();
}

bool SqliteFileWatch::recordFile(SqliteCheckpointRecord& record)
{
    // The pages come from the session's descriptor: the name must still
    // lead to the file seen, or a file renamed over it would be recorded.
    StoreFileIdentity now, recorded;
    if (!sameFileNow(now, true))
        return false;
    record.read(recorded);
    now.keepPages(StoreFilePages(handle_));
    now.name = path_;
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    if (index.valid && index.frames > 0)
        goWithLog(now, recorded, index.salts, index.frames, index.copied);
    if (!record.record(now, SqliteRunningNumbers::merged(record.numbers(), SqliteRunningNumbers::read(handle_))))
        return false;
    seen_ = now;
    return true;
}

bool SqliteFileWatch::sameFileNow(StoreFileIdentity& now, bool settled)
{
    if (!(settled ? StoreFileIdentity::settled(path_, now) : StoreFileIdentity::of(path_, now))) {
        change_ = Change::Missing;
        return false;
    }
    if (!now.sameFile(seen_)) {
        distrust(Change::Moved);
        return false;
    }
    return true;
}

// A log copied over the store's while SQLite has it open keeps SQLite's
// index, which names the store's own log: its salts tell the two apart.
// Another client of SQLite that starts the log afresh writes both.
bool SqliteFileWatch::logStillOurs()
{
    StoreFileIdentity now;
    if (!StoreFileIdentity::of(logPath(path_), now)) {
        logSeen_ = StoreFileIdentity();
        return true;
    }
    if (now.sameStamp(logSeen_))
        return true;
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
    // A log started afresh: recorded, so that a start after a crash knows it.
    logSalts_ = header.salts;
    SqliteCheckpointRecord record(path_);
    StoreFileIdentity recorded;
    if (record.lock(true, kCommitRecordWaitMs) && record.read(recorded) == Contents::Recorded &&
        recorded.logSalts != header.salts) {
        goWithLog(recorded, recorded, header.salts, index.frames, index.copied);
        record.record(recorded, record.numbers(), false);
    }
    return true;
}

SqliteFileWatch::Change SqliteFileWatch::check()
{
    if (refusal(change_))
        return change_;
    StoreFileIdentity now;
    if (!sameFileNow(now))
        return change_;
    if (walMode_ && !logStillOurs())
        return change_;
    if (now.sameStamp(seen_))
        return change_ = Change::None;
    if (!walMode_) {
        seen_ = now;
        return change_ = Change::None;
    }
    SqliteCheckpointRecord record(path_);
    if (!record.lock(true, kRecordWaitMs))
        return change_ = Change::Busy;
    // Looked at again under the lock: another program's checkpoint that
    // held it has recorded the file it left.
    if (!sameFileNow(now))
        return change_;
    return explainChange(record, now);
}

SqliteFileWatch::Change SqliteFileWatch::explainChange(SqliteCheckpointRecord& record, const StoreFileIdentity& now)
{
    StoreFileIdentity recorded;
    switch (judge(record, now, recorded)) {
    case Verdict::Recorded:
        seen_ = now;
        return change_ = Change::None;
    case Verdict::Unverifiable:
        return distrust(Change::WrittenOutside);
    case Verdict::Unexplained:
        return distrust(Change::ChangedInPlace);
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
        goWithLog(before, StoreFileIdentity(), index.salts, index.frames, index.copied);
    const QByteArray lastFirstPage =
        index.frames > index.copied ? SqliteWriteAheadLog::lastVersionOf(log, index.salts, 1, index.copied, index.frames)
                                    : QByteArray();
    if (!lastFirstPage.isEmpty())
        before.pages[1].append(lastFirstPage);
    if (!record.markCheckpointing(before))
        return false;
    // Passive: readers are never waited for; what they still need is copied
    // by a later checkpoint. The last session empties the log as well.
    int logFrames = 0, copiedFrames = 0;
    sqlite3_wal_checkpoint_v2(handle_, nullptr,
                              mode == Mode::Truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE,
                              &logFrames, &copiedFrames);
    // A log copied whole starts again at its next write.
    framesLeftByLastCheckpoint_ = logFrames > copiedFrames ? logFrames : 0;
    if (insideCheckpoint())
        insideCheckpoint()();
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
    if (!left.sameContentsStamp(before) && !firstPage.contains(file.digestOf(1))) {
        distrust(Change::ChangedInPlace);
        return false;
    }
    left.keepPages(file);
    left.name = path_;
    if (mode == Mode::Passive && index.valid && index.frames > 0)
        goWithLog(left, before, index.salts, quint32(logFrames), quint32(copiedFrames));
    if (!record.record(left, SqliteRunningNumbers::merged(record.numbers(), SqliteRunningNumbers::read(handle_))))
        return false;
    seen_ = left;
    return true;
}

// After each commit of the session: the log's salts and frames and the
// running numbers go into the record, so that a start after a crash knows
// the log, and no number is given twice even if the log is lost.
void SqliteFileWatch::recordCommit()
{
    // SQLite's index gives the log's salts and frames as one: a log started
    // afresh by another program meanwhile is never recorded with this one's
    // frames.
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(handle_);
    SqliteCheckpointRecord record(path_);
    StoreFileIdentity recorded;
    // A mark is left to whoever finishes its checkpoint.
    if (!index.valid || index.frames == 0 || !record.lock(true, kCommitRecordWaitMs) ||
        record.read(recorded) != Contents::Recorded)
        return;
    logSalts_ = index.salts;
    goWithLog(recorded, recorded, index.salts, index.frames, 0);
    record.record(recorded, SqliteRunningNumbers::merged(record.numbers(), SqliteRunningNumbers::read(handle_)), false);
}

bool SqliteFileWatch::raiseNumbers()
{
    schemaAtRaise_ = schemaVersion(handle_);
    const bool raised = SqliteRunningNumbers::raiseTo(handle_, numbersToRaise_);
    if (SqliteRunningNumbers::reached(handle_, numbersToRaise_))
        numbersToRaise_.clear();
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
    self->recordCommit();
    const int left = self->framesLeftByLastCheckpoint_;
    const bool restarted = logFrames < left;  // another program's checkpoint copied it whole
    if (logFrames >= kCheckpointFrames && (restarted || logFrames >= left + kCheckpointFrames)) {
        SqliteCheckpointRecord record(self->path_);
        if (record.lock(true, 0))
            self->checkpoint(record, Mode::Passive);
    }
    self->inHook_ = false;
    return SQLITE_OK;
}

SqliteFileWatch::Change SqliteFileWatch::distrust(Change change)
{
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
        std::unique_ptr<SqliteCheckpointRecord> closing = std::move(record_);
        if (!closing) {
            closing = std::make_unique<SqliteCheckpointRecord>(path_);
            if (!closing->lock(true, kCloseRecordWaitMs))
                closing.reset();
        }
        if (closing && trusted()) {
            sqlite3_busy_timeout(handle_, 0);  // a reader outside the system is not waited for
            checkpoint(*closing, sessions_ && sessions_->lastOne() ? Mode::Truncate : Mode::Passive);
        }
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
           change == Change::LogNotItsOwn || change == Change::WrittenOutside || change == Change::TwoNames;
}

QString SqliteFileWatch::takeUpText() const
{
    switch (takenUp_) {
    case TakeUp::AsRecorded:
        break;
    case TakeUp::ChangedWhileStopped:
        return QStringLiteral("資料庫檔案在所有程式停止時有變動, 已照現狀接手, 流水號不低於上次記錄:") + path_;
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
        return QStringLiteral("找不到資料庫檔案:") + path;
    case Change::Busy:
        return QStringLiteral("資料庫檔案的檢查記錄(-checkpoint)被占用或無法寫入, 稍後再試:") + path;
    case Change::ForeignLog:
        // The log is the store's own; the file beside it is not its file.
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 旁邊的記錄檔(-wal)不屬於它:") + path +
               QStringLiteral("; 請以 restore-store.sh 還原備份");
    case Change::LogNotItsOwn:
        // The file is the store's as last recorded; the log is another's.
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 它旁邊的記錄檔(-wal)不是它的, 資料庫檔案本身完好:") + path +
               QStringLiteral("; 請結束所有程式後把這個記錄檔(-wal)移到別處");
    case Change::WrittenOutside:
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 或在程式執行中被其他程式(如 sqlite3)寫入, 已無從檢查:") + path +
               QStringLiteral("; 請結束所有程式後再開啟, 檔案會照現狀接手");
    case Change::TwoNames:
        return QStringLiteral("資料庫檔案有第二個名稱(硬連結), 兩個名稱各有記錄檔會混寫, 請只保留一個名稱:") + path;
    case Change::Moved:
    case Change::ChangedInPlace:
        break;
    }
    return QStringLiteral("資料庫檔案已被覆蓋或更換, 請以 restore-store.sh 還原備份:") + path;
}

}  // namespace platform
