// A backup put into the live store (see StoreRestore.h).
#include "StoreRestore.h"

#include "SqliteCheckpointRecord.h"
#include "SqliteFileWatch.h"
#include "SqliteRunningNumbers.h"
#include "SqliteStoreSessions.h"
#include "SqliteWriteAheadLog.h"
#include "StoreDisk.h"
#include "StoreFileIdentity.h"
#include "StoreFilePages.h"
#include "StoreNumbersMark.h"
#include "StorePagesAsRead.h"
#include "StoreStateFolder.h"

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

// The backup copied into `copy` with its own write-ahead log, when one with
// frames lies beside it (a copy of a store's folder made while it ran, or
// after a program was killed): SQLite reads the copy with it, so that the
// orders only the log holds are restored too.
bool copyBackup(const QString& backup, const QString& copy, QStringList& notes)
{
    if (!QFile::copy(backup, copy))
        return false;
    if (!SqliteWriteAheadLog::read(logOf(backup)).hasFrames())
        return true;
    if (!QFile::copy(logOf(backup), logOf(copy)))
        return false;
    notes << QStringLiteral("the backup's write-ahead log is read with it: ") + logOf(backup);
    return true;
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
    QFile::remove(file);
    QFile::remove(logOf(file));
    if (!QFile::copy(store, file) || !QFile::copy(logOf(store), logOf(file)))
        return QByteArray();
    const Connection live(file, SQLITE_OPEN_READWRITE);
    return live.handle() ? SqliteRunningNumbers::read(live.handle()) : QByteArray();
}

// The file the restore leaves, as the programs record their checkpoints',
// with its numbers, which the second mark gets too.
bool recordFile(SqliteCheckpointRecord& record, const Connection& store, const QString& path,
                const StoreNumbersMark& mark, const QByteArray& numbers)
{
    StoreFileIdentity left;
    if (!StoreFileIdentity::settled(path, left))
        return false;
    left.keepPages(StoreFilePages(store.handle()));
    left.everyPage = StorePagesAsRead::digestOf(StoreFilePages(store.handle()));
    left.name = path;
    const SqliteWriteAheadLog::Index index = SqliteWriteAheadLog::indexOf(store.handle());
    if (index.valid && index.frames > 0)
        left.goWith(StoreFileIdentity(), index.salts, index.frames, index.copied);
    const QByteArray leftNumbers = SqliteRunningNumbers::merged(numbers, SqliteRunningNumbers::read(store.handle()));
    if (!record.record(left, leftNumbers))
        return false;
    StoreDisk(path).fileRecorded(left);
    mark.merge(leftNumbers, 2000);
    return true;
}

// The store's key goes into the copy: the store stays the one its marks
// name (the second mark of its numbers, the POS folders it serves), whatever
// store the backup came from, and a backup from before stores had a key
// gets it.
bool keepTheStoreKey(const Connection& copy, const QString& key)
{
    if (key.isEmpty())
        return true;
    const QByteArray text = key.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const bool made = sqlite3_exec(copy.handle(),
                                   "CREATE TABLE IF NOT EXISTS xxSTOREKEY (RNo INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "StoreKey TEXT NOT NULL); DELETE FROM xxSTOREKEY",
                                   nullptr, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_prepare_v2(copy.handle(), "INSERT INTO xxSTOREKEY (StoreKey) VALUES (?)", -1, &statement,
                                         nullptr) == SQLITE_OK &&
                      sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
                      sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return made;
}

// The copy's numbers raised to `numbers` and to the live store's, read
// through a connection of its own while the restore holds the write lock.
bool raiseCopy(const Connection& copy, const Request& request, const QByteArray& numbers)
{
    const Connection reader(request.store, SQLITE_OPEN_READONLY);
    const QByteArray live = reader.handle() ? SqliteRunningNumbers::read(reader.handle()) : QByteArray();
    return SqliteRunningNumbers::raiseTo(copy.handle(), SqliteRunningNumbers::merged(numbers, live));
}

