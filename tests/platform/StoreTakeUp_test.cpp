// What a store's IT person does to the store file and its log, and whether
// the programs run on with its data and numbers afterwards: with every
// program stopped (after a clean end, and after one was killed with rows in
// the log only) and while one runs. Every ordinary operation runs on, with
// every row and a running number above any given before; each real
// replacement (a backup put over a file whose log is still beside it, a log
// that is not the file's put beside it, either under a running program) is
// refused with the one way out that fits, the file and its log left as they
// were, and that way out works; a log lost after a crash loses its rows but
// never their numbers; a store moved aside keeps its orders, and no program
// makes a new one in its place.
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <Databases.h>
#include <SqliteFileWatch.h>
#include <SqliteStoreSessions.h>
#include <TestSupport.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <thread>

using platform::AdoConnection;
using platform::SqliteFileWatch;
using namespace storefile;

namespace {

const QString kAfterwards = QStringLiteral("INSERT INTO t (v) VALUES ('afterwards')");
// A program makes the tables it lacks (a file without tables put in).
const QString kTableIfMissing = QStringLiteral("CREATE TABLE IF NOT EXISTS t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
// Another store's log: committed rows that were never checkpointed.
const QString kAnotherStoresLog = QStringLiteral(
    "sqlite3 -cmd '.dbconfig no_ckpt_on_close on' other.db 'PRAGMA journal_mode = WAL; CREATE TABLE x (a); "
    "INSERT INTO x VALUES (1), (2), (3);'");

// An operation on the store's folder; the store file to open afterwards
// (empty: the same). `elsewhere` is a folder on another disk.
using Operation = std::function<QString(const QString& folder, const QString& elsewhere)>;

QString inFolder(const QString& command, const QString& folder)
{
    const testsupport::CommandResult ran = shell(folder, command);
    EXPECT_TRUE(ran.ok) << command.toStdString() << ": " << ran.output.toStdString();
    return QString();
}

Operation run(const QString& command)
{
    return [command](const QString& folder, const QString&) { return inFolder(command, folder); };
}

// A program killed with three rows more in the log, after the folder was
// copied; then the copy's log put back.
Operation olderLogPutBack()
{
    return [](const QString& folder, const QString&) {
        inFolder(QStringLiteral("mkdir copy && cp -a STORE.db STORE.db-* copy/"), folder);
        EXPECT_TRUE(testsupport::runKilledStoreProgram(storeIn(folder), {StoreFileTest::insertRows(3, QStringLiteral("more work"))}));
        return inFolder(QStringLiteral("cp copy/STORE.db-wal STORE.db-wal"), folder);
    };
}

// A backup of the store's files (the record among them) made, a program's
// rows after it, then the backup put back: the record came back with the
// file, the numbers' second mark outside the folder did not.
Operation folderBackupPutBackAfterMoreRows()
{
    return [](const QString& folder, const QString&) {
        inFolder(QStringLiteral("mkdir nightly && cp -a STORE.db* nightly/"), folder);
        EXPECT_EQ(testsupport::runStoreProgram(storeIn(folder), {StoreFileTest::insertRows(5, QStringLiteral("after the nightly"))}), 0);
        return inFolder(QStringLiteral("rm -f STORE.db* && cp -a nightly/. ."), folder);
    };
}

// The folder copied whole to another disk with the command, and opened there.
Operation copiedElsewhere(const QString& command)
{
    return [command](const QString& folder, const QString& elsewhere) {
        inFolder(QString(command).replace(QStringLiteral("{to}"), elsewhere), folder);
        return storeIn(elsewhere);
    };
}

// The way out a refusal names first, and the start of its text:
// TakeItUpAsItStands names sqlite3's take-up first and restore-store.sh
// after it (UncheckedBackup: the same refusal of a file that really was a
// backup, which restore-store.sh's own tests put in).
enum class Refusal { None, RestoreABackup, MoveTheLogAside, TakeItUpAsItStands, UncheckedBackup };

struct StoppedCase {
    const char* what;
    bool afterAKill;  // a program was killed with three rows in the log only
    Operation operation;
    Refusal refused;
    int rowsAdded = 0;      // by the operation
    int rowsOfBackup = 0;   // the store holds the backup's rows (28) instead
    int rowsLost = 0;       // rows of a log that is gone, or moved aside as the refusal says
    const char* logged = nullptr;  // what the taking program logs
    // The file's times, mode, owner or name alone moved: the taking program
    // says no change.
    bool saysNoChange = false;
};

void PrintTo(const StoppedCase& c, std::ostream* out)
{
    *out << c.what;
}

QString wayOutText(Refusal refused, const QString& store)
{
    switch (refused) {
    case Refusal::RestoreABackup:
        return foreignLogText(store);
    case Refusal::MoveTheLogAside:
        return logNotItsOwnText(store);
    default:
        return uncheckedCopyText(store);
    }
}

// The ways out the refusal names, in their order: each one's words.
QStringList waysOut(Refusal refused)
{
    switch (refused) {
    case Refusal::RestoreABackup:
        return {QStringLiteral("restore-store.sh")};
    case Refusal::MoveTheLogAside:
        return {QStringLiteral("移到別處")};
    default:
        return {QStringLiteral("PRAGMA wal_checkpoint"), QStringLiteral("restore-store.sh")};
    }
}

class StoppedStoreTest : public StoreFileTest, public ::testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedStoreTest, RunsOnAfterAnOrdinaryOperationAndRefusesAReplacement)
{
    const StoppedCase& c = GetParam();
    createStore();
    ASSERT_EQ(programOnStore({insertRows(28, QStringLiteral("backed up"))}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    ASSERT_EQ(programOnStore({insertRows(3, QStringLiteral("after the backup"))}), 0);
    int given = 31;
    if (c.afterAKill) {
        // The file's time at an odd second with nanoseconds: each coarser
        // step a copy keeps cuts it to another time.
        inFolder(QStringLiteral("s=$(date +%s) && touch -m -d \"@$(((s - 2) | 1)).123456789\" STORE.db"), folder.path());
        ASSERT_TRUE(killedProgramOnStore({insertRows(3, QStringLiteral("in the log"))}));
        ASSERT_GT(QFileInfo(store() + QStringLiteral("-wal")).size(), 0);
        given = 34;
    }

    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/zan-elsewhere-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    QString opened = c.operation(folder.path(), elsewhere.path());
    if (opened.isEmpty())
        opened = store();
    given += c.rowsAdded;
    const QByteArray file = bytesOf(opened), log = bytesOf(opened + QStringLiteral("-wal"));

    if (c.refused != Refusal::None) {
        EXPECT_EQ(programOnStore({kAfterwards}, opened), 2) << "a replaced store was taken up";
        try {
            AdoConnection session = openSession(opened);
            ADD_FAILURE() << "opened";
        } catch (const platform::AppError& error) {
            // The ways out that fit, the one that keeps the most first.
            const QString said = error.description();
            EXPECT_TRUE(said.startsWith(wayOutText(c.refused, opened))) << said.toStdString();
            qsizetype after = 0;
            for (const QString& way : waysOut(c.refused)) {
                EXPECT_GT(said.indexOf(way, after), after) << way.toStdString() << ": " << said.toStdString();
                after = said.indexOf(way, after);
            }
            for (const QString& other : {QStringLiteral("restore-store.sh"), QStringLiteral("移到別處"),
                                         QStringLiteral("PRAGMA wal_checkpoint")})
                EXPECT_EQ(said.contains(other), waysOut(c.refused).contains(other)) << said.toStdString();
        }
        EXPECT_EQ(bytesOf(opened), file) << "the refused file was written";
        EXPECT_EQ(bytesOf(opened + QStringLiteral("-wal")), log) << "the log beside it was written";
        switch (c.refused) {
        case Refusal::RestoreABackup:
        case Refusal::UncheckedBackup:
            return;  // restore-store.sh's own tests follow that way out
        case Refusal::MoveTheLogAside:
            ASSERT_EQ(std::rename(QFile::encodeName(opened + QStringLiteral("-wal")).constData(),
                                  QFile::encodeName(opened + QStringLiteral("-wal.aside")).constData()),
                      0);
            break;
        default: {
            // The take-up the refusal names, word for word.
            const testsupport::CommandResult tookUp = commandOnStore({QStringLiteral("PRAGMA wal_checkpoint")}, opened);
            ASSERT_TRUE(tookUp.ok) << tookUp.output.toStdString();
        }
        }
    }
    AdoConnection session = openSession(opened);
    if (c.saysNoChange) {
        EXPECT_FALSE(session.fileWatch()->changedWhileStopped()) << session.fileWatch()->takeUpText().toStdString();
    }
    if (c.logged) {
        EXPECT_TRUE(session.fileWatch()->takeUpText().contains(QString::fromUtf8(c.logged)))
            << session.fileWatch()->takeUpText().toStdString();
    }
    session.execute(kTableIfMissing);
    session.execute(kAfterwards);
    session.close();
    ASSERT_EQ(programOnStore({kAfterwards}, opened), 0) << "an ordinary operation stopped the store";
    session = openSession(opened);
    const int rows = c.rowsOfBackup ? c.rowsOfBackup : given - c.rowsLost;
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t WHERE v <> 'afterwards'")).toInt(), rows);
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards'")).toInt(), given)
        << "a running number was given again";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StoppedStoreTest,
    ::testing::Values(
        StoppedCase{"ChangedWithSqlite3", false,
                    run(QStringLiteral("sqlite3 STORE.db \"INSERT INTO t (v) VALUES ('by sqlite3')\"")), Refusal::None,
                    1},
        StoppedCase{"ChangedWithSqlite3WithoutItsCheckpoints", false,
                    run(QStringLiteral("sqlite3 STORE.db 'PRAGMA wal_autocheckpoint = 0;' "
                                       "\"INSERT INTO t (v) VALUES ('by sqlite3')\"")),
                    Refusal::None, 1},
        StoppedCase{"Vacuumed", false, run(QStringLiteral("sqlite3 STORE.db VACUUM")), Refusal::None},
        StoppedCase{"ModeChanged", false, run(QStringLiteral("chmod 600 STORE.db")), Refusal::None, 0, 0, 0, nullptr,
                    true},
        StoppedCase{"OwnerChanged", false, run(QStringLiteral("chown 65534:65534 STORE.db")), Refusal::None, 0, 0, 0,
                    nullptr, true},
        StoppedCase{"Touched", false, run(QStringLiteral("touch STORE.db")), Refusal::None, 0, 0, 0, nullptr, true},
        StoppedCase{"RenamedAndBack", false, run(QStringLiteral("mv STORE.db x.db && mv x.db STORE.db")),
                    Refusal::None, 0, 0, 0, nullptr, true},
        StoppedCase{"BackedUpByTarKeepingAccessTimes", false,
                    run(QStringLiteral("tar --atime-preserve=replace -cf ../store.tar .")), Refusal::None},
        StoppedCase{"FolderCopiedToAnotherDisk", false, copiedElsewhere(QStringLiteral("cp -a . {to}")),
                    Refusal::None},
        StoppedCase{"FolderMovedToAnotherDiskAndBack", false,
                    run(QStringLiteral("d=$(mktemp -d /dev/shm/zan-XXXXXX) && tar -cf - . | tar -C $d -xpf - && "
                                       "rm -f STORE.db* && tar -C $d -cf - . | tar -xpf - && rm -rf $d")),
                    Refusal::None},
        StoppedCase{"FullFolderBackupRestored", false,
                    run(QStringLiteral("d=$(mktemp -d) && cp -a . $d && sqlite3 STORE.db \"INSERT INTO t (v) "
                                       "VALUES ('lost with the restore')\" && rm -f STORE.db* && cp -a $d/. . && "
                                       "rm -rf $d")),
                    Refusal::None},
        StoppedCase{"BackupCopiedOver", false, run(QStringLiteral("cp backup.db STORE.db")), Refusal::None, 0, 28},
        // The rows after the backup are lost, their numbers never given again.
        StoppedCase{"FolderBackupPutBackAfterMoreRows", false, folderBackupPutBackAfterMoreRows(), Refusal::None, 5, 0, 5,
                    "流水號已調到本機另存的記錄之上"},
        // A snapshot of the folder as backup tools make it: a second name of
        // the file that no program opens.
        StoppedCase{"HardLinkSnapshotOfTheFolder", false,
                    run(QStringLiteral("mkdir snapshot && cp -al STORE.db STORE.db-* snapshot/")), Refusal::None},
        // Tables made again by the program: the numbers go on above the
        // recorded ones all the same.
        StoppedCase{"FileWithoutTablesPutIn", false,
                    run(QStringLiteral("sqlite3 empty.db 'PRAGMA user_version = 1' && mv empty.db STORE.db")),
                    Refusal::None, 0, 0, 31, "流水號不低於上次記錄"},
        StoppedCase{"LookedAtWithSqlite3AfterAKill", true,
                    run(QStringLiteral("sqlite3 STORE.db 'SELECT COUNT(*) FROM t'")), Refusal::None},
        StoppedCase{"BackedUpWithSqlite3AfterAKill", true,
                    run(QStringLiteral("sqlite3 STORE.db \".backup 'after-kill.db'\"")), Refusal::None},
        StoppedCase{"ModeAndOwnerChangedAfterAKill", true,
                    run(QStringLiteral("chmod 600 STORE.db && chown 65534:65534 STORE.db")), Refusal::None, 0, 0, 0,
                    nullptr, true},
        StoppedCase{"RenamedAndBackAfterAKill", true, run(QStringLiteral("mv STORE.db x.db && mv x.db STORE.db")),
                    Refusal::None},
        StoppedCase{"BackedUpByTarKeepingAccessTimesAfterAKill", true,
                    run(QStringLiteral("tar --atime-preserve=replace -cf ../store.tar .")), Refusal::None},
        StoppedCase{"FolderCopiedToAnotherDiskAfterAKill", true, copiedElsewhere(QStringLiteral("cp -a . {to}")),
                    Refusal::None},
        // tar's usual format keeps whole seconds of the times.
        StoppedCase{"FolderMovedWithTarAfterAKill", true,
                    copiedElsewhere(QStringLiteral("tar -cpf - . | tar -C {to} -xpf -")), Refusal::None},
        // The times as an NTFS disk (100 ns), a copy by Qt or Java (1 ms)
        // or a FAT disk (2 s) keeps them.
        StoppedCase{"TimeCutTo100NanosecondsAfterAKill", true,
                    run(QStringLiteral("t=$(stat -c %.9Y STORE.db) && touch -m -d \"@${t%??}00\" STORE.db")),
                    Refusal::None},
        StoppedCase{"TimeCutToAMillisecondAfterAKill", true,
                    run(QStringLiteral("t=$(stat -c %.9Y STORE.db) && touch -m -d \"@${t%??????}\" STORE.db")),
                    Refusal::None},
        StoppedCase{"TimeCutToTwoSecondsAfterAKill", true,
                    run(QStringLiteral("s=$(stat -c %Y STORE.db) && touch -m -d \"@$((s - s % 2))\" STORE.db")),
                    Refusal::None},
        // DOS times, zip and a copy to FAT on Windows round up instead.
        StoppedCase{"TimeRoundedUpToASecondAfterAKill", true,
                    run(QStringLiteral("s=$(stat -c %Y STORE.db) && touch -m -d \"@$((s + 1))\" STORE.db")),
                    Refusal::None},
        StoppedCase{"TimeRoundedUpToTwoSecondsAfterAKill", true,
                    run(QStringLiteral("s=$(stat -c %Y STORE.db) && touch -m -d \"@$((s - s % 2 + 2))\" STORE.db")),
                    Refusal::None},
        // Its times moved, not a byte of it: every page is as the record
        // knew it, and it is taken up with its log.
        StoppedCase{"TouchedAfterAKill", true, run(QStringLiteral("touch STORE.db")), Refusal::None, 0, 0, 0, nullptr,
                    true},
        StoppedCase{"FolderCopiedWithoutItsTimesAfterAKill", true, copiedElsewhere(QStringLiteral("cp -r . {to}")),
                    Refusal::None, 0, 0, 0, nullptr, true},
        // Its contents are the log's own, but nothing beside it tells them
        // from a backup of the same store whose first and last pages are
        // alike: the way out that keeps every order comes first.
        StoppedCase{"MovedWithoutTheSideFilesAfterAKill", true,
                    [](const QString& folder, const QString&) {
                        inFolder(QStringLiteral("mkdir moved && mv STORE.db STORE.db-wal moved/"), folder);
                        return storeIn(folder + QStringLiteral("/moved"));
                    },
                    Refusal::TakeItUpAsItStands},
        // The log's rows are lost with it, their numbers never given again.
        StoppedCase{"LogRemovedAfterAKill", true, run(QStringLiteral("rm STORE.db-wal")), Refusal::None, 0, 0, 3,
                    "記錄檔(-wal)不見了"},
        StoppedCase{"BackupCopiedOverAfterAKill", true, run(QStringLiteral("cp backup.db STORE.db")),
                    Refusal::RestoreABackup},
        StoppedCase{"BackupRenamedOverAfterAKill", true,
                    run(QStringLiteral("cp backup.db copy.db && mv copy.db STORE.db")), Refusal::RestoreABackup},
        // Removing the record to get past the refusal lets no mix through.
        StoppedCase{"BackupCopiedOverAndItsRecordRemovedAfterAKill", true,
                    run(QStringLiteral("cp backup.db STORE.db && rm STORE.db-checkpoint")), Refusal::UncheckedBackup},
        // A folder copied after a crash, more work, a second crash, the
        // copy's log put back: its rows and the later ones are lost once it
        // is moved aside, as the refusal says; their numbers are not given
        // again.
        StoppedCase{"OlderLogOfTheStorePutBackAfterAKill", true, olderLogPutBack(), Refusal::MoveTheLogAside, 3, 0, 6},
        StoppedCase{"AnotherStoresLogCopiedOverAfterAKill", true,
                    run(kAnotherStoresLog + QStringLiteral(" && cp other.db-wal STORE.db-wal")),
                    Refusal::MoveTheLogAside, 0, 0, 3}),
    [](const ::testing::TestParamInfo<StoppedCase>& info) { return std::string(info.param.what); });
struct RunningCase {
    const char* what;
    QString command;
    SqliteFileWatch::Change refusal;  // None: the program runs on
    bool takenUpOnceAllStopped = false;  // the way out the refusal names
};

void PrintTo(const RunningCase& c, std::ostream* out)
{
    *out << c.what;
}

class RunningStoreTest : public StoreFileTest, public ::testing::WithParamInterface<RunningCase> {};

// A running program holds three rows in the log only.
TEST_P(RunningStoreTest, OnlyAChangeOfTheContentsCounts)
{
    const RunningCase& c = GetParam();
    createStore();
    ASSERT_EQ(programOnStore({insertRows(28, QStringLiteral("backed up"))}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    AdoConnection session = openSession();
    session.execute(insertRows(3, QStringLiteral("in the log")));
    inFolder(c.command, folder.path());

    if (c.refusal != SqliteFileWatch::Change::None) {
        const auto left = stampOf(store());
        EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
        EXPECT_EQ(session.fileWatch()->change(), c.refusal);
        EXPECT_EQ(programOnStore({kAfterwards}), 2) << "a program started afresh took up the replaced store";
        session.close();
        EXPECT_EQ(stampOf(store()), left) << "the refused file was written";
        EXPECT_EQ(programOnStore({kAfterwards}), c.takenUpOnceAllStopped ? 0 : 2)
            << "the first program started afresh went against the refusal's way out";
        return;
    }
    session.execute(kAfterwards);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "a program started afresh refused the store";
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("33"));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, RunningStoreTest,
    ::testing::Values(
        RunningCase{"ModeChanged", QStringLiteral("chmod 600 STORE.db"), SqliteFileWatch::Change::None},
        RunningCase{"OwnerChanged", QStringLiteral("chown 65534:65534 STORE.db"), SqliteFileWatch::Change::None},
        RunningCase{"AccessTimesResetByABackupTool",
                    QStringLiteral("tar --atime-preserve=replace -cf ../store.tar STORE.db"),
                    SqliteFileWatch::Change::None},
        // Another SQLite client copies the store's own log into the file.
        RunningCase{"CheckpointedBySqlite3", QStringLiteral("sqlite3 STORE.db 'PRAGMA wal_checkpoint'"),
                    SqliteFileWatch::Change::None},
        // One that empties the log too leaves nothing to prove anything by:
        // taken up as it stands.
        RunningCase{"CheckpointedAndEmptiedBySqlite3", QStringLiteral("sqlite3 STORE.db 'PRAGMA wal_checkpoint(TRUNCATE)'"),
                    SqliteFileWatch::Change::None},
        RunningCase{"BackupCopiedOver", QStringLiteral("cp backup.db STORE.db"),
                    SqliteFileWatch::Change::ChangedInPlace},
        RunningCase{"BackupRenamedOver", QStringLiteral("cp backup.db copy.db && mv copy.db STORE.db"),
                    SqliteFileWatch::Change::Moved},
        RunningCase{"AnotherStoresLogCopiedOverItsLog", kAnotherStoresLog + QStringLiteral(" && cp other.db-wal STORE.db-wal"),
                    SqliteFileWatch::Change::LogNotItsOwn}),
    [](const ::testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.what); });

// A store moved aside while a program runs is a lost store: no program
// makes a new one in its place (its log and record are there), and put
// back, it is taken up with every order its log holds.
TEST_F(StoreFileTest, AStoreMovedAsideKeepsItsOrders)
{
    createStore();
    AdoConnection session = openSession();
    session.execute(insertRows(3, QStringLiteral("in the log")));
    inFolder(QStringLiteral("mv STORE.db aside.db"), folder.path());
    try {
        session.execute(kAfterwards);
        ADD_FAILURE() << "a statement ran on a store moved aside";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.description(), missingText(store()));
    }
    EXPECT_EQ(programOnStore({kAfterwards}), 2);
    session.close();
    EXPECT_EQ(programOnStore({kAfterwards}), 2) << "a new store was made where the moved one was";
    EXPECT_FALSE(QFileInfo::exists(store()));

    inFolder(QStringLiteral("mv aside.db STORE.db"), folder.path());
    EXPECT_EQ(programOnStore({kAfterwards}), 0);
    EXPECT_EQ(countSeenByAnotherProgram(), QStringLiteral("4"));
}

// Two writes of the sqlite3 command while a program runs, after the
// program's log grew past a thousand frames that a reader outside the
// system kept it from copying: the first write's own checkpoint copies the
// whole log into the file, the second starts the log afresh. Nothing is
// left to prove anything by: the program runs on with the file as it
// stands, and a program started after it takes it up with every row.
TEST_F(StoreFileTest, TwoWritesOfSqlite3WhileAProgramRunsStopNothingForGood)
{
    createStore();
    AdoConnection session = openSession();
    {
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(store()).constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM t;", nullptr, nullptr, nullptr);
        session.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                       "INSERT INTO t (v) SELECT hex(randomblob(2000)) FROM n"));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
    }
    ASSERT_GT(QFileInfo(store() + QStringLiteral("-wal")).size(), 1000 * 4096);
    const QByteArray logBefore = bytesOf(store() + QStringLiteral("-wal")).left(32);
    ASSERT_TRUE(commandOnStore({QStringLiteral("CREATE TABLE x (a);"), QStringLiteral("INSERT INTO x VALUES (1);")}).ok);
    ASSERT_TRUE(commandOnStore({QStringLiteral("INSERT INTO x VALUES (2);")}).ok);
    ASSERT_NE(bytesOf(store() + QStringLiteral("-wal")).left(32), logBefore) << "the log was not started afresh";

