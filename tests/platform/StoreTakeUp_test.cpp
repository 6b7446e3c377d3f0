// What a store's IT person does to the store file, and whether the programs
// run on with its data and numbers afterwards: with every program stopped
// (after a clean end, and after one was killed with rows in the log only)
// and while one runs. Every ordinary operation runs on, with every row and a
// running number above any given before; each real replacement (a backup
// put over a file whose log is still beside it, or under a running program)
// is refused, the file and its log left as they were; a store moved aside
// keeps its orders, and no program makes a new one in its place.
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <SqliteFileWatch.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using platform::AdoConnection;
using platform::SqliteFileWatch;
using namespace storefile;

namespace {

const QString kAfterwards = QStringLiteral("INSERT INTO t (v) VALUES ('afterwards')");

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

// The folder copied whole to another disk with the command, and opened there.
Operation copiedElsewhere(const QString& command)
{
    return [command](const QString& folder, const QString& elsewhere) {
        inFolder(QString(command).replace(QStringLiteral("{to}"), elsewhere), folder);
        return storeIn(elsewhere);
    };
}

struct StoppedCase {
    const char* what;
    bool afterAKill;  // a program was killed with three rows in the log only
    Operation operation;
    bool refused;
    int rowsAdded = 0;       // by the operation
    int rowsOfBackup = 0;    // the store holds the backup's rows (28) instead
};

void PrintTo(const StoppedCase& c, std::ostream* out)
{
    *out << c.what;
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
        ASSERT_TRUE(killedProgramOnStore({insertRows(3, QStringLiteral("in the log"))}));
        ASSERT_GT(QFileInfo(store() + QStringLiteral("-wal")).size(), 0);
        given = 34;
    }

    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/zan-elsewhere-XXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    QString opened = c.operation(folder.path(), elsewhere.path());
    if (opened.isEmpty())
        opened = store();
    const QByteArray file = bytesOf(opened), log = bytesOf(opened + QStringLiteral("-wal"));

