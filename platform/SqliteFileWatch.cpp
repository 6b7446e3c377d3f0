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

// SQLite's own automatic checkpoint comes after a commit that leaves this
// many frames in the log; the session's checked one comes at the same point.
constexpr int kCheckpointFrames = 1000;
// How long a look waits for another program's checkpoint or restore to
// finish recording the file it left.
constexpr int kRecordWaitMs = 10000;
// A session closing waits less: without its checkpoint the log is only
// copied into the file by the next one.
constexpr int kCloseRecordWaitMs = 2000;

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
        change_ = Change::TwoNames;
    }
    if (change_ == Change::None)
        return true;
    record_.reset();
    sessions_.reset();
    return false;
}

bool SqliteFileWatch::recordExplains(const SqliteCheckpointRecord& record, const StoreFileIdentity& now,
                                     bool moveKeepsIt) const
{
    StoreFileIdentity recorded;
    const StoreFilePages file(handle_);
    switch (record.read(recorded)) {
    case SqliteCheckpointRecord::Contents::Recorded:
        return (moveKeepsIt ? recorded.movedWhole(now) : recorded.sameStamp(now)) && recorded.pagesAllow(file);
    case SqliteCheckpointRecord::Contents::Interrupted: {
        // The file as the ended checkpoint found it, or with pages of the
        // log it was copying.
        const SqliteWriteAheadLog log = SqliteWriteAheadLog::read(logPath(path_));
        return recorded.pagesAllow(file, &log);
    }
    case SqliteCheckpointRecord::Contents::None:
    case SqliteCheckpointRecord::Contents::Unreadable:
        break;
    }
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
    const SqliteCheckpointRecord::Contents contents = record_->read(recorded);
    finishCheckpoint_ = contents == SqliteCheckpointRecord::Contents::Interrupted;
    if (sessions_->first() && !SqliteWriteAheadLog::read(logPath(path_)).hasFrames()) {
        // Nothing has the file open and no log would put a page into it:
        // it is whole as it stands.
        changedWhileStopped_ =
            contents != SqliteCheckpointRecord::Contents::None && !recordExplains(*record_, now, true);
        finishCheckpoint_ = false;
        return true;
    }
    if (recordExplains(*record_, now, sessions_->first()))
        return true;
    change_ = sessions_->first()                                                                   ? Change::ForeignLog
              : contents == SqliteCheckpointRecord::Contents::Recorded && !recorded.sameFile(now) ? Change::Moved
                                                                                                  : Change::ChangedInPlace;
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
        if (finishCheckpoint_) {
            ok = checkpoint(*record_, Mode::Passive);
        } else {
            if (changedWhileStopped_ && !SqliteRunningNumbers::raiseTo(handle_, record_->numbers()))
                ok = false;
            ok = ok && (sessions_->first() ? recordFile(*record_) : StoreFileIdentity::of(path_, seen_));
        }
    }
    record_.reset();  // lets go of the record's lock
    if (!ok && trusted())
        change_ = Change::Busy;
    return ok && trusted();
}

bool SqliteFileWatch::recordFile(SqliteCheckpointRecord& record)
{
    StoreFileIdentity now;
    if (!StoreFileIdentity::settled(path_, now)) {
        change_ = Change::Missing;
        return false;
    }
    now.keepPages(StoreFilePages(handle_));
    if (!record.record(now, SqliteRunningNumbers::read(handle_)))
        return false;
    seen_ = now;
    return true;
}