    EXPECT_NO_THROW(session.execute(kAfterwards));
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    session.close();
    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "the store was refused once every program had stopped";
    EXPECT_EQ(programOnStore({kAfterwards}), 0);
    EXPECT_EQ(countSeenByAnotherProgram(), QString::number(2000 + 3));
    EXPECT_EQ(commandOnStore({QStringLiteral("SELECT COUNT(*) FROM x;")}).output.trimmed(), QStringLiteral("2"));
}

// Another client of SQLite (as the sqlite3 command is) whose checkpoint
// stops, holding SQLite's checkpoint lock, until a mark file tells it to go
// on: where it starts to copy the log's pages ("start"), or after it wrote
// them into the file, before it synced the file and counted them copied
// ("copied"). SQLite hints both points to the file (SQLITE_FCNTL_CKPT_START,
// SQLITE_FCNTL_CKPT_DONE); the file's methods are the usual ones with the
// hint caught.
namespace pausedCheckpoint {

sqlite3_vfs* usualVfs = nullptr;
sqlite3_vfs vfs;
const sqlite3_io_methods* usualMethods = nullptr;
sqlite3_io_methods methods;
QString pausedMark, goOnMark;
int pauseAt = SQLITE_FCNTL_CKPT_DONE;

int fileControl(sqlite3_file* file, int op, void* argument)
{
    if (op == pauseAt) {
        QFile(pausedMark).open(QIODevice::WriteOnly);
        while (!QFileInfo::exists(goOnMark))
            QThread::msleep(10);
    }
    return usualMethods->xFileControl(file, op, argument);
}

int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int opened = usualVfs->xOpen(usualVfs, name, file, flags, outFlags);
    if (opened == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && file->pMethods) {
        usualMethods = file->pMethods;
        methods = *usualMethods;
        methods.xFileControl = fileControl;
        file->pMethods = &methods;
    }
    return opened;
}

