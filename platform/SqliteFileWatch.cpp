// Telling a store file changed by the system's checkpoints from one put over
// it (see SqliteFileWatch.h).
#include "SqliteFileWatch.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace platform {
namespace {

// SQLite's own automatic checkpoint comes after a commit that leaves this
// many frames in the log; the session's recorded one comes at the same point.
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

// The file now is the one the record names, or the one a checkpoint that
// was never recorded (its maker ended) changed in place.
bool recordExplains(SqliteCheckpointRecord::Contents contents, const StoreFileIdentity& recorded,
                    const StoreFileIdentity& now)
{
    return (contents == SqliteCheckpointRecord::Contents::Recorded && recorded == now) ||
           (contents == SqliteCheckpointRecord::Contents::Interrupted && recorded.sameFile(now));
}

bool distrusted(SqliteFileWatch::Change change)
{
    return change == SqliteFileWatch::Change::Moved || change == SqliteFileWatch::Change::ChangedInPlace;
}

}  // namespace

SqliteFileWatch::SqliteFileWatch(const QSqlDatabase& session, const QString& path, bool walMode, bool createdByOpen)
    : handle_(handleOf(session)), path_(path), walMode_(walMode && handle_)
{
    // SQLite's automatic checkpoints give way to the session's recorded ones.
    if (walMode_)
        sqlite3_wal_hook(handle_, &SqliteFileWatch::afterCommit, this);
    if (!StoreFileIdentity::of(path_, seen_))
        change_ = Change::Missing;
    else if (walMode_)
        takeUp(createdByOpen);
}

SqliteFileWatch::~SqliteFileWatch()
{
    if (handle_ && walMode_)
        sqlite3_wal_hook(handle_, nullptr, nullptr);
}

void SqliteFileWatch::takeUp(bool createdByOpen)
{
    SqliteCheckpointRecord record(path_);
    StoreFileIdentity recorded;
    if (!record.lock(true, kRecordWaitMs)) {
        distrust(Change::ChangedInPlace);
        return;
    }
    if (!StoreFileIdentity::of(path_, seen_)) {
        change_ = Change::Missing;
        return;
    }
    const SqliteCheckpointRecord::Contents contents = record.read(recorded);
    if (contents == SqliteCheckpointRecord::Contents::Recorded && recorded == seen_)
        return;
    const bool interrupted = contents == SqliteCheckpointRecord::Contents::Interrupted && recorded.sameFile(seen_);
    if (contents != SqliteCheckpointRecord::Contents::None && !interrupted && !createdByOpen) {
        distrust(contents == SqliteCheckpointRecord::Contents::Recorded && !recorded.sameFile(seen_)
                     ? Change::Moved
                     : Change::ChangedInPlace);
        return;
    }
    // A store without a record yet, the new one this open made, or the file
    // a checkpoint left unrecorded. A record that cannot be written leaves every later change of the file
    // unexplained: the programs then take it for one put over the store.
    record.record(SqliteCheckpointRecord::runningNumbers(handle_), seen_);
}

SqliteFileWatch::Change SqliteFileWatch::check()
{
    if (distrusted(change_))
        return change_;
    StoreFileIdentity now;
    if (!StoreFileIdentity::of(path_, now))
        return change_ = Change::Missing;
    change_ = Change::None;
    if (!now.sameFile(seen_))
        distrust(Change::Moved);
    else if (walMode_ && now != seen_) {
        SqliteCheckpointRecord record(path_);
        const bool known = record.lock(false, kRecordWaitMs) && stillKnown(record);
        if (!known && change_ == Change::None)
            distrust(Change::ChangedInPlace);
    }
    return change_;
}

bool SqliteFileWatch::stillKnown(const SqliteCheckpointRecord& record)
{
    StoreFileIdentity now, recorded;
    if (!StoreFileIdentity::of(path_, now)) {
        change_ = Change::Missing;
        return false;
    }
    if (!now.sameFile(seen_)) {
        distrust(Change::Moved);
        return false;
    }
    if (now == seen_)
        return true;
    if (!recordExplains(record.read(recorded), recorded, now))
        return false;
    seen_ = now;
    return true;
}

bool SqliteFileWatch::checkpoint(SqliteCheckpointRecord& record, bool recordNow)
{
    // A file put over the store gets no checkpoint: the old log would be
    // written into it.
    if (!walMode_ || distrusted(change_))
        return false;
    if (!stillKnown(record)) {
        if (change_ == Change::None)
            distrust(Change::ChangedInPlace);
        return false;
    }
    if (!record.markCheckpointing(seen_))
        return false;
    // Passive: readers are never waited for; what they still need is copied
    // by a later checkpoint.
    sqlite3_wal_checkpoint_v2(handle_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return !recordNow || record.record(SqliteCheckpointRecord::runningNumbers(handle_), seen_);
}

// Another program recording now has the lock: the next commit tries again.
int SqliteFileWatch::afterCommit(void* watch, sqlite3*, const char*, int logFrames)
{
    auto* self = static_cast<SqliteFileWatch*>(watch);
    SqliteCheckpointRecord record(self->path_);
    if (logFrames >= kCheckpointFrames && record.lock(true, 0))
        self->checkpoint(record, true);
    return SQLITE_OK;
}

void SqliteFileWatch::distrust(Change change)
{
    change_ = change;
}

// The session's checkpoint, then SQLite's own at close when the session is
// the store's last (it copies what readers kept back, and removes the log),
// both under the record's lock and its mark, and recorded after the close.
// A file no longer known, or a record not had in time, gets neither.
void SqliteFileWatch::beforeClose()
{
    if (!handle_)
        return;
    if (walMode_) {
        sqlite3_wal_hook(handle_, nullptr, nullptr);
        closing_ = std::make_unique<SqliteCheckpointRecord>(path_);
        if (check() == Change::None && closing_->lock(true, kCloseRecordWaitMs) &&
            checkpoint(*closing_, false))
            closingNumbers_ = SqliteCheckpointRecord::runningNumbers(handle_);
        else
            closing_.reset();
    }
    if (!closing_)
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    handle_ = nullptr;
}

void SqliteFileWatch::afterClose()
{
    if (closing_)
        closing_->record(closingNumbers_, seen_);
    closing_.reset();
}

QString SqliteFileWatch::describe(Change change, const QString& path)
{
    switch (change) {
    case Change::None:
        return QString();
    case Change::Missing:
        return QStringLiteral("資料庫檔案已被移除或更換:") + path;
    case Change::Moved:
    case Change::ChangedInPlace:
        break;
    }
    return QStringLiteral("資料庫檔案已被覆蓋或更換, 請以 restore-store.sh 還原備份:") + path;
}

bool SqliteFileWatch::mayOpen(const QString& path, QString& reason)
{
    StoreFileIdentity now, recorded;
    if (!StoreFileIdentity::of(path, now))
        return true;  // a new store, or a lost one as before
    SqliteCheckpointRecord record(path);
    if (!record.lock(false, kRecordWaitMs)) {
        reason = describe(Change::ChangedInPlace, path);
        return false;
    }
    const SqliteCheckpointRecord::Contents contents = record.read(recorded);
    if (contents == SqliteCheckpointRecord::Contents::None || !StoreFileIdentity::of(path, now) ||
        recordExplains(contents, recorded, now))
        return true;
    reason = describe(contents == SqliteCheckpointRecord::Contents::Recorded && !recorded.sameFile(now)
                          ? Change::Moved
                          : Change::ChangedInPlace,
                      path);
    return false;
}

}  // namespace platform
