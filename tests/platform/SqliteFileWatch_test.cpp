// The data layer's watch on an SQLite store file: other programs of the
// system writing and checkpointing are ordinary changes, while a backup
// copied over the file in place, or renamed over it with the old write-ahead
// log beside it, is neither read nor written by the session, not even by its
// checkpoint at close, whatever ran between the session's last statement and
// the copy, and no program opens it again, a program started afresh
// included. The other programs are processes of their own: this test
// program as a child on the data layer (a program of the system), and the
// sqlite3 command (a program outside it).
#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AppError.h>
#include <Commands.h>
#include <Databases.h>
#include <SqliteFileWatch.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <utility>

using platform::AdoConnection;
using platform::SqliteFileWatch;

namespace {

const QString kReplacedText = QStringLiteral("資料庫檔案已被覆蓋或更換, 請以 restore-store.sh 還原備份:");

// Read only when no session has the file open: a descriptor of the test's
// own on it, once closed, would take the session's locks with it.
QByteArray bytesOf(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The file's size and modification time, without opening it.
std::pair<qint64, qint64> stampOf(const QString& file)
{
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return {-1, 0};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Enough rows (about 5 MB, over 1,000 pages) that the writer's commit
// checkpoints the log into the file.
const QString kManyRows = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
    "INSERT INTO t (v) SELECT randomblob(600) FROM n");
const QString kFewRows = QStringLiteral("INSERT INTO t (v) VALUES (randomblob(600)), (randomblob(600))");

class SqliteFileWatchTest : public ::testing::Test {
protected:
    QString store() const { return folder.filePath(QStringLiteral("STORE.db")); }
    QString backup() const { return folder.filePath(QStringLiteral("backup.db")); }
    AdoConnection openSession() const
    {
        AdoConnection session = AdoConnection::create();
        session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") +
                                    store() + u';');
        session.open();
        return session;
    }

    // A program outside the system: the sqlite3 command with the statements.
    testsupport::CommandResult commandOnStore(const QStringList& statements) const
    {
        return testsupport::runCommand(QStringLiteral("sqlite3"),
                                       QStringList{QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                                   QStringLiteral(".timeout 10000"), store()} +
                                           statements);
    }
    // Another program of the system; its exit code.
    int programOnStore(const QStringList& statements) const { return testsupport::runStoreProgram(store(), statements); }
    QString countSeenByAnotherProgram() const
    {
        return commandOnStore({QStringLiteral("SELECT COUNT(*) FROM t;")}).output.trimmed();
    }
    static QString valueOf(AdoConnection& session, const QString& sql)
    {
        return session.execute(sql).value(0).toString();
    }

    QTemporaryDir folder;
};

TEST_F(SqliteFileWatchTest, OtherProgramsOfTheSystemWritingAndCheckpointingAreOrdinaryChanges)
{
    // A store the programs' group may write: so may it the checkpoint record.
    ASSERT_TRUE(commandOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v BLOB);")}).ok);
    const QFile::Permissions groupWrites =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(store(), groupWrites));
    AdoConnection session = openSession();
    EXPECT_EQ(QFile::permissions(store() + QStringLiteral("-checkpoint")), groupWrites);
    const struct {
        const char* what;
        QStringList statements;
    } writers[] = {
        {"an import whose commit checkpoints the log", {kManyRows}},
        {"a few rows, checkpointed as the program closes", {kFewRows}},
        {"a vacuum", {QStringLiteral("DELETE FROM t WHERE RNo % 2 = 0"), QStringLiteral("VACUUM")}},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        const auto before = stampOf(store());
        ASSERT_EQ(programOnStore(writer.statements), 0);
        ASSERT_NE(stampOf(store()), before) << "the writer left the file itself as it was";
        EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    }
    // The session's own commits checkpoint the log as well.
    const auto before = stampOf(store());
    session.execute(kManyRows);
    session.execute(kManyRows);
    EXPECT_NE(stampOf(store()), before);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
    session.execute(kFewRows);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "a program started afresh refused the store";

    // The last program closing leaves a store that a backup with the sqlite3
    // command, made while no program runs, leaves as it is.
    session.execute(kFewRows);
    session.close();
    const testsupport::CommandResult backedUp = commandOnStore({QStringLiteral(".backup '%1'").arg(backup())});
    ASSERT_TRUE(backedUp.ok) << backedUp.output.toStdString();
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "the store was refused after a backup made while no program ran";
}