// Arguments: the store, the mark it makes once paused, the mark it waits
// for, where it stops.
const bool registered =
    testsupport::registerChildRoutine(QStringLiteral("paused-checkpoint"), [](const QStringList& arguments) {
        pausedMark = arguments.value(1);
        goOnMark = arguments.value(2);
        pauseAt = arguments.value(3) == QStringLiteral("start") ? SQLITE_FCNTL_CKPT_START : SQLITE_FCNTL_CKPT_DONE;
        usualVfs = sqlite3_vfs_find(nullptr);
        vfs = *usualVfs;
        vfs.zName = "paused-checkpoint";
        vfs.xOpen = open;
        sqlite3_vfs_register(&vfs, 0);
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(arguments.value(0)).constData(), &handle, SQLITE_OPEN_READWRITE,
                            vfs.zName) != SQLITE_OK)
            return 1;
        const int done = sqlite3_exec(handle, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        return done == SQLITE_OK ? 0 : 1;
    });

}  // namespace pausedCheckpoint

// A running program that looks at the store while another client's
// checkpoint has written the log's pages into the file but not yet counted
// them copied runs on at once, a screen's timer step as well: the file's
// pages are the log's, and SQLite's index shows the checkpoint under way.
// Nothing is marked put over.
TEST_F(StoreFileTest, AnotherClientsCheckpointCaughtBeforeItCountedItsCopyIsTakenUpAtOnce)
{
    createStore();
    AdoConnection session = openSession();
    session.execute(insertRows(3, QStringLiteral("in the log")));
    const QString paused = folder.filePath(QStringLiteral("paused")), goOn = folder.filePath(QStringLiteral("go-on"));
    const auto before = stampOf(store());
    QProcess checkpointer;
    testsupport::startChild(checkpointer, QStringLiteral("paused-checkpoint"),
                            {store(), paused, goOn, QStringLiteral("copied")});
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(paused); }, 30000))
        << checkpointer.readAll().toStdString();
    ASSERT_NE(stampOf(store()), before) << "the checkpoint wrote nothing into the file";
    ASSERT_TRUE(platform::SqliteStoreSessions::checkpointUnderWay(store()));
    {
        SqliteFileWatch::NoWaiting timerStep;
        EXPECT_EQ(session.fileWatch()->check(), SqliteFileWatch::Change::None);
    }

    std::thread goesOn([&] {
        QThread::msleep(500);
        QFile(goOn).open(QIODevice::WriteOnly);
    });
    EXPECT_NO_THROW(session.execute(kAfterwards));
    goesOn.join();
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    ASSERT_TRUE(checkpointer.waitForFinished(30000));
    EXPECT_EQ(checkpointer.exitCode(), 0);
    EXPECT_FALSE(platform::SqliteStoreSessions::checkpointUnderWay(store()));
    session.close();
    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "the store was marked put over";
    EXPECT_EQ(countSeenByAnotherProgram(), QStringLiteral("5"));
}