    if (c.refused) {
        EXPECT_EQ(programOnStore({kAfterwards}, opened), 2) << "a replaced store was taken up";
        try {
            AdoConnection session = openSession(opened);
            ADD_FAILURE() << "opened";
        } catch (const platform::AppError& error) {
            EXPECT_TRUE(error.description().startsWith(foreignLogText(opened))) << error.description().toStdString();
        }
        EXPECT_EQ(bytesOf(opened), file) << "the refused file was written";
        EXPECT_EQ(bytesOf(opened + QStringLiteral("-wal")), log) << "the log beside it was written";
        return;
    }
    ASSERT_EQ(programOnStore({kAfterwards}, opened), 0) << "an ordinary operation stopped the store";
    AdoConnection session = openSession(opened);
    const int rows = c.rowsOfBackup ? c.rowsOfBackup : given + c.rowsAdded;
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t WHERE v <> 'afterwards'")).toInt(), rows);
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT RNo FROM t WHERE v = 'afterwards'")).toInt(), given + c.rowsAdded)
        << "a running number was given again";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StoppedStoreTest,
    ::testing::Values(
        StoppedCase{"ChangedWithSqlite3", false,
                    run(QStringLiteral("sqlite3 STORE.db \"INSERT INTO t (v) VALUES ('by sqlite3')\"")), false, 1},
        StoppedCase{"ChangedWithSqlite3WithoutItsCheckpoints", false,
                    run(QStringLiteral("sqlite3 STORE.db 'PRAGMA wal_autocheckpoint = 0;' "
                                       "\"INSERT INTO t (v) VALUES ('by sqlite3')\"")),
                    false, 1},
        StoppedCase{"Vacuumed", false, run(QStringLiteral("sqlite3 STORE.db VACUUM")), false},
        StoppedCase{"ModeChanged", false, run(QStringLiteral("chmod 600 STORE.db")), false},
        StoppedCase{"OwnerChanged", false, run(QStringLiteral("chown 65534:65534 STORE.db")), false},
        StoppedCase{"Touched", false, run(QStringLiteral("touch STORE.db")), false},
        StoppedCase{"RenamedAndBack", false, run(QStringLiteral("mv STORE.db x.db && mv x.db STORE.db")), false},
        StoppedCase{"BackedUpByTarKeepingAccessTimes", false,
                    run(QStringLiteral("tar --atime-preserve=replace -cf ../store.tar .")), false},
        StoppedCase{"FolderCopiedToAnotherDisk", false, copiedElsewhere(QStringLiteral("cp -a . {to}")), false},
        StoppedCase{"FolderMovedToAnotherDiskAndBack", false,
                    run(QStringLiteral("d=$(mktemp -d /dev/shm/zan-XXXXXX) && tar -cf - . | tar -C $d -xpf - && "
                                       "rm -f STORE.db* && tar -C $d -cf - . | tar -xpf - && rm -rf $d")),
                    false},
        StoppedCase{"FullFolderBackupRestored", false,
                    run(QStringLiteral("d=$(mktemp -d) && cp -a . $d && sqlite3 STORE.db \"INSERT INTO t (v) "
                                       "VALUES ('lost with the restore')\" && rm -f STORE.db* && cp -a $d/. . && "
                                       "rm -rf $d")),
                    false},
        StoppedCase{"BackupCopiedOver", false, run(QStringLiteral("cp backup.db STORE.db")), false, 0, 28},
        StoppedCase{"LookedAtWithSqlite3AfterAKill", true,
                    run(QStringLiteral("sqlite3 STORE.db 'SELECT COUNT(*) FROM t'")), false},
        StoppedCase{"BackedUpWithSqlite3AfterAKill", true,
                    run(QStringLiteral("sqlite3 STORE.db \".backup 'after-kill.db'\"")), false},
        StoppedCase{"ModeAndOwnerChangedAfterAKill", true,
                    run(QStringLiteral("chmod 600 STORE.db && chown 65534:65534 STORE.db")), false},
        StoppedCase{"RenamedAndBackAfterAKill", true, run(QStringLiteral("mv STORE.db x.db && mv x.db STORE.db")),
                    false},
        StoppedCase{"BackedUpByTarKeepingAccessTimesAfterAKill", true,
                    run(QStringLiteral("tar --atime-preserve=replace -cf ../store.tar .")), false},
        StoppedCase{"FolderCopiedToAnotherDiskAfterAKill", true, copiedElsewhere(QStringLiteral("cp -a . {to}")),
                    false},
        // tar's usual format keeps whole seconds of the times.
        StoppedCase{"FolderMovedWithTarAfterAKill", true,
                    copiedElsewhere(QStringLiteral("tar -cpf - . | tar -C {to} -xpf -")), false},
        StoppedCase{"BackupCopiedOverAfterAKill", true, run(QStringLiteral("cp backup.db STORE.db")), true},
        StoppedCase{"BackupRenamedOverAfterAKill", true,
                    run(QStringLiteral("cp backup.db copy.db && mv copy.db STORE.db")), true},
        // Removing the record to get past the refusal lets no mix through.
        StoppedCase{"BackupCopiedOverAndItsRecordRemovedAfterAKill", true,
                    run(QStringLiteral("cp backup.db STORE.db && rm STORE.db-checkpoint")), true},
        // Its contents are the log's own, but nothing tells them from a copy
        // of the same size: refused, and the README names the way out.
        StoppedCase{"TouchedAfterAKill", true, run(QStringLiteral("touch STORE.db")), true}),
    [](const ::testing::TestParamInfo<StoppedCase>& info) { return std::string(info.param.what); });

struct RunningCase {
    const char* what;
    QString command;
    bool refused;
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

    if (c.refused) {
        EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
        EXPECT_TRUE(SqliteFileWatch::refusal(session.fileWatch()->change()));
        EXPECT_EQ(programOnStore({kAfterwards}), 2) << "a program started afresh took up the replaced file";
        return;
    }
    session.execute(kAfterwards);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(programOnStore({kAfterwards}), 0) << "a program started afresh refused the store";
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("33"));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, RunningStoreTest,
    ::testing::Values(RunningCase{"ModeChanged", QStringLiteral("chmod 600 STORE.db"), false},
                      RunningCase{"OwnerChanged", QStringLiteral("chown 65534:65534 STORE.db"), false},
                      RunningCase{"AccessTimesResetByABackupTool",
                                  QStringLiteral("tar --atime-preserve=replace -cf ../store.tar STORE.db"), false},
                      RunningCase{"BackupCopiedOver", QStringLiteral("cp backup.db STORE.db"), true},
                      RunningCase{"BackupRenamedOver", QStringLiteral("cp backup.db copy.db && mv copy.db STORE.db"),
                                  true}),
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

// A new store is made only where nothing of one is.
TEST_F(StoreFileTest, ANewStoreIsMadeOnlyWhereNothingOfOneIs)
{
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)")}), 0);
    inFolder(QStringLiteral("rm STORE.db"), folder.path());
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (v TEXT)")}), 2)
        << "a new store was made beside the record of the one removed";
    inFolder(QStringLiteral("rm STORE.db-*"), folder.path());
    EXPECT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (v TEXT)")}), 0);
}

}  // namespace
