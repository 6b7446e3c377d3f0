// restore-store.sh, the way to put a backup into the embedded store while
// the programs run: the backup goes in through SQLite, so a running session
// reads it as any other program's change and a session that found its file
// replaced opens it again; the running numbers (RNo, xxNO's numbers) never
// go back, also when a copy put over the file destroyed the file's own;
// anything that is no backup of a store is refused and the store is left as
// it was.
#include <Commands.h>
#include <Databases.h>
#include <HeldProgram.h>
#include <TestSupport.h>

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AppError.h>
#include <SqliteFileWatch.h>
#include <basADODB.h>

#include <SqliteCheckpointRecord.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace testsupport {
namespace {

// A store in use: 28 orders and 2 numbers drawn in the backup, 3 more of
// each after it, in the log.
class RestoreStoreTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10));
        addOrders(28, QStringLiteral("backed up"));
        drawNumbers(2);
        const CommandResult made =
            runCommand(QStringLiteral("sqlite3"), {store(), QStringLiteral(".backup '%1'").arg(backup())});
        ASSERT_TRUE(made.ok) << made.output.toStdString();
        addOrders(3, QStringLiteral("after the backup"));
        drawNumbers(3);
    }
    void TearDown() override
    {
        basADODB::gCnn = platform::AdoConnection();
        ProgramFolderTest::TearDown();
    }

    QString store() const { return path(QStringLiteral("STORE.db")); }
    QString backup() const { return path(QStringLiteral("backup.db")); }
    QString storeText() const { return basADODB::StoreConnectionText(store(), {}, {}, {}); }

    void addOrders(int count, const QString& remark)
    {
        for (int n = 0; n < count; ++n)
            session.execute(QStringLiteral("INSERT INTO ORDERH (OrderPID, Remark) VALUES (?, ?)"),
                            {QStringLiteral("P%1").arg(n), remark});
    }
    // Order numbers drawn as the programs draw them; the last one.
    long drawNumbers(int count)
    {
        basADODB::gCnn = session;
        long number = -1;
        QString text;
        for (int n = 0; n < count; ++n)
            if (!basADODB::getXXNo(QStringLiteral("ZANNO"), QStringLiteral("20240501"), number, text))
                return -1;
        return number;
    }
    CommandResult restore(const QString& backupFile) const
    {
        return runCommand(QStringLiteral(RESTORE_STORE_SCRIPT), {store(), backupFile}, 60000);
    }
    // The first way out the words of a file put over the store name:
    // backup-store.sh of the file, then restore-store.sh of that backup; the
    // store then holds the file's 28 orders, whole, and numbers on above
    // `lastNumber`. What backup-store.sh said.
    QString firstWayOutKeepsTheFilesOrders(long lastNumber)
    {
        const QString kept = path(QStringLiteral("kept.db"));
        const CommandResult backedUp = runCommand(QStringLiteral(BACKUP_STORE_SCRIPT), {store(), kept}, 60000);
        EXPECT_TRUE(backedUp.ok) << backedUp.output.toStdString();
        const CommandResult restored = restore(kept);
        EXPECT_TRUE(restored.ok) << restored.output.toStdString();
        EXPECT_TRUE(basADODB::ConnectADO(storeText(), session, 10));
        if (!session.isOpen())
            return backedUp.output;
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("28"));
        EXPECT_EQ(valueOf(session, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_GT(drawNumbers(1), lastNumber);
        return backedUp.output;
    }
    static QString valueOf(platform::AdoConnection& connection, const QString& sql)
    {
        return connection.execute(sql).value(0).toString();
    }

    platform::AdoConnection session;  // a program running on the store
};