// A program's checkpoint that finds another client's under way (it could
// not run) lets that one finish, and takes the file as it left it: the other
// copies the log as it stood when it started, so the program's later commits
// are not in the file, and the first page is as an earlier commit left it,
// not as the log ends. Nothing is marked put over.
TEST_F(StoreFileTest, AProgramsCheckpointBesideAnotherClientsThatStartedBeforeItsLastCommitsRecordsTheFile)
{
    const QString growingRows = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
        "INSERT INTO t (v) SELECT hex(randomblob(300)) FROM n");
    createStore();
    AdoConnection session = openSession();
    session.execute(growingRows);
    // A table made changes the schema's counter in the first page.
    session.execute(QStringLiteral("CREATE TABLE before_the_checkpoint (a)"));

    const QString paused = folder.filePath(QStringLiteral("paused")), goOn = folder.filePath(QStringLiteral("go-on"));
    QProcess checkpointer;
    testsupport::startChild(checkpointer, QStringLiteral("paused-checkpoint"),
                            {store(), paused, goOn, QStringLiteral("start")});
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(paused); }, 30000))
        << checkpointer.readAll().toStdString();
    session.execute(growingRows);
    session.execute(QStringLiteral("CREATE TABLE after_the_checkpoint_started (a)"));
    // The program's own checkpoint, as it closes, meets the other's lock;
    // the other copies meanwhile.
    SqliteFileWatch::setInsideCheckpointForTests([&] {
        QFile(goOn).open(QIODevice::WriteOnly);
        checkpointer.waitForFinished(30000);
    });
    const auto noHook = qScopeGuard([] { SqliteFileWatch::setInsideCheckpointForTests({}); });
    session.close();
    EXPECT_EQ(checkpointer.exitCode(), 0);

    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "the store was marked put over";
    EXPECT_EQ(countSeenByAnotherProgram(), QStringLiteral("41"));
}