// Under the record's lock, with no program on the store: what must not go
// with the backup set aside beside it. A store file that is gone left its
// log (no file can take it up any more, and the backup's file would). A log
// whose salts are not the record's is not the file's own: the programs
// refuse it. Once they have let the store go (none joins while the record is
// locked), and no other client of SQLite has it open, it is moved aside, and
// SQLite builds its index of the log anew from none. The numbers of the file with its whole log are read first: a
// log set aside can only raise them, and the programs may have counted it as
// the file's own.
bool setAsideWhatIsNotTheStores(SqliteCheckpointRecord& record, const Request& request, const QString& work,
                                QByteArray& numbers, QStringList& notes, QString& failure)
{
    const QString store = request.store;
    QString aside;
    const bool noDatabase = SqliteFileWatch::holdsNoDatabase(store);
    if (!QFileInfo::exists(store) || noDatabase) {
        // Programs that still have the file that is gone open share its
        // index (-shm) with whatever is made at its path: the system's let
        // it go as they find the file gone, at their next look; another
        // client of SQLite only when it is closed.
        if (!SqliteStoreSessions::noneOpen(store, request.sessionsWaitMs) ||
            SqliteStoreSessions::openToSqlite(store)) {
            const QStringList holders = SqliteStoreSessions::holders(store);
            failure = QStringLiteral("programs still have the store file that is gone open: %1; nothing was changed. "
                                     "ZAN and ZAN_PF let it go within seconds by themselves; close any other program "
                                     "(sqlite3, a reporting tool) or end it with kill and its process number, then "
                                     "run the restore again: %2")
                          .arg(holders.isEmpty() ? QStringLiteral("(the system names none)") : listed(holders), store);
            return false;
        }
        // SQLite would read the backup's pages over what the file holds.
        if (noDatabase) {
            if (QFileInfo(store).size() == 0) {
                if (!QFile::remove(store)) {
                    failure = QStringLiteral("the empty file at the store's path cannot be removed: ") + store;
                    return false;
                }
                notes << QStringLiteral("the store's path held an empty file (no database); it was removed: ") + store;
            } else if (!setAside(store, QStringLiteral("no-database"), aside)) {
                failure = QStringLiteral("the file at the store's path holds no database and cannot be set aside: ") + store;
                return false;
            } else {
                notes << QStringLiteral("the file at the store's path held no database; it is kept as ") + aside;
            }
        }
        if (QFileInfo(logOf(store)).size() > 0) {
            if (!setAside(logOf(store), QStringLiteral("gone"), aside)) {
                failure = QStringLiteral("the log of the store file that is gone cannot be set aside: ") + logOf(store);
                return false;
            }
            notes << QStringLiteral("the store file is gone; its write-ahead log is kept as ") + aside;
        }
        return true;
    }
    StoreFileIdentity recorded;
    record.read(recorded);
    const SqliteWriteAheadLog::Header header = SqliteWriteAheadLog::headerOf(logOf(store));
    if (!header.valid || QFileInfo(record.pathFor(store)).size() == 0 || header.salts == recorded.logSalts)
        return true;
    numbers = SqliteRunningNumbers::merged(numbers, numbersWithLog(store, work));
    // A client outside the system reads the log by the index it has mapped:
    // moved aside under it, its reads would mix the new log's pages in.
    if (!SqliteStoreSessions::noneOpen(store, request.sessionsWaitMs) || SqliteStoreSessions::openToSqlite(store)) {
        notes << QStringLiteral("programs still hold the store; the log beside it is left as it is: ") + logOf(store);
    } else if (!setAside(logOf(store), QStringLiteral("not-its-own"), aside)) {
        failure = QStringLiteral("the log that is not the store file's own cannot be set aside: ") + logOf(store);
        return false;
    } else {
        notes << QStringLiteral("the write-ahead log beside the store file was not its own; it is kept as ") + aside;
    }
    return true;
}

// The store's checkpoint record, locked: the programs make no checkpoint
// and record none until the restore has recorded the file it leaves; a
// program that finds the file changed waits for that record.
std::unique_ptr<SqliteCheckpointRecord> lockedRecord(const Request& request, QString& failure)
{
    auto record = std::make_unique<SqliteCheckpointRecord>(request.store);
    if (record->lock(true, request.writeWaitMs))
        return record;
    failure = QStringLiteral("the store's checkpoint record stays locked: ") + SqliteCheckpointRecord::pathFor(request.store);
    return nullptr;
}