TEST_F(RestoreStoreTest, WhatIsNoBackupOfAStoreIsRefusedAndTheStoreStaysAsItWas)
{
    const auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("notes.txt"), "not a store");
    ASSERT_TRUE(
        runCommand(QStringLiteral("sqlite3"), {path(QStringLiteral("other.db")), QStringLiteral("CREATE TABLE foo (a);")})
            .ok);
    QFile whole(backup());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    write(QStringLiteral("cut.db"), whole.read(3 * 4096));  // its header counts more pages than it has

    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"missing.db", "no backup file to read"},
        {"notes.txt", "not an SQLite file"},
        {"other.db", "not a store of this system"},
        {"cut.db", "the backup is damaged"},
        {"STORE.db", "the backup is the store itself"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.file);
        const CommandResult result = restore(path(QString::fromLatin1(refused.file)));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.output.contains(QString::fromLatin1(refused.said))) << result.output.toStdString();
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("31"));
    }
}

// The store in use, or a copy of the backup put over it while it was (in
// place, or renamed over it with the old log beside it) and found so by the
// running session.
TEST_F(RestoreStoreTest, TheBackupGoesInAsAnOrdinaryChangeAndTheNumbersGoOnRising)
{
    const struct {
        const char* what;
        QStringList putOver;  // the command that put a copy over the store
    } ways[] = {
        {"the store in use", {}},
        {"a copy put over it in place", {QStringLiteral("cp")}},
        {"a copy renamed over it", {QStringLiteral("mv")}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (!way.putOver.isEmpty()) {
            const QString copy = path(QStringLiteral("copy.db"));
            ASSERT_TRUE(QFile::copy(backup(), copy));
            const CommandResult put = runCommand(way.putOver.first(), {copy, store()});
            ASSERT_TRUE(put.ok) << put.output.toStdString();
            QFile::remove(copy);
            EXPECT_THROW(session.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), std::exception);
        }
        const CommandResult restored = restore(backup());
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
        if (!way.putOver.isEmpty()) {
            ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10));
        }
        EXPECT_EQ(session.fileWatch()->check(), platform::SqliteFileWatch::Change::None);
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("28"));
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark <> 'backed up'")),
                  QStringLiteral("0"));
        EXPECT_EQ(valueOf(session, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        const long seen = valueOf(session, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ORDERH'")).toLong();
        EXPECT_GE(seen, 31);
        addOrders(1, QStringLiteral("after the restore"));
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong(), seen + 1);
        addOrders(3, QStringLiteral("after the backup"));  // more than the backup again, for the next way
    }
}

// A program that commits while the restore runs, its write lock taken
// before the restore's: the restore waits for the write lock before it
// takes the record (a program's look inside its transaction may wait for
// the record), reads the numbers and puts the backup in only once it has
// both, so the order and the number the program gave are in the numbers
// the backup gets, and none is given twice.
TEST_F(RestoreStoreTest, ACommitWhileTheRestoreWaitsGivesNoNumberTwice)
{
    session.beginTrans();
    QProcess restoring;
    restoring.setProcessChannelMode(QProcess::MergedChannels);
    restoring.start(QStringLiteral(RESTORE_STORE_SCRIPT), {store(), backup()});
    // The restore has the store open and waits for its write lock: give it
    // time to read whatever it reads before it is let in. The record stays
    // free meanwhile.
    ASSERT_TRUE(waitFor([&] { return holdsLockOn(qint64(restoring.processId()), store()); }, 30000));
    QThread::msleep(1000);
    EXPECT_TRUE(platform::SqliteCheckpointRecord(store()).lock(true, 0)) << "the restore holds the record while it waits";
    addOrders(1, QStringLiteral("committed while the restore waited"));
    const long given = valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong();
    const long number = drawNumbers(1);
    session.commitTrans();
    ASSERT_TRUE(restoring.waitForFinished(60000));
    ASSERT_EQ(restoring.exitCode(), 0) << restoring.readAll().toStdString();

    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("28"));
    addOrders(1, QStringLiteral("after the restore"));
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong(), given);
    EXPECT_GT(drawNumbers(1), number);
}

