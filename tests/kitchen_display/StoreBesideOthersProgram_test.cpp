// The embedded store while others act on it beside the real ZAN_PF: a
// restore beside another client's checkpoint, with the import held inside
// its transaction; restores in a loop beside checkpoints while print files
// arrive every 50 ms; copies of the store's files put over it while it
// runs; restore-store.sh as people run it; backups put back at the same or
// another path. No wait ever ends with the store's write lock held, no print
// file is set aside for the store's sake, and no number is given twice.
#include "ImportingStore.h"

#include <IniFile.h>
#include <SqliteCheckpointRecord.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

namespace testsupport {
namespace {

class StoreBesideOthersProgramTest : public ImportingStoreTest {
protected:
    QString backup() const { return file(QStringLiteral("STORE-backup.db")); }
    void makeBackup()
    {
        const CommandResult made =
            runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral(".backup '%1'").arg(backup())});
        ASSERT_TRUE(made.ok) << made.output.toStdString();
    }
    // What another program of the PC gets when it asks for the store's
    // write lock, waiting a moment: empty when it got it.
    QString writeLockRefusal() const
    {
        const CommandResult asked = runCommand(
            QStringLiteral("sqlite3"), {storeFile(), QStringLiteral(".timeout 2000"), QStringLiteral("BEGIN IMMEDIATE;"),
                                        QStringLiteral("ROLLBACK;")});
        return asked.ok ? asked.output.trimmed() : asked.output.trimmed() + QStringLiteral(" (failed)");
    }
};

// ZAN_PF held just after its BEGIN IMMEDIATE; sqlite3 checkpoints the log
// into the file under it and restore-store.sh starts. The restore waits
// for the import's write lock without holding the record the import will
// look for, so the import runs on when it is let go, and then the restore.
TEST_F(StoreBesideOthersProgramTest, ARestoreBesideACheckpointNeverLeavesTheWriteLockHeld)
{
    QProcess& service = startImporting();
    for (int n = 0; n < 5; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());

    HeldProgram held;
    ASSERT_TRUE(held.holdAt(qint64(service.processId()), QStringLiteral("import_service::PrintFileImport::writeOrder"),
                            60000))
        << held.debuggerSaid().toStdString();
    dropNext();
    ASSERT_TRUE(held.held(30000)) << held.debuggerSaid().toStdString();
    EXPECT_FALSE(writeLockRefusal().isEmpty()) << "the import holds no write lock";

    const CommandResult checkpointed =
        runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral("PRAGMA wal_checkpoint;")});
    ASSERT_TRUE(checkpointed.ok) << checkpointed.output.toStdString();
    QProcess restoring;
    restoring.setProcessChannelMode(QProcess::MergedChannels);
    restoring.start(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()});
    ASSERT_TRUE(waitFor([&] { return holdsLockOn(qint64(restoring.processId()), storeFile()); }, 30000));
    QThread::msleep(1000);
    EXPECT_TRUE(platform::SqliteCheckpointRecord(storeFile()).lock(true, 0))
        << "the restore holds the record while it waits for the write lock";

    held.letGo();
    ASSERT_TRUE(restoring.waitForFinished(60000));
    EXPECT_EQ(restoring.exitCode(), 0) << restoring.readAll().toStdString();
    EXPECT_TRUE(allImported(30000));
    EXPECT_EQ(writeLockRefusal(), QString());
    const QString next = dropNext();
    ASSERT_TRUE(allImported(30000));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1';").arg(next)), QStringLiteral("1"))
        << "the next print file is no order";
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("cannot start a transaction within a transaction")))
        << serviceLog().toStdString();
}

