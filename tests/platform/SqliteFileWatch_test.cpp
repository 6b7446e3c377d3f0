// The data layer's watch on an SQLite store file: other programs writing and
// checkpointing through SQLite are ordinary changes, while a backup copied
// over the file in place, or renamed over it with the old write-ahead log
// beside it, is neither read nor written by the session, not even by its
// checkpoint at close, and is opened again only once the log beside it was
// rewritten through SQLite (a restore). The other program is the sqlite3
// command, a process of its own.
#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AppError.h>
#include <Commands.h>
#include <SqliteFileWatch.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <utility>

using platform::AdoConnection;
using platform::SqliteFileWatch;

namespace {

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

class SqliteFileWatchTest : public ::testing::Test {
protected:
    QString store() const { return folder.filePath(QStringLiteral("STORE.db")); }
    QString backup() const { return folder.filePath(QStringLiteral("backup.db")); }

    AdoConnection openSession() const
    {
        AdoConnection session = AdoConnection::create();
        session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + store() +
                                    u';');
        session.open();
        return session;
    }

    // Another program on the store: the sqlite3 command with the statements.
    testsupport::CommandResult otherProgram(const QStringList& statements) const
    {
        return testsupport::runCommand(QStringLiteral("sqlite3"),
                                       QStringList{QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                                   QStringLiteral(".timeout 10000"), store()} +
                                           statements);
    }
    QString countSeenByAnotherProgram() const
    {
        return otherProgram({QStringLiteral("SELECT COUNT(*) FROM t;")}).output.trimmed();
    }
    static QString countIn(AdoConnection& session)
    {
        return session.execute(QStringLiteral("SELECT COUNT(*) FROM t")).value(0).toString();
    }

    QTemporaryDir folder;
};

// Enough rows (about 5 MB, over 1,000 pages) that the writer's commit copies
// the log into the file by itself.
const QString kManyRows = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
    "INSERT INTO t (v) SELECT randomblob(600) FROM n;");
const QString kFewRows = QStringLiteral("INSERT INTO t (v) VALUES (randomblob(600)), (randomblob(600));");

TEST_F(SqliteFileWatchTest, OtherProgramsWritingThroughSqliteNeverCountAsAReplacement)
{
    AdoConnection session = openSession();
    session.execute(QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v BLOB)"));
    const struct {
        const char* what;
        QStringList statements;
    } writers[] = {
        {"rows enough for the writer's own checkpoint", {kManyRows}},
        {"a passive checkpoint", {kFewRows, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);")}},
        {"a full checkpoint", {kFewRows, QStringLiteral("PRAGMA wal_checkpoint(FULL);")}},
        {"a restarting checkpoint", {kFewRows, QStringLiteral("PRAGMA wal_checkpoint(RESTART);")}},
        {"a truncating checkpoint", {kFewRows, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")}},
        {"a vacuum", {QStringLiteral("DELETE FROM t WHERE RNo % 2 = 0;"), QStringLiteral("VACUUM;"),
                      QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")}},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        const auto before = stampOf(store());
        const testsupport::CommandResult wrote = otherProgram(writer.statements);
        ASSERT_TRUE(wrote.ok) << wrote.output.toStdString();
        ASSERT_NE(stampOf(store()), before) << "the writer left the file itself as it was";
        EXPECT_EQ(countIn(session), countSeenByAnotherProgram());
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    }
    // The session's own commits copy the log into the file as well.
    const auto before = stampOf(store());
    session.execute(kManyRows);
    session.execute(kManyRows);
    EXPECT_NE(stampOf(store()), before);
    EXPECT_EQ(countIn(session), countSeenByAnotherProgram());
    session.execute(kFewRows);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
}

// A backup of 28 rows put over a store of 31, the last 3 of them still in
// the write-ahead log, as a person would copy it over with cp or mv while
// the programs run.
TEST_F(SqliteFileWatchTest, ABackupPutOverTheFileIsNeitherReadNorWrittenUntilRestoredThroughSqlite)
{
    const struct {
        const char* what;
        bool inPlace;
    } ways[] = {{"copied over in place", true}, {"renamed over, the old log beside it", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        QFile::remove(store());
        QFile::remove(store() + QStringLiteral("-wal"));
        QFile::remove(store() + QStringLiteral("-shm"));
        QFile::remove(backup());
        AdoConnection session = openSession();
        session.execute(QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"));
        for (int row = 1; row <= 28; ++row)
            session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('backed up')"));
        ASSERT_TRUE(otherProgram({QStringLiteral(".backup '%1'").arg(backup())}).ok);
        for (int row = 1; row <= 3; ++row)
            session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('after the backup')"));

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

        const QString said = QStringLiteral("資料庫檔案已被覆蓋或更換, 請以 restore-store.sh 還原備份:") + store();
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
            ADD_FAILURE() << "opened again before a restore";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(), said);
        }

        const testsupport::CommandResult restored = otherProgram(
            {QStringLiteral(".restore '%1'").arg(backup()), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")});
        ASSERT_TRUE(restored.ok) << restored.output.toStdString();
        AdoConnection afterRestore = openSession();
        EXPECT_EQ(countIn(afterRestore), QStringLiteral("28"));
        EXPECT_EQ(afterRestore.execute(QStringLiteral("PRAGMA integrity_check")).value(0).toString(),
                  QStringLiteral("ok"));
    }
}

}  // namespace