// The backup's copy put into the store in one write. The store's locks are
// taken in the order every program takes them: the write lock first (a
// program's transaction may wait for the record while it holds the write
// lock, and would wait for ever on a restore that held the record while
// waiting for the write lock), then the record, unless the record is held
// already for a store file that is gone, which no program has open. The
// numbers are read and raised while both are held: no program commits or
// checkpoints in between.
bool putIn(const Connection& live, const Connection& copy, const Request& request, const QString& work,
           std::unique_ptr<SqliteCheckpointRecord>& record, const QString& key, QByteArray& numbers, QString& failure)
{
    const StoreNumbersMark mark(key, request.store);
    sqlite3_backup* backup = sqlite3_backup_init(live.handle(), "main", copy.handle(), "main");
    // No page yet: the store's write lock is taken (waiting for a program
    // that writes) and held until the last page is in.
    const bool locked = backup && sqlite3_backup_step(backup, 0) == SQLITE_OK;
    if (locked && !record)
        record = lockedRecord(request, failure);
    bool raised = false;
    if (locked && record) {
        numbers = SqliteRunningNumbers::merged(numbers, record->numbers());
        if (QFileInfo::exists(request.store) && SqliteWriteAheadLog::headerOf(logOf(request.store)).valid)
            numbers = SqliteRunningNumbers::merged(numbers, numbersWithLog(request.store, work));
        numbers = SqliteRunningNumbers::merged(numbers, mark.numbers());
        raised = keepTheStoreKey(copy, key) && raiseCopy(copy, request, numbers);
    }
    const bool amended = raised && (!request.amendCopy || request.amendCopy(copy.handle(), failure));
    const bool done = amended && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (sqlite3_backup_finish(backup) == SQLITE_OK && done)
        return true;
    if (failure.isEmpty())
        failure = locked && record && !raised
                      ? QStringLiteral("the running numbers could not be set in the copy")
                      : QStringLiteral("the backup could not be put in (the store is as it was): ") + request.store;
    return false;
}

// The refusal of a store whose disk is away, with the two ways out.
QString awayText(const Request& request, const StoreDisk& disk, const StoreDisk::Verdict& verdict)
{
    const QString backup = QFileInfo(request.backup).absoluteFilePath();
    const QString whereItLies = disk.takeUpWhereItLiesWords(verdict, request.store);
    return disk.awayWords(verdict, request.store) + QStringLiteral("; nothing was changed. ") +
           disk.mountAgainWords(verdict) +
           u' ' + (whereItLies.isEmpty() ? QString() : whereItLies + QStringLiteral(". ")) +
           QStringLiteral("Only for a disk lost for good, start the store afresh in that place from the backup: "
                          "restore-store.sh --new-disk %1 %2")
               .arg(request.store, backup);
}