// A program of the system that ends after its checkpoint changed the file
// and before it recorded the file it left (killed, a power cut): the mark
// it left in the record lets the others take the same file up, but no file
// renamed over it in that instant.
TEST_F(SqliteFileWatchTest, AProgramThatEndedBetweenItsCheckpointAndItsRecordLeavesAStoreTheOthersTakeUp)
{
    ASSERT_TRUE(commandOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v BLOB);")}).ok);
    AdoConnection session = openSession();
    session.execute(kFewRows);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    // The program that ends in its checkpoint: the record's lock and mark,
    // the log copied into the file, no record.
    const auto endInCheckpoint = [&](const std::function<void()>& thenAlso) {
        session.execute(kFewRows);  // rows in the log for the checkpoint
        platform::SqliteCheckpointRecord record(store());
        platform::StoreFileIdentity before;
        ASSERT_TRUE(record.lock(true, 1000));
        ASSERT_TRUE(platform::StoreFileIdentity::of(store(), before));
        ASSERT_TRUE(record.markCheckpointing(before));
        const auto stamp = stampOf(store());
        ASSERT_TRUE(commandOnStore({QStringLiteral("PRAGMA wal_checkpoint;")}).ok);
        ASSERT_NE(stampOf(store()), stamp);
        thenAlso();
    };

    endInCheckpoint([] {});
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "a program started afresh refused the store";

    endInCheckpoint([&] {
        const QString copy = folder.filePath(QStringLiteral("copy.db"));
        ASSERT_TRUE(QFile::copy(backup(), copy));
        ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(store()).constData()), 0);
    });
    EXPECT_THROW(session.execute(kFewRows), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Moved);
    EXPECT_NE(programOnStore({kFewRows}), 0) << "a program started afresh opened the file renamed over the store";
}

// A backup of 28 rows put over a store of 31, as a person would copy it over
// with cp or mv while the programs run, after another program's checkpoint
// or import had copied the 3 rows after the backup into the file.
struct PutOverCase {
    const char* what;
    bool inPlace;
    // What another program does between the session's last statement and
    // the copy: run by the sqlite3 command, or by a program of the system.
    QStringList byCommand;
    QStringList byProgram;
};

// Failure messages name the case.
void PrintTo(const PutOverCase& way, std::ostream* out)
{
    *out << way.what;
}

class BackupPutOverTest : public SqliteFileWatchTest, public ::testing::WithParamInterface<PutOverCase> {};

TEST_P(BackupPutOverTest, IsNeverWrittenIntoWhateverRanBefore)
{
    const PutOverCase& way = GetParam();
    AdoConnection session = openSession();
    session.execute(QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"));
    session.execute(QStringLiteral("CREATE TABLE big (v BLOB)"));
    for (int row = 1; row <= 28; ++row)
        session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('backed up')"));
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    for (int row = 1; row <= 3; ++row)
        session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('after the backup')"));
    if (!way.byCommand.isEmpty()) {
        const testsupport::CommandResult ran = commandOnStore(way.byCommand);
        ASSERT_TRUE(ran.ok) << ran.output.toStdString();
    }
    if (!way.byProgram.isEmpty()) {
        ASSERT_EQ(programOnStore(way.byProgram), 0);
    }

    const QByteArray backedUp = bytesOf(backup());
    if (way.inPlace) {
        const testsupport::CommandResult copied = testsupport::runCommand(QStringLiteral("cp"), {backup(), store()});
        ASSERT_TRUE(copied.ok) << copied.output.toStdString();
    } else {
        const QString copy = store() + QStringLiteral(".copy");
        ASSERT_TRUE(QFile::copy(backup(), copy));
        ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(store()).constData()), 0);
    }
    const QByteArray oldLog = bytesOf(store() + QStringLiteral("-wal"));
    ASSERT_FALSE(oldLog.isEmpty());

    const QString said = kReplacedText + store();
    for (const char* statement : {"INSERT INTO t (v) VALUES ('into the backup')", "SELECT COUNT(*) FROM t"}) {
        SCOPED_TRACE(statement);
        try {
            session.execute(QString::fromLatin1(statement));
            ADD_FAILURE() << "the statement ran";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(), said);
        }
        ASSERT_EQ(session.errors().size(), 1);
        EXPECT_EQ(session.errors().first().nativeError, SqliteFileWatch::kNativeError);
    }
    session.close();
    EXPECT_EQ(bytesOf(store()), backedUp) << "the session wrote into the backup";
    EXPECT_EQ(bytesOf(store() + QStringLiteral("-wal")), oldLog) << "the session wrote into the old log";

    try {
        AdoConnection again = openSession();
        ADD_FAILURE() << "opened again without a restore";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.description(), said);
    }
    EXPECT_EQ(programOnStore({QStringLiteral("INSERT INTO t (v) VALUES ('by a program started afresh')")}), 2);
    EXPECT_EQ(bytesOf(store()), backedUp) << "a program started afresh wrote into the backup";
    EXPECT_EQ(bytesOf(store() + QStringLiteral("-wal")), oldLog) << "a program started afresh wrote into the old log";
}

// Rows enough for the import's own checkpoint, in a table of their own.
const QString kImport = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
    "INSERT INTO big (v) SELECT randomblob(600) FROM n");

INSTANTIATE_TEST_SUITE_P(
    Ways, BackupPutOverTest,
    ::testing::Values(
        PutOverCase{"CopiedOver", true, {}, {}},
        PutOverCase{"RenamedOver", false, {}, {}},
        PutOverCase{"CopiedOverAfterAPassiveCheckpointOfTheSqliteCommand", true,
                    {QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);")}, {}},
        PutOverCase{"CopiedOverAfterAnImportWithItsCheckpoint", true, {}, {kImport}},
        PutOverCase{"RenamedOverAfterAnImportWithItsCheckpoint", false, {}, {kImport}}),
    [](const ::testing::TestParamInfo<PutOverCase>& info) { return std::string(info.param.what); });

}  // namespace