// restore-store.sh brings the store back after each refusal the programs
// make: SQLite never reads a log that is not the file's own as the store's
// (it is kept aside), nor its stale index; the numbers go on rising.
TEST_F(RestoreStoreTest, TheRestoreBringsTheStoreBackAfterEveryRefusal)
{
    const QString otherLog = QStringLiteral(
        "rm -f other.db* && sqlite3 -cmd '.dbconfig no_ckpt_on_close on' other.db 'PRAGMA journal_mode = WAL; CREATE TABLE x (a); "
        "INSERT INTO x VALUES (1), (2), (3);' && ");
    const struct {
        const char* what;
        QString command;  // in the program folder, the program running with three orders in the log
        bool killedFirst;  // the program was killed first, with its orders in the log
    } refusals[] = {
        {"another store's log copied over the running store's", otherLog + QStringLiteral("cp other.db-wal STORE.db-wal"),
         false},
        {"another store's log copied over a killed program's", otherLog + QStringLiteral("cp other.db-wal STORE.db-wal"),
         true},
        {"a backup copied over a killed program's file", QStringLiteral("cp backup.db STORE.db"), true},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        const long lastOrder = valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong();
        if (refusal.killedFirst) {
            session.close();
            ASSERT_TRUE(runKilledStoreProgram(store(), {QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES ('K')")}));
        }
        const CommandResult done = runCommand(QStringLiteral("bash"), {QStringLiteral("-c"),
                                                                       QStringLiteral("cd \"$0\" && ") + refusal.command,
                                                                       folder.path()});
        ASSERT_TRUE(done.ok) << done.output.toStdString();
        if (!refusal.killedFirst) {
            EXPECT_THROW(session.execute(QStringLiteral("SELECT COUNT(*) FROM ORDERH")), platform::AppError);
        }
        session.close();
        EXPECT_EQ(runStoreProgram(store(), {QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES ('afresh')")}), 2);

        const CommandResult restored = restore(backup());
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
        ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10)) << readText("ZAN.ERR").toStdString();
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("28"));
        EXPECT_EQ(valueOf(session, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        addOrders(1, QStringLiteral("after the restore"));
        EXPECT_GT(valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong(),
                  lastOrder + (refusal.killedFirst ? 1 : 0));
        addOrders(3, QStringLiteral("after the backup"));  // in the log, for the next refusal
    }
}

// The demo's menu goes in with the sqlite3 shell, also into a store whose
// programs all ended without their checkpoint at close (killed, a power
// cut): the shell, the store's last session, must leave the log they left
// to their checkpoints, or they would take the file for one put over it.
TEST_F(RestoreStoreTest, TheDemoMenuLeavesTheLogToTheProgramsCheckpoints)
{
    session.close();
    const CommandResult unchecked = runCommand(
        QStringLiteral("sqlite3"), {store(), QStringLiteral(".dbconfig no_ckpt_on_close on"),
                                    QStringLiteral("INSERT INTO ORDERH (OrderPID, Remark) VALUES ('P99', 'left in the log')")});
    ASSERT_TRUE(unchecked.ok) << unchecked.output.toStdString();
    ASSERT_GT(QFileInfo(store() + QStringLiteral("-wal")).size(), 0);

    const CommandResult seeded = runCommand(
        QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(R"(sqlite3 "$0" < "$1")"), store(),
                                 QStringLiteral(SCRIPTS_DIR "/demo-menu.sql")});
    ASSERT_TRUE(seeded.ok) << seeded.output.toStdString();

    ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10)) << readText("ZAN.ERR").toStdString();
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = 'left in the log'")),
              QStringLiteral("1"));
    EXPECT_NE(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM MENUITEM")), QStringLiteral("0"));
}

// A copy of the backup put over the store as a person would while the
// programs run, after another program had copied the rows after the backup
// into the file (its checkpoint, or the one of an import with many rows), or
// after a restore and an import: the session runs no statement on it, no
// program started afresh opens it, the file and its old log stay as the copy
// left them; restore-store.sh then puts the backup in, and every number
// after it is above all the ones given before.
// A copy of the store made while a program ran, copied over the running
// store: the program refuses it, and its words name first the way out that
// keeps the orders of the file at the path, where it is a whole store.
// Followed word for word (backup-store.sh of the file, which reads it alone,
// restore-store.sh of that copy), the store keeps every order of the file,
// and gives no number twice; the orders only the running store's log held
// went with that store.
TEST_F(RestoreStoreTest, AFilePutOverThatIsAWholeStoreKeepsItsOrdersByTheFirstWayOutItsWordsName)
{
    const long lastNumber = drawNumbers(1);
    ASSERT_TRUE(QFile::copy(backup(), path(QStringLiteral("copy.db"))));
    ASSERT_TRUE(runCommand(QStringLiteral("cp"), {path(QStringLiteral("copy.db")), store()}).ok);
    QString said;
    try {
        addOrders(1, QStringLiteral("into the copy"));
        ADD_FAILURE() << "the order went into the copy";
    } catch (const platform::AppError& error) {
        said = error.description();
    }
    session.close();
    const qsizetype backUpAt = said.indexOf(QStringLiteral("先以 backup-store.sh 備份它, 再以 restore-store.sh 放回這份備份"));
    ASSERT_GT(backUpAt, 0) << said.toStdString();
    EXPECT_LT(backUpAt, said.indexOf(QStringLiteral("否則請以 restore-store.sh 還原備份"))) << said.toStdString();

    firstWayOutKeepsTheFilesOrders(lastNumber);
}

struct PutOverCase {
    const char* what;
    const char* putOver;    // the command: cp or mv
    bool restoredFirst;     // restore-store.sh first
    bool importFirst;       // then an import of another program of the system
    QStringList byCommand;  // then the sqlite3 command, just before the copy
};

// Failure messages name the case.
void PrintTo(const PutOverCase& way, std::ostream* out)
{
    *out << way.what;
}

class StorePutOverTest : public RestoreStoreTest, public ::testing::WithParamInterface<PutOverCase> {
protected:
    // An order and log rows enough that the commit checkpoints the log.
    int importByAnotherProgram() const
    {
        return runStoreProgram(
            store(), {QStringLiteral("INSERT INTO ORDERH (OrderPID, Remark) VALUES ('I1', 'imported')"),
                      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                                     "INSERT INTO xxAPLOG (LogMsg) SELECT hex(randomblob(300)) FROM n")});
    }
};

TEST_P(StorePutOverTest, IsNeverWrittenIntoAndTheRestoreGivesNoNumberTwice)
{
    const PutOverCase& way = GetParam();
    if (way.restoredFirst) {
        const CommandResult restored = restore(backup());
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    }
    if (way.importFirst) {
        ASSERT_EQ(importByAnotherProgram(), 0);
    }
    const long lastNumber = drawNumbers(1);
    ASSERT_GT(lastNumber, 0);
    if (!way.byCommand.isEmpty()) {
        const CommandResult ran =
            runCommand(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-bail"), store()} + way.byCommand);
        ASSERT_TRUE(ran.ok) << ran.output.toStdString();
    }
    // The numbers given, the sqlite3 command's included, read by another
    // program: the session does not look before the copy.
    const auto given = [this](const char* table) {
        return runCommand(QStringLiteral("sqlite3"),
                          {store(), QStringLiteral("SELECT IFNULL(MAX(RNo), 0) FROM %1").arg(QLatin1String(table))})
            .output.trimmed()
            .toLong();
    };
    const long lastOrder = given("ORDERH"), lastLogRow = given("xxAPLOG");
    // A sqlite3 shell left open on the store until after the restore: SQLite's
    // index of the log lives on, and with it what the index says was copied.
    sqlite3* shell = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(store()).constData(), &shell, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_exec(shell, "SELECT COUNT(*) FROM ORDERH", nullptr, nullptr, nullptr);
    const auto closeShell = qScopeGuard([&] { sqlite3_close(shell); });

    const QString copy = path(QStringLiteral("copy.db"));
    ASSERT_TRUE(QFile::copy(backup(), copy));
    const CommandResult put = runCommand(QString::fromLatin1(way.putOver), {copy, store()});
    ASSERT_TRUE(put.ok) << put.output.toStdString();
    const QString said = QStringLiteral("資料庫檔案已被覆蓋或更換:") + store() +
                         QStringLiteral("; 若它本身是完整的資料庫, 先以 backup-store.sh 備份它, 再以 restore-store.sh 放回這份備份(它的訂單全保留); 否則請以 restore-store.sh 還原備份");
    try {
        addOrders(1, QStringLiteral("into the copy"));
        ADD_FAILURE() << "the order went into the copy";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.description(), said);
    }
    EXPECT_EQ(drawNumbers(1), -1) << "a number was drawn from the copy";
    EXPECT_EQ(runStoreProgram(store(), {QStringLiteral("INSERT INTO ORDERH (OrderPID) VALUES ('afresh')")}), 2)
        << "a program started afresh wrote into the copy";
    session.close();
    EXPECT_EQ(readBytes(QStringLiteral("STORE.db")), readBytes(QStringLiteral("backup.db"))) << "the copy was written into";

    const CommandResult restored = restore(backup());
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    ASSERT_TRUE(basADODB::ConnectADO(storeText(), session, 10));
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM ORDERH")), QStringLiteral("28"));
    EXPECT_EQ(valueOf(session, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    addOrders(1, QStringLiteral("after the restore"));
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM ORDERH")).toLong(), lastOrder);
    session.execute(QStringLiteral("INSERT INTO xxAPLOG (LogMsg) VALUES ('after the restore')"));
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM xxAPLOG")).toLong(), lastLogRow);
    EXPECT_GT(drawNumbers(1), lastNumber);
}

// Last night's backup copied over the running store after an import and its
// checkpoint put the rows after the backup into the file, with more orders
// in the log: the log is the running store's, written on a file the backup
// is not. The first way out the words name reads the file alone and keeps
// its own orders; read with that log, the two would make a store that is
// neither (the log's pages of ORDERH beside the backup's of the rest).
TEST_F(StorePutOverTest, ABackupPutOverAfterACheckpointKeepsItsOwnOrdersByTheFirstWayOut)
{
    ASSERT_EQ(importByAnotherProgram(), 0);
    addOrders(3, QStringLiteral("in the log"));
    const long lastNumber = drawNumbers(1);
    ASSERT_TRUE(runCommand(QStringLiteral("cp"), {backup(), store()}).ok);
    try {
        addOrders(1, QStringLiteral("into the copy"));
        ADD_FAILURE() << "the order went into the copy";
    } catch (const platform::AppError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("先以 backup-store.sh 備份它"))) << error.description().toStdString();
    }
    session.close();

    const QString backupSaid = firstWayOutKeepsTheFilesOrders(lastNumber);
    EXPECT_TRUE(backupSaid.contains(QStringLiteral("backed up alone, without the log beside it"))) << backupSaid.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StorePutOverTest,
    ::testing::Values(
        PutOverCase{"CopiedOverAfterAPassiveCheckpointOfTheSqliteCommand", "cp", false, false,
                    {QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);")}},
        // An order only the log's last commit holds (no program of the system
        // recorded its number), the log then copied whole into the file.
        PutOverCase{"CopiedOverAfterAnOrderOfTheSqliteCommandAndItsCheckpoint", "cp", false, false,
                    {QStringLiteral("INSERT INTO ORDERH (OrderPID, Remark) VALUES ('S1', 'by sqlite3');"),
                     QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);")}},
        PutOverCase{"CopiedOverAfterAnImportWithItsCheckpoint", "cp", false, true, {}},
        PutOverCase{"CopiedOverAfterARestoreAndAnImport", "cp", true, true, {}},
        PutOverCase{"RenamedOverAfterAnImportWithItsCheckpoint", "mv", false, true, {}}),
    [](const ::testing::TestParamInfo<PutOverCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace testsupport