bool SqliteFileWatch::sameFileNow(StoreFileIdentity& now)
{
    if (!StoreFileIdentity::of(path_, now)) {
        change_ = Change::Missing;
        return false;
    }
    if (!now.sameFile(seen_)) {
        distrust(Change::Moved);
        return false;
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
    if (now.sameStamp(seen_))
        return change_ = Change::None;
    if (!walMode_) {
        seen_ = now;
        return change_ = Change::None;
    }
    {
        SqliteCheckpointRecord record(path_);
        if (!record.lock(false, kRecordWaitMs))
            return change_ = Change::Busy;
        // Looked at again under the lock: another program's checkpoint that
        // held it has recorded the file it left.
        if (!sameFileNow(now))
            return change_;
        StoreFileIdentity recorded;
        if (record.read(recorded) != SqliteCheckpointRecord::Contents::Interrupted) {
            if (!recordExplains(record, now, false))
                return distrust(Change::ChangedInPlace);
            seen_ = now;
            return change_ = Change::None;
        }
    }
    return finishInterrupted();
}

// Whoever holds the record's lock now holds it alone: a checkpoint that
// left its mark ended. Its file is checked against the mark, and the
// checkpoint finished from the log (or, inside a transaction of the
// session, where none can run, the file recorded as it is).
SqliteFileWatch::Change SqliteFileWatch::finishInterrupted()
{
    SqliteCheckpointRecord record(path_);
    StoreFileIdentity now;
    if (!record.lock(true, kRecordWaitMs))
        return change_ = Change::Busy;
    if (!sameFileNow(now))
        return change_;
    if (!recordExplains(record, now, false))
        return distrust(Change::ChangedInPlace);
    seen_ = now;
    if (sqlite3_get_autocommit(handle_) ? !checkpoint(record, Mode::Passive) : !recordFile(record))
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
    if (!before.sameStamp(seen_) && !recordExplains(record, before, false)) {
        distrust(Change::ChangedInPlace);
        return false;
    }
    before.keepPagesFor(StoreFilePages(handle_), SqliteWriteAheadLog::read(logPath(path_)));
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
    // copy that landed meanwhile has pages neither the file nor the log
    // gave. The mark then stays, and whoever looks next refuses the file
    // as well.
    StoreFileIdentity left;
    if (!StoreFileIdentity::settled(path_, left)) {
        change_ = Change::Missing;
        return false;
    }
    const SqliteWriteAheadLog logNow = SqliteWriteAheadLog::read(logPath(path_));
    if (!left.sameFile(seen_) || !before.pagesAllow(StoreFilePages(handle_), &logNow)) {
        distrust(left.sameFile(seen_) ? Change::ChangedInPlace : Change::Moved);
        return false;
    }
    left.keepPages(StoreFilePages(handle_));
    if (!record.record(left, SqliteRunningNumbers::read(handle_)))
        return false;
    seen_ = left;
    return true;
}

// Another program checkpointing now has the lock: the next commit tries again.
// A checkpoint that could not copy the whole log (a reader holds it back)
// is tried again only once the log has grown by as much once more: each try
// reads the whole log, which would otherwise cost every commit more as the
// log grows.
int SqliteFileWatch::afterCommit(void* watch, sqlite3*, const char*, int logFrames)
{
    auto* self = static_cast<SqliteFileWatch*>(watch);
    const int left = self->framesLeftByLastCheckpoint_;
    const bool restarted = logFrames < left;  // another program's checkpoint copied it whole
    if (logFrames < kCheckpointFrames || (!restarted && logFrames < left + kCheckpointFrames) || !self->trusted())
        return SQLITE_OK;
    SqliteCheckpointRecord record(self->path_);
    if (record.lock(true, 0))
        self->checkpoint(record, Mode::Passive);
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
           change == Change::TwoNames;
}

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
        return QStringLiteral("資料庫檔案已被覆蓋或更換, 旁邊的記錄檔(-wal)不屬於它:") + path +
               QStringLiteral("; 此檔若就是最新資料, 請結束所有程式後以 sqlite3 執行 "
                              "PRAGMA wal_checkpoint(TRUNCATE); 若是放回的備份, 請以 restore-store.sh 還原");
    case Change::TwoNames:
        return QStringLiteral("資料庫檔案有第二個名稱(硬連結), 兩個名稱各有記錄檔會混寫, 請只保留一個名稱:") + path;
    case Change::Moved:
    case Change::ChangedInPlace:
        break;
    }
    return QStringLiteral("資料庫檔案已被覆蓋或更換, 請以 restore-store.sh 還原備份:") + path;
}

}  // namespace platform
