// A backup put into the live store (see StoreRestore.h).
#include "StoreRestore.h"

#include "SqliteCheckpointRecord.h"
#include "SqliteFileWatch.h"
#include "SqliteRunningNumbers.h"
#include "SqliteStoreSessions.h"
#include "SqliteWriteAheadLog.h"
#include "StoreFileIdentity.h"
#include "StoreFilePages.h"
#include "StoreNumbersMark.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace platform::StoreRestore {
namespace {

// One connection of the restore's own, closed without a checkpoint: the
// restore makes the one it records.
class Connection {
public:
    Connection(const QString& file, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &handle_, flags, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(handle_);
            handle_ = nullptr;
            return;
        }
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~Connection() { sqlite3_close_v2(handle_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return handle_; }
    // The first column of the statement's first row ("" for none).
    QByteArray value(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        QByteArray text;
        if (handle_ && sqlite3_prepare_v2(handle_, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* handle_ = nullptr;
};

bool isSqliteFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString logOf(const QString& store)
{
    return store + QStringLiteral("-wal");
}

// "A, B, C and D"
QString listed(const QStringList& names)
{
    return names.size() < 2 ? names.join(QString())
                            : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                                  names.last();
}

// A log kept beside the store under another name, never removed: a name
// taken already (a log set aside within the same second) gets a count.
bool setAside(const QString& log, const QString& why, QString& aside)
{
    const QString named = log + u'.' + why + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    aside = named;
    for (int count = 2; QFileInfo::exists(aside); ++count)
        aside = named + u'-' + QString::number(count);
    return QFile::rename(log, aside);
}

// The backup's copy: an SQLite file, whole, with the tables.
bool checkCopy(const Connection& copy, const Request& request, QString& failure)
{
    if (!copy.handle() || copy.value("PRAGMA journal_mode = DELETE").isEmpty() ||
        copy.value("PRAGMA quick_check") != "ok") {
        failure = QStringLiteral("the backup is damaged: ") + request.backup;
        return false;
    }
    for (const QString& table : request.tables) {
        sqlite3_stmt* statement = nullptr;
        bool there = false;
        if (sqlite3_prepare_v2(copy.handle(),
                               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)", -1,
                               &statement, nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            there = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
        if (!there) {
            failure = QStringLiteral("not a store of this system (no %1): %2").arg(listed(request.tables), request.backup);
            return false;
        }
    }
    return true;
}

// The numbers of the store file with its whole log, read from copies of the
// two in `work`, where SQLite reads the log from its start. On the live
// store a reader takes a log that was copied whole into the file for the
// file alone: after a copy was put over the file, the numbers of the log's
// last commits (another client's among them, which no record keeps) would
// be missed. And a log that is not the file's own is set aside after this:
// it can only raise them, and the programs may have counted it as the
// file's own.
QByteArray numbersWithLog(const QString& store, const QString& work)
{
    const QString file = work + QStringLiteral("/live.db");
    if (!QFile::copy(store, file) || !QFile::copy(logOf(store), logOf(file)))
        return QByteArray();
    const Connection live(file, SQLITE_OPEN_READWRITE);
    return live.handle() ? SqliteRunningNumbers::read(live.handle()) : QByteArray();
}

// The file the restore leaves, as the programs record their checkpoints',
// with its numbers, which the second mark gets too.
bool recordFile(SqliteCheckpointRecord& record, const Connection& store, const QString& path,
                const QByteArray& numbers)
{
    StoreFileIdentity left;
    if (!StoreFileIdentity::settled(path, left))
        return false;
    left.keepPages(StoreFilePages(store.handle()));
    left.name = path;
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(store.handle());
    if (index.valid && index.frames > 0)
        left.goWith(StoreFileIdentity(), index.salts, index.frames, index.copied);
    const QByteArray leftNumbers = SqliteRunningNumbers::merged(numbers, SqliteRunningNumbers::read(store.handle()));
    if (!record.record(left, leftNumbers))
        return false;
    StoreNumbersMark(path).merge(leftNumbers, 2000);
    return true;
}

// The backup's copy put into the store in one write, its numbers raised
// first to `numbers` and to the store's own, read while the write lock is
// held: no program commits between the two.
bool putIn(const Connection& store, const Connection& copy, const Request& request, const QByteArray& numbers,
           QString& failure)
{
    sqlite3_backup* backup = sqlite3_backup_init(store.handle(), "main", copy.handle(), "main");
    // No page yet: the store's write lock is taken (waiting for a program
    // that writes) and held until the last page is in.
    bool locked = backup && sqlite3_backup_step(backup, 0) == SQLITE_OK;
    bool raised = false;
    if (locked) {
        const Connection reader(request.store, SQLITE_OPEN_READONLY);
        const QByteArray live = reader.handle() ? SqliteRunningNumbers::read(reader.handle()) : QByteArray();
        raised = SqliteRunningNumbers::raiseTo(copy.handle(), SqliteRunningNumbers::merged(numbers, live));
    }
    const bool done = raised && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (sqlite3_backup_finish(backup) == SQLITE_OK && done)
        return true;
    failure = locked && !raised ? QStringLiteral("the running numbers could not be set in the copy")
                                : QStringLiteral("the backup could not be put in (the store is as it was): ") + request.store;
    return false;
}

bool restore(const Request& request, QStringList& notes, QString& failure)
{
    const QString store = request.store, backup = request.backup;
    QTemporaryDir work;
    const QString copyFile = work.filePath(QStringLiteral("backup.db"));
    if (!work.isValid() || !QFile::copy(backup, copyFile)) {
        failure = QStringLiteral("no backup file to read: ") + backup;
        return false;
    }
    const Connection copy(copyFile, SQLITE_OPEN_READWRITE);
    if (!checkCopy(copy, request, failure))
        return false;

    // The programs make no checkpoint, and record none, until the restore
    // has recorded the file it leaves; a program that finds the file
    // changed waits for that record.
    const QString recordPath = SqliteCheckpointRecord::pathFor(store);
    if (QFileInfo(recordPath).isSymLink()) {
        failure = QStringLiteral("the store's checkpoint record is a link: ") + recordPath;
        return false;
    }
    SqliteCheckpointRecord record(store);
    if (!record.lock(true, request.writeWaitMs)) {
        failure = QStringLiteral("the store's checkpoint record stays locked: ") + recordPath;
        return false;
    }
    QString aside;
    // A store file that is gone left its log: no file can take it up any
    // more, and the backup's file would.
    if (!QFileInfo::exists(store) && QFileInfo(logOf(store)).size() > 0) {
        if (!setAside(logOf(store), QStringLiteral("gone"), aside)) {
            failure = QStringLiteral("the log of the store file that is gone cannot be set aside: ") + logOf(store);
            return false;
        }
        notes << QStringLiteral("the store file is gone; its write-ahead log is kept as ") + aside;
    }
    // The numbers given: the record's, the second mark's (a backup of the
    // store's folder put back does not bring it back), and the file's with
    // its whole log.
    QByteArray numbers = SqliteRunningNumbers::merged(record.numbers(), StoreNumbersMark(store).numbers());
    // A log whose salts are not the record's is not the file's own: the
    // programs refuse it. Once they have let the store go (none joins while
    // the record is locked), it is moved aside, and SQLite builds its index
    // of the log anew from none.
    StoreFileIdentity recorded;
    record.read(recorded);
    const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(logOf(store));
    if (QFileInfo::exists(store) && header.valid)
        numbers = SqliteRunningNumbers::merged(numbers, numbersWithLog(store, work.path()));
    if (QFileInfo::exists(store) && header.valid && QFileInfo(record.pathFor(store)).size() > 0 &&
        header.salts != recorded.logSalts) {
        if (!SqliteStoreSessions::noneOpen(store, request.sessionsWaitMs)) {
            notes << QStringLiteral("programs still hold the store; the log beside it is left as it is: ") + logOf(store);
        } else if (!setAside(logOf(store), QStringLiteral("not-its-own"), aside)) {
            failure = QStringLiteral("the log that is not the store file's own cannot be set aside: ") + logOf(store);
            return false;
        } else {
            notes << QStringLiteral("the write-ahead log beside the store file was not its own; it is kept as ") + aside;
        }
    }

    const Connection live(store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!live.handle()) {
        failure = QStringLiteral("the backup could not be put in (the store is as it was): ") + store;
        return false;
    }
    sqlite3_busy_timeout(live.handle(), request.writeWaitMs);
    if (!putIn(live, copy, request, numbers, failure))
        return false;
    live.value("PRAGMA journal_mode = WAL");
    // The programs see the restore in the log already; copied into the file
    // and emptied, the log holds nothing of the old store any more.
    sqlite3_busy_timeout(live.handle(), request.truncateWaitMs);
    if (sqlite3_wal_checkpoint_v2(live.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        notes << QStringLiteral("the write-ahead log was in use and is copied into the file later: ") + store;
    if (!recordFile(record, live, store, numbers)) {
        failure = QStringLiteral("the restored file could not be recorded, so the programs take it for one put over the "
                                 "store: ") + recordPath;
        return false;
    }
    if (live.value("PRAGMA quick_check") != "ok") {
        failure = QStringLiteral("the restored store fails its check: ") + store;
        return false;
    }
    return true;
}

}  // namespace

bool run(const Request& given, QStringList& notes, QString& failure)
{
    Request request = given;
    request.store = SqliteFileWatch::realPath(given.store);
    request.backup = QFileInfo(given.backup).absoluteFilePath();
    const QFileInfo backup(request.backup), store(request.store);
    if (!backup.isFile() || !backup.isReadable()) {
        failure = QStringLiteral("no backup file to read: ") + request.backup;
        return false;
    }
    if (!isSqliteFile(request.backup)) {
        failure = QStringLiteral("not an SQLite file: ") + request.backup;
        return false;
    }
    if (!QFileInfo(store.absolutePath()).isDir()) {
        failure = QStringLiteral("no folder for the store: ") + store.absolutePath();
        return false;
    }
    if (store.exists()) {
        StoreFileIdentity storeFile, backupFile;
        if (!store.isFile() || !isSqliteFile(request.store)) {
            failure = QStringLiteral("the store path holds no SQLite file: ") + request.store;
            return false;
        }
        if (StoreFileIdentity::of(request.store, storeFile) && StoreFileIdentity::of(request.backup, backupFile) &&
            storeFile.sameFile(backupFile)) {
            failure = QStringLiteral("the backup is the store itself: ") + request.backup;
            return false;
        }
    }
    return restore(request, notes, failure);
}

}  // namespace platform::StoreRestore