bool restore(const Request& request, QStringList& notes, QString& failure, QByteArray& backupsNumbers)
{
    const QString store = request.store;
    QTemporaryDir work;
    const QString copyFile = work.filePath(QStringLiteral("backup.db"));
    if (!work.isValid() || !copyBackup(request.backup, copyFile, notes)) {
        failure = QStringLiteral("no backup file to read: ") + request.backup;
        return false;
    }
    const Connection copy(copyFile, SQLITE_OPEN_READWRITE);
    if (!checkCopy(copy, request, failure))
        return false;
    backupsNumbers = SqliteRunningNumbers::read(copy.handle());

    const QString recordPath = SqliteCheckpointRecord::pathFor(store);
    if (QFileInfo(recordPath).isSymLink()) {
        failure = QStringLiteral("the store's checkpoint record is a link: ") + recordPath;
        return false;
    }
    std::unique_ptr<SqliteCheckpointRecord> record = lockedRecord(request, failure);
    if (!record)
        return false;
    QByteArray numbers;
    if (!setAsideWhatIsNotTheStores(*record, request, work.path(), numbers, notes, failure))
        return false;
    // A store file that is there may be open: its record is taken again
    // after its write lock. One that is gone has no program on it, and
    // none joins while the record stays locked.
    if (QFileInfo::exists(store))
        record.reset();

    // The key the store was made with stays; a store that is gone goes on
    // as the backup's.
    QString key = StoreNumbersMark::keyOf(copy.handle());
    if (QFileInfo::exists(store)) {
        const Connection reader(store, SQLITE_OPEN_READONLY);
        if (const QString liveKey = StoreNumbersMark::keyOf(reader.handle()); !liveKey.isEmpty())
            key = liveKey;
    }
    const bool storeWasThere = QFileInfo::exists(store);
    const Connection live(store, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!live.handle()) {
        failure = QStringLiteral("the backup could not be put in (the store is as it was): ") + store;
        return false;
    }
    // A store made anew by root's restore is the kitchen's account's, as the
    // rest of its files are, before SQLite makes its log beside it (SQLite
    // gives its log the store file's owner).
    if (!storeWasThere)
        StoreStateFolder::giveToTheAccount(store);
    sqlite3_busy_timeout(live.handle(), request.writeWaitMs);
    if (!putIn(live, copy, request, work.path(), record, key, numbers, failure))
        return false;
    live.value("PRAGMA journal_mode = WAL");
    // The programs see the restore in the log already; copied into the file
    // and emptied, the log holds nothing of the old store any more.
    sqlite3_busy_timeout(live.handle(), request.truncateWaitMs);
    if (sqlite3_wal_checkpoint_v2(live.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        notes << QStringLiteral("the write-ahead log was in use and is copied into the file later: ") + store;
    if (!recordFile(*record, live, store, StoreNumbersMark(key, store), numbers)) {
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

bool run(const Request& given, QStringList& notes, QString& failure, QByteArray* backupsNumbers)
{
    Request request = given;
    request.store = SqliteFileWatch::realPath(given.store);
    request.backup = QFileInfo(given.backup).absoluteFilePath();
    const QFileInfo backup(request.backup), store(request.store);
    if (!backup.isFile() || !backup.isReadable()) {
        failure = QStringLiteral("no backup file to read: ") + request.backup;
        return false;
    }
    if (SqliteFileWatch::holdsNoDatabase(request.backup)) {
        failure = QStringLiteral("not an SQLite file: ") + request.backup;
        return false;
    }
    // What lies where the store's disk is not is no store: nothing is
    // written there but on asking for a new disk.
    const StoreDisk disk(request.store);
    if (const StoreDisk::Verdict verdict = request.newDisk ? StoreDisk::Verdict() : disk.judge(StoreDisk::kScriptSettleMs);
        verdict.place == StoreDisk::Place::Away) {
        failure = awayText(request, disk, verdict);
        return false;
    }
    if (!QFileInfo(store.absolutePath()).isDir()) {
        failure = QStringLiteral("no folder for the store: ") + store.absolutePath();
        return false;
    }
    // Only a store the programs have used is written: its record lies
    // beside it, also when the file itself is gone, or the install names
    // it, or the programs took it up at that path. A file without any is
    // most often the backup named first.
    const QString recordName = QFileInfo(SqliteCheckpointRecord::pathFor(request.store)).fileName();
    const bool used = QFileInfo(SqliteCheckpointRecord::pathFor(request.store)).size() > 0 || request.usedByTheInstall ||
                      !disk.recordedPoint().isEmpty();
    if (!used && !store.exists()) {
        failure = QStringLiteral("no store was here (no store file, no %1 beside it, and no install here names it "
                                 "in its LastStore.txt), nothing was changed: %2; name the store the programs use "
                                 "(ZAN.INI's DataSource) first: restore-store.sh <store file> <backup file>")
                      .arg(recordName, request.store);
        return false;
    }
    if (!used) {
        failure = QStringLiteral("not a store the programs have used (no %1 beside it), nothing was changed: %2; "
                                 "the store comes first: restore-store.sh <store file> <backup file>")
                      .arg(recordName, request.store);
        return false;
    }
    if (store.exists()) {
        StoreFileIdentity storeFile, backupFile;
        if (!store.isFile()) {
            failure = QStringLiteral("the store path holds no file: ") + request.store;
            return false;
        }
        // Only a store started afresh where it lies may come from itself
        // (the store copied off its disk): anything else is most often the
        // arguments given twice.
        if (StoreFileIdentity::of(request.store, storeFile) && StoreFileIdentity::of(request.backup, backupFile) &&
            storeFile.sameFile(backupFile) && !request.newDisk) {
            failure = QStringLiteral("the backup is the store itself: ") + request.backup;
            return false;
        }
    }
    QByteArray numbers;
    if (!restore(request, notes, failure, numbers))
        return false;
    if (backupsNumbers)
        *backupsNumbers = numbers;
    // The store lies here from now on (on a new disk, or on one mounted over
    // its folder).
    if (!request.newDisk) {
        StoreFileIdentity restored;
        StoreFileIdentity::of(request.store, restored);
        disk.takenUp(restored, {}, false);  // a backup put in went on from no other place
    } else if (!disk.recordHere()) {
        failure = QStringLiteral("the backup is in, but the store's new disk could not be recorded, so the programs "
                                 "still wait for the old one: ") + StoreDisk::folder();
        return false;
    } else {
        notes << QStringLiteral("the store's place is now the disk mounted at ") + StoreDisk::holding(request.store).point;
    }
    return true;
}

}  // namespace platform::StoreRestore