// restore-store.sh in a loop while a print file arrives every 50 ms and
// another client checkpoints the log every 100 ms: no print file is set
// aside, and no number is given twice.
TEST_F(StoreBesideOthersProgramTest, RestoresInALoopBesideCheckpointsSetNothingAsideAndGiveNoNumberTwice)
{
    startImporting();
    for (int n = 0; n < 10; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());

    OrderSightings sightings(storeFile());
    sightings.start();
    std::atomic<bool> going{true};
    std::thread dropper([&] {
        while (going) {
            dropNext();
            QThread::msleep(50);
        }
    });
    std::thread checkpointer([&] {
        while (going) {
            runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral("PRAGMA wal_checkpoint;")});
            QThread::msleep(100);
        }
    });
    for (int restore = 1; restore <= 8; ++restore) {
        const CommandResult restored =
            runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 90000);
        EXPECT_TRUE(restored.ok) << restored.output.toStdString();
        QThread::msleep(300);
    }
    going = false;
    dropper.join();
    checkpointer.join();
    EXPECT_TRUE(allImported(120000));
    QThread::msleep(100);
    sightings.stop();

    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
    EXPECT_TRUE(noNumberTwice(sightings.seen()));
    EXPECT_EQ(writeLockRefusal(), QString());
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

// Copies of the store's files, made while every program was stopped, put
// over the running store as people put a backup back: all of them (cp -a
// STORE.db*), or the shared-memory index alone. ZAN_PF refuses the index
// before it reads or writes by it, says that it takes the store up by
// itself, and does so once it has let the store go: the orders after the
// copy get numbers above every one given, and an order only the copied
// index did not know stays.
struct CopyOverCase {
    const char* what;
    const char* files;  // of the copy, put over the running store's
    bool ordersInTheLogKept;
};

void PrintTo(const CopyOverCase& c, std::ostream* out)
{
    *out << c.what;
}

class CopyOverTheRunningStoreTest : public StoreBesideOthersProgramTest,
                                    public ::testing::WithParamInterface<CopyOverCase> {};

TEST_P(CopyOverTheRunningStoreTest, IsRefusedAndTakenUpWithNoNumberTwice)
{
    const CopyOverCase& c = GetParam();
    QProcess* service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));
    ASSERT_TRUE(inInstall(QStringLiteral("mkdir snap && cp -a STORE.db* snap/")).ok);

    service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
    ASSERT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("6"));

    const CommandResult copied = inInstall(QStringLiteral("cp -a ") + QString::fromLatin1(c.files) + QStringLiteral(" ."));
    ASSERT_TRUE(copied.ok) << copied.output.toStdString();
    // ZAN_PF, idle, looks at the store before the statements of its next
    // import.
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(90000));
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("不再照它讀寫:") + storeFile())) << serviceLog().toStdString();
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("下一個開啟的程式會照現狀接手"))) << serviceLog().toStdString();

    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), c.ordersInTheLogKept ? QStringLiteral("9")
                                                                                               : QStringLiteral("6"));
    EXPECT_GT(storeSays(QStringLiteral("SELECT MIN(RNo) FROM ORDERH WHERE Remark > 'POS20240501A00006.PRT';")).toLongLong(),
              lastRow);
    EXPECT_GT(storeSays(QStringLiteral("SELECT MIN(TblSeq) FROM ORDERH WHERE Remark > 'POS20240501A00006.PRT';")).toLongLong(),
              lastSequence);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT TblSeq) FROM ORDERH;")),
              storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")));
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyOverTheRunningStoreTest,
    ::testing::Values(
        // The orders only the running store's log held go with it: the copy's
        // log is put over it.
        CopyOverCase{"AllTheStoresFiles", "snap/STORE.db*", false},
        CopyOverCase{"TheSharedMemoryIndexAlone", "snap/STORE.db-shm", true}),
    [](const ::testing::TestParamInfo<CopyOverCase>& info) { return std::string(info.param.what); });

// Last night's copy put back through another client of SQLite while ZAN_PF
// runs, as a manager does it by hand: sqlite3's .restore, a database
// browser's import (the tables dropped and read back from the copy's dump),
// or the number rows copied back from the copy.
// The orders after the copy go with it (their print files are in LOG), and
// the print files that come next get numbers above every one given, those
// of the orders that went among them.
struct RewriteCase {
    const char* what;
    const char* command;  // in the install folder, where the copy is STORE-backup.db
};