// A store made with the sqlite3 command, as run.sh makes it, and a hard-link
// snapshot of its folder made before any program opened it: the programs
// open the store by its own name, and the snapshot's name stays refused
// while they have it open.
TEST_F(StoreFileTest, ASnapshotMadeBeforeAnyProgramOpenedTheStoreStopsNothing)
{
    ASSERT_TRUE(commandOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);")}).ok);
    inFolder(QStringLiteral("mkdir snapshot && cp -al STORE.db snapshot/"), folder.path());
    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "a snapshot stopped the first start";
    AdoConnection session = openSession();
    session.execute(kAfterwards);
    EXPECT_EQ(programOnStore({kAfterwards}, storeIn(folder.filePath(QStringLiteral("snapshot")))), 2)
        << "the store was opened by a second name while it was open by its own";
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("2"));
}

// A new store is made only where nothing of one is. A file that holds no
// database where a store was (the empty file sqlite3 leaves when it is run
// on the path of a store that was deleted, or another kind of file) is a
// store that is missing: no tables are made in it, and it stays as it was.
TEST_F(StoreFileTest, ANewStoreIsMadeOnlyWhereNothingOfOneIs)
{
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)")}), 0);
    inFolder(QStringLiteral("rm STORE.db"), folder.path());
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (v TEXT)")}), 2)
        << "a new store was made beside the record of the one removed";
    const struct {
        const char* what;
        QByteArray bytes;
    } noDatabases[] = {{"an empty file", QByteArray()}, {"a text file", QByteArray("not a store\n")}};
    for (const auto& file : noDatabases) {
        SCOPED_TRACE(file.what);
        QFile put(store());
        ASSERT_TRUE(put.open(QIODevice::WriteOnly) && put.write(file.bytes) == file.bytes.size());
        put.close();
        EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (v TEXT)")}), 2) << "a store was made in it";
        try {
            openSession();
            ADD_FAILURE() << "a session opened it";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(), SqliteFileWatch::describe(SqliteFileWatch::Change::NoDatabase, store()));
        }
        EXPECT_EQ(bytesOf(store()), file.bytes);
    }
    inFolder(QStringLiteral("rm STORE.db*"), folder.path());
    // An install that used a store makes none, also in an empty file.
    inFolder(QStringLiteral(": > STORE.db"), folder.path());
    AdoConnection used = AdoConnection::create();
    used.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + store() + u';');
    used.setSharedStore(true);
    used.setMissingFileText(missingText(store()));
    EXPECT_THROW(used.open(), platform::AppError);
    EXPECT_EQ(bytesOf(store()), QByteArray());
    // The first start of an install: an empty file where nothing of a store
    // is becomes one, as a missing file does.
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (v TEXT)")}), 0);
    inFolder(QStringLiteral("rm STORE.db*"), folder.path());
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (v TEXT)")}), 0);
}

