// Telling a store file written through SQLite from one changed under the
// session (see SqliteFileWatch.h).
#include "SqliteFileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {
namespace {

// The write-ahead log's shared index (the "-shm" file, SQLite's file format
// documentation "WAL-index format"): its first page holds the index header
// (version at 0, the log's salts at 32) and the checkpoint information (the
// frames copied into the file at 96, the frames a checkpoint set out to copy
// at 128), in the machine's byte order.
constexpr int kIndexPageSize = 32768;
constexpr quint32 kIndexVersion = 3007000;
constexpr int kSaltsWord = 32 / 4;
constexpr int kBackfilledWord = 96 / 4;
constexpr int kAttemptedWord = 128 / 4;
// The file change counter in the database header.
constexpr int kChangeCounterOffset = 24;

bool statOf(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

qint64 modifiedNs(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The log beside a file, as a restore through SQLite leaves it changed: it
// writes frames into it and empties it, or makes a new one.
struct LogState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const LogState&) const = default;
};

LogState logStateOf(const QString& path)
{
    struct stat info {};
    if (!statOf(path + QStringLiteral("-wal"), info))
        return {};
    return {true, info.st_dev, info.st_ino, qint64(info.st_size), modifiedNs(info)};
}

// The paths this program found replaced, with their logs as they were then.
struct Distrusted {
    SqliteFileWatch::Change change;
    LogState log;
};

// Sessions of other threads (the benchmarks' clients) open stores too.
QMutex distrustedLock;

QHash<QString, Distrusted>& distrustedPaths()
{
    static QHash<QString, Distrusted> paths;
    return paths;
}

QString keyOf(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

sqlite3* handleOf(const QSqlDatabase& session)
{
    const QVariant handle = session.driver() ? session.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

sqlite3_file* mainFileOf(sqlite3* handle)
{
    sqlite3_file* file = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return nullptr;
    return file && file->pMethods ? file : nullptr;
}

}  // namespace

SqliteFileWatch::SqliteFileWatch(const QSqlDatabase& session, const QString& path, bool walMode)
    : handle_(handleOf(session)), path_(path), walMode_(walMode && handle_)
{
    // The mark before the state: a checkpoint that ends between the two
    // readings is then counted in the state and shows as a moved mark later.
    mark_ = readMark();
    if (!look(device_, inode_, state_))
        change_ = Change::Missing;
}

bool SqliteFileWatch::look(dev_t& device, ino_t& inode, FileState& state) const
{
    struct stat info {};
    if (!statOf(path_, info))
        return false;
    device = info.st_dev;
    inode = info.st_ino;
    state = {qint64(info.st_size), modifiedNs(info), readChangeCounter()};
    return true;
}

// Read through the session's own descriptor: a descriptor of our own on the
// file, once closed, would take the session's locks with it.
quint32 SqliteFileWatch::readChangeCounter() const
{
    sqlite3_file* file = mainFileOf(handle_);
    quint32 counter = 0;
    if (file)
        file->pMethods->xRead(file, &counter, sizeof counter, kChangeCounterOffset);
    return counter;
}

// The index as the session has it mapped; unknown without a log.
SqliteFileWatch::CheckpointMark SqliteFileWatch::readMark() const
{
    sqlite3_file* file = walMode_ ? mainFileOf(handle_) : nullptr;
    void volatile* region = nullptr;
    if (!file || file->pMethods->iVersion < 2 ||
        file->pMethods->xShmMap(file, 0, kIndexPageSize, 0, &region) != SQLITE_OK || !region)
        return {};
    const volatile quint32* words = static_cast<const volatile quint32*>(region);
    if (words[0] != kIndexVersion)
        return {};
    CheckpointMark mark;
    mark.known = true;
    mark.salts = (quint64(words[kSaltsWord]) << 32) | words[kSaltsWord + 1];
    mark.backfilled = words[kBackfilledWord];
    mark.attempted = words[kAttemptedWord];
    return mark;
}

// A change of the file is SQLite's when a checkpoint moved the index since
// the file was last looked at (it set out, copied frames, or started the log
// anew), or one set out and has not finished (it may be writing now, or it
// failed half way and will write again). Without an index to compare there
// is no telling, and no change is held against the file.
bool SqliteFileWatch::explained(const CheckpointMark& now) const
{
    return !now.known || !mark_.known || now != mark_ || now.attempted != now.backfilled;
}

SqliteFileWatch::Change SqliteFileWatch::check()
{
    if (change_ == Change::Moved || change_ == Change::ChangedInPlace)
        return change_;
    // The index before the file: a checkpoint that writes the file between
    // the two readings has set out, and shows, before it writes.
    const CheckpointMark before = readMark();
    dev_t device = 0;
    ino_t inode = 0;
    FileState now;
    if (!look(device, inode, now))
        return change_ = Change::Missing;
    if (device != device_ || inode != inode_) {
        distrust(Change::Moved);
        return change_;
    }
    change_ = Change::None;
    if (!walMode_)
        return change_;
    if (now == state_) {
        // What moves the index from now on (another program's writes and
        // checkpoints) is held against the next change of the file only.
        mark_ = before;
        return change_;
    }
    const CheckpointMark after = readMark();
    if (!explained(after)) {
        distrust(Change::ChangedInPlace);
        return change_;
    }
    // A checkpoint wrote the file: what it wrote is trusted, the file read
    // again after the index for the same reason as above.
    mark_ = after;
    if (!look(device, inode, state_))
        state_ = now;
    return change_;
}

void SqliteFileWatch::distrust(Change change)
{
    change_ = change;
    const QString key = keyOf(path_);
    const QMutexLocker locked(&distrustedLock);
    if (!distrustedPaths().contains(key))
        distrustedPaths().insert(key, {change, logStateOf(path_)});
}

void SqliteFileWatch::beforeClose()
{
    const Change now = check();
    if (now == Change::Moved || now == Change::ChangedInPlace)
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
    const QMutexLocker locked(&distrustedLock);
    const auto found = distrustedPaths().constFind(keyOf(path));
    if (found == distrustedPaths().constEnd())
        return true;
    if (logStateOf(path) != found->log) {
        distrustedPaths().erase(found);
        return true;
    }
    reason = describe(found->change, path);
    return false;
}

}  // namespace platform