void PrintTo(const RewriteCase& c, std::ostream* out)
{
    *out << c.what;
}

class StoreRewrittenThroughAClientTest : public StoreBesideOthersProgramTest,
                                         public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(StoreRewrittenThroughAClientTest, GivesNoNumberTwice)
{
    startImporting();
    for (int n = 0; n < 4; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    OrderSightings sightings(storeFile());
    sightings.start();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_TRUE(waitFor([&] { return sightings.seen().size() == 7; }, 10000));

    const CommandResult rewritten = inInstall(QString::fromUtf8(GetParam().command));
    ASSERT_TRUE(rewritten.ok) << rewritten.output.toStdString();
    ASSERT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("4"));
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return sightings.seen().size() == 10; }, 10000));
    sightings.stop();

    EXPECT_TRUE(noNumberTwice(sightings.seen()));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("7"));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, StoreRewrittenThroughAClientTest,
    ::testing::Values(RewriteCase{"Sqlite3Restore", "sqlite3 STORE.db '.restore STORE-backup.db'"},
                      RewriteCase{"ABrowsersImport",
                                  "sqlite3 STORE-backup.db '.dump ORDERH ORDERI xxNO' > night.sql && "
                                  "sqlite3 STORE.db 'DROP TABLE ORDERH; DROP TABLE ORDERI; DROP TABLE xxNO;' "
                                  "'.read night.sql'"},
                      // The number rows copied back from the backup by hand,
                      // the later orders deleted: nothing of the schema moves.
                      RewriteCase{"NumberRowsCopiedBackByHand",
                                  "sqlite3 STORE.db \"ATTACH 'STORE-backup.db' AS b; DELETE FROM xxNO; "
                                  "INSERT INTO xxNO SELECT * FROM b.xxNO; "
                                  "DELETE FROM ORDERH WHERE RNo NOT IN (SELECT RNo FROM b.ORDERH); "
                                  "DELETE FROM ORDERI WHERE rowid NOT IN (SELECT rowid FROM b.ORDERI);\""}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.what); });

// A backup restored in the middle of the service: the restore names the
// print files in LOG whose orders the backup lacks (those imported after
// it was made), not those imported after the restore. Dropped again into
// the POS folder, exactly those, each becomes an order once.
TEST_F(StoreBesideOthersProgramTest, ThePrintFilesTheRestoreNamesDroppedAgainAreEachAnOrderOnce)
{
    startImporting();
    for (int n = 0; n < 4; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    QStringList afterTheBackup;
    for (int n = 0; n < 5; ++n)
        afterTheBackup << dropNext();
    ASSERT_TRUE(allImported(60000));

    const CommandResult restored =
        runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 90000);
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    for (int n = 0; n < 2; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    QStringList named;
    for (const QString& line : restored.output.split(u'\n'))
        if (line.endsWith(QStringLiteral(".PRT")) && !line.startsWith(QStringLiteral("restore-store.sh:")))
            named << QFileInfo(line).fileName();
    EXPECT_EQ(named, afterTheBackup) << restored.output.toStdString();

    for (const QString& name : named)
        ASSERT_TRUE(QFile::copy(file(QStringLiteral("LOG/") + name), posFolder(1) + u'/' + name));
    // A file claimed for import leaves the folder's .PRT names before its
    // order commits; the folder is done only once its claims are filed too.
    ASSERT_TRUE(waitFor([&] { return QDir(posFolder(1)).entryList({QStringLiteral("POS*")}, QDir::Files).isEmpty(); },
                        60000))
        << QDir(posFolder(1)).entryList(QDir::Files).join(u' ').toStdString() << "\n"
        << serviceLog().toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("11"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM ORDERH;")), QStringLiteral("11"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT TblSeq) FROM ORDERH;")), QStringLiteral("11"));
    EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
}