// A backup copied in by hand where the store was (the copy run.sh's advice
// offers), its copy still running on a slow disk: its header names more
// pages than the file holds yet. No program takes it up, nor any part of
// it, until the copy is whole; then it is taken up with every row, the
// numbers above every one given.
TEST_F(StoreFileTest, ABackupStillBeingCopiedInIsWaitedFor)
{
    createStore();
    ASSERT_EQ(programOnStore({insertRows(2000, QStringLiteral("backed up"))}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    ASSERT_EQ(programOnStore({insertRows(3, QStringLiteral("after the backup"))}), 0);
    inFolder(QStringLiteral("rm STORE.db"), folder.path());
    const QByteArray whole = bytesOf(backup());
    ASSERT_GT(whole.size(), 3 * 4096);
    for (const qsizetype copied : {qsizetype(4096), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(copied);
        QFile put(store());
        ASSERT_TRUE(put.open(QIODevice::WriteOnly) && put.write(whole.left(copied)) == copied);
        put.close();
        EXPECT_EQ(programOnStore({kAfterwards}), 2) << "a part of the copy was taken up";
        try {
            openSession();
            ADD_FAILURE() << "a session opened it";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(),
                      QStringLiteral("資料庫檔案還沒複製完(比檔頭記載的小), 複製完後自動接手:") + store());
        }
        EXPECT_EQ(bytesOf(store()), whole.left(copied));
    }
    inFolder(QStringLiteral("cp backup.db STORE.db"), folder.path());
    ASSERT_EQ(programOnStore({kAfterwards}), 0);
    AdoConnection session = openSession();
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t WHERE v <> 'afterwards'")), QStringLiteral("2000"));
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards'")).toInt(), 2003)
        << "a running number was given again";
}

}  // namespace