// restore-store.sh as people run it: a backup made by copying the folder
// after ZAN_PF was killed, its log holding orders; the two arguments
// swapped; the store file deleted while ZAN_PF runs.
TEST_F(StoreBesideOthersProgramTest, ABackupIsRestoredWithItsOwnLog)
{
    QProcess& killed = startImporting();
    for (int n = 0; n < 5; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_GT(QFileInfo(storeFile() + QStringLiteral("-wal")).size(), 0) << "no order was left in the log";
    ASSERT_TRUE(inInstall(QStringLiteral("mkdir folder-backup && cp -a STORE.db STORE.db-wal folder-backup/")).ok);

    startImporting();
    for (int n = 0; n < 2; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    const CommandResult restored = runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"),
                                              {storeFile(), file(QStringLiteral("folder-backup/STORE.db"))}, 90000);
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    EXPECT_TRUE(restored.output.contains(QStringLiteral("restored"))) << restored.output.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("5"));
    dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT TblSeq) FROM ORDERH;")), QStringLiteral("6"));
}

TEST_F(StoreBesideOthersProgramTest, SwappedArgumentsChangeNeitherFile)
{
    startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    const auto bytesOf = [](const QString& name) {
        QFile in(name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray backupBytes = bytesOf(backup());
    const QString orders = storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;"));

    const CommandResult swapped =
        runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {backup(), storeFile()}, 90000);
    EXPECT_FALSE(swapped.ok);
    EXPECT_TRUE(swapped.output.contains(QStringLiteral("restore-store.sh <store file> <backup file>")))
        << swapped.output.toStdString();
    EXPECT_EQ(bytesOf(backup()), backupBytes) << "the backup was written";
    EXPECT_FALSE(QFileInfo::exists(backup() + QStringLiteral("-wal")));
    dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")).toInt(), orders.toInt() + 1);
}

TEST_F(StoreBesideOthersProgramTest, AStoreDeletedWhileTheServiceRunsIsRestored)
{
    startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    dropNext();
    ASSERT_TRUE(allImported(60000));
    const qint64 lastSequence = highest(QStringLiteral("TblSeq"));

    ASSERT_TRUE(QFile::remove(storeFile()));
    const CommandResult restored =
        runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 120000);
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("3"));
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    const QString next = dropNext();
    ASSERT_TRUE(allImported(90000));
    EXPECT_GT(storeSays(QStringLiteral("SELECT TblSeq FROM ORDERH WHERE Remark = '%1';").arg(next)).toLongLong(),
              lastSequence);
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("-wal)不見了"))) << serviceLog().toStdString();
}

// The second mark of the numbers lies outside the folder people back up
// with the store, and finds the store by its key: the demo's folder (store,
// settings and all) put back, and the store's nightly copy put back at
// another path, give no number twice.
TEST_F(StoreBesideOthersProgramTest, AFolderPutBackAndACopyElsewhereGiveNoNumberTwice)
{
    const QString folder = install.path();
    QProcess* service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));
    // Saved as the demo's folder is, its settings store inside it.
    const QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("install"));
    ASSERT_TRUE(runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), folder, saved}).ok);
    service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    qint64 lastSequence = highest(QStringLiteral("TblSeq"));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));

    // The whole folder back as it was saved.
    ASSERT_TRUE(runCommand(QStringLiteral("bash"), {QStringLiteral("-c"),
                                                    QStringLiteral("rm -rf \"$0\"/* && cp -a \"$1\"/. \"$0\"/"),
                                                    folder, saved})
                    .ok);
    checkedFrom = dropped + 1;
    service = &startImporting();
    QString next = dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_GT(storeSays(QStringLiteral("SELECT TblSeq FROM ORDERH WHERE Remark = '%1';").arg(next)).toLongLong(),
              lastSequence);
    lastSequence = highest(QStringLiteral("TblSeq"));

    // The nightly copy of the store's files, put back at another path after
    // more orders.
    ASSERT_TRUE(inInstall(QStringLiteral("mkdir nightly && cp -a STORE.db* nightly/")).ok);
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    lastSequence = highest(QStringLiteral("TblSeq"));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));
    ASSERT_TRUE(inInstall(QStringLiteral("rm STORE.db* && mkdir other-disk && mv nightly/STORE.db* other-disk/")).ok);
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("DataSource"),
                             file(QStringLiteral("other-disk/STORE.db")));
    startImporting();
    next = dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_GT(storeSays(QStringLiteral("SELECT TblSeq FROM ORDERH WHERE Remark = '%1';").arg(next),
                        file(QStringLiteral("other-disk/STORE.db")))
                  .toLongLong(),
              lastSequence);
}

// A client outside the system reads the log by the index it holds: while it
// has the store open, restore-store.sh never moves the log beside the store
// aside, also one that is not the file's own (an older copy of the store's
// log put back after a crash), and never puts a backup in where the store
// file is gone; the client reads the backup's orders. Once it has closed,
// the restore moves that log aside and puts the backup in for a file that
// is gone.
TEST_F(StoreBesideOthersProgramTest, ARestoreMovesNoLogAsideUnderAnotherClientOfSqlite)
{
    QProcess* service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    for (int n = 0; n < 2; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    service->kill();
    ASSERT_TRUE(service->waitForFinished(30000));
    ASSERT_TRUE(inInstall(QStringLiteral("cp STORE.db-wal older.wal")).ok);
    service = &startImporting();
    dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));
    const auto putTheOlderLogBack = [&] { return inInstall(QStringLiteral("cp older.wal STORE.db-wal")).ok; };
    const auto setAsideLogs = [&] {
        return QDir(install.path()).entryList({QStringLiteral("STORE.db-wal.*")}, QDir::Files);
    };
    const auto restore = [&] {
        return runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 120000);
    };
    const QString backupOrders = storeSays(QStringLiteral("SELECT Remark FROM ORDERH ORDER BY RNo;"), backup());
    ASSERT_EQ(backupOrders.split(u'\n').size(), 3);

    ASSERT_TRUE(putTheOlderLogBack());
    {
        const OutsideReader reader(storeFile());
        ASSERT_FALSE(reader.says("SELECT COUNT(*) FROM ORDERH").isEmpty());
        const CommandResult restored = restore();
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
        EXPECT_TRUE(restored.output.contains(QStringLiteral("the log beside it is left as it is")))
            << restored.output.toStdString();
        EXPECT_TRUE(setAsideLogs().isEmpty()) << setAsideLogs().join(u' ').toStdString();
        EXPECT_EQ(reader.says("SELECT Remark FROM ORDERH ORDER BY RNo"), backupOrders);
        EXPECT_EQ(reader.says("PRAGMA integrity_check"), QStringLiteral("ok"));
    }
    ASSERT_TRUE(putTheOlderLogBack());
    const CommandResult restored = restore();
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    EXPECT_EQ(setAsideLogs().size(), 1) << restored.output.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT Remark FROM ORDERH ORDER BY RNo;")), backupOrders);

    {
        const OutsideReader reader(storeFile());
        ASSERT_FALSE(reader.says("SELECT COUNT(*) FROM ORDERH").isEmpty());
        ASSERT_TRUE(QFile::remove(storeFile()));
        const CommandResult refused = restore();
        EXPECT_FALSE(refused.ok);
        // The reader is named by its process number, with what to do.
        EXPECT_TRUE(refused.output.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())) &&
                    refused.output.contains(QStringLiteral("then run the restore again")))
            << refused.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(storeFile())) << "a store was made while the old one's index was held";
    }
    const CommandResult restoredOnceClosed = restore();
    ASSERT_TRUE(restoredOnceClosed.ok) << restoredOnceClosed.output.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT Remark FROM ORDERH ORDER BY RNo;")), backupOrders);
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    startImporting();
    const QString next = dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1';").arg(next)), QStringLiteral("1"));
}

}  // namespace
}  // namespace testsupport
