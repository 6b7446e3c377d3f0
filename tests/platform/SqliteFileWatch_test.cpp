// The guard on the store file while programs run: other programs of the
// system writing and checkpointing are ordinary changes, while a backup
// copied over the file in place, or renamed over it with the old write-ahead
// log beside it, is neither read nor written by the session, not even by its
// checkpoint at close, whatever ran between the session's last statement and
// the copy; a copy that lands inside a checkpoint, or within the second of
// one on a file system of whole seconds, is found as well, and so is one
// that follows a program killed inside its checkpoint. The record belongs to
// the file: a link to it shares it, and a second name (which would give the
// file two logs) is refused.
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <GuardedStore.h>
#include <InPlaceChanges.h>
#include <SqliteCheckpointRecord.h>
#include <SqliteFileWatch.h>
#include <SqliteStoreSessions.h>
#include <StoreFilePages.h>
#include <StoreNumbersMark.h>
#include <StoreRestore.h>
#include <TestSupport.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::AdoConnection;
using platform::SqliteFileWatch;
using namespace storefile;

namespace {

// Enough rows (about 5 MB, over 1,000 pages) that the writer's commit
// checkpoints the log into the file.
const QString kManyRows = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
    "INSERT INTO t (v) SELECT hex(randomblob(300)) FROM n");
const QString kFewRows = QStringLiteral("INSERT INTO t (v) VALUES (hex(randomblob(300))), (hex(randomblob(300)))");

// A program of the system killed inside its checkpoint: after the log was
// copied into the file, before the file was checked and recorded.
const bool killedInCheckpointRegistered =
    testsupport::registerChildRoutine(QStringLiteral("killed-in-checkpoint"), [](const QStringList& arguments) {
        SqliteFileWatch::setInsideCheckpointForTests([] { ::raise(SIGKILL); });
        AdoConnection session = AdoConnection::create();
        session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") +
                                    arguments.value(0) + u';');
        session.setSharedStore(true);
        session.open();
        session.execute(kManyRows);
        return 3;  // the checkpoint never came
    });

// A program of the system that ends with its session still open, the data
// layer its first use of the database driver: the session is closed as the
// application ends.
const bool leftOpenRegistered =
    testsupport::registerChildRoutine(QStringLiteral("session-left-open"), [](const QStringList& arguments) {
        static AdoConnection session = AdoConnection::create();
        session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") +
                                    arguments.value(0) + u';');
        session.setSharedStore(true);
        session.open();
        session.execute(arguments.value(1));
        return 0;
    });

platform::SqliteCheckpointRecord::Contents recordContents(const QString& store)
{
    platform::SqliteCheckpointRecord record(store);
    platform::StoreFileIdentity identity;
    return record.lock(false, 1000) ? record.read(identity) : platform::SqliteCheckpointRecord::Contents::Unreadable;
}

// The two ways a program looks at the store before a statement: one that
// waits up to 3 s for a file being written to rest, and a screen's timer
// step, which looks again at its next tick instead.
struct Look {
    const char* what;
    bool timerStep;
};
const Look kLooks[] = {{"a statement that waits", false}, {"a screen's timer step", true}};

class SqliteFileWatchTest : public StoreFileTest {};

TEST_F(SqliteFileWatchTest, OtherProgramsOfTheSystemWritingAndCheckpointingAreOrdinaryChanges)
{
    createStore();
    // A store the programs' group may write: so may it its side files.
    const QFile::Permissions groupWrites =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(store(), groupWrites));
    AdoConnection session = openSession();
    EXPECT_EQ(QFile::permissions(store() + QStringLiteral("-checkpoint")), groupWrites);
    EXPECT_EQ(QFile::permissions(store() + QStringLiteral("-sessions")), groupWrites);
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
    EXPECT_NE(stampOf(store()), before);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "a program started afresh refused the store";

    // The last program closing empties the log: nothing of it is left to
    // take up, and a backup with the sqlite3 command leaves the store as it is.
    session.execute(kFewRows);
    session.close();
    EXPECT_EQ(QFileInfo(store() + QStringLiteral("-wal")).size(), 0);
    const testsupport::CommandResult backedUp = commandOnStore({QStringLiteral(".backup '%1'").arg(backup())});
    ASSERT_TRUE(backedUp.ok) << backedUp.output.toStdString();
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "the store was refused after a backup made while no program ran";
}

// A program that ends with its session open: the session is closed while its
// handle is still open, with its last checkpoint, checked and recorded, and
// the next program takes the store up as recorded.
TEST_F(SqliteFileWatchTest, ASessionLeftOpenEndsWithItsCheckpointWhenTheProgramEnds)
{
    createStore();
    for (int program = 1; program <= 3; ++program) {
        SCOPED_TRACE(program);
        ASSERT_EQ(testsupport::runChild(QStringLiteral("session-left-open"), {store(), kFewRows}), 0);
        EXPECT_EQ(QFileInfo(store() + QStringLiteral("-wal")).size(), 0) << "the last session left its log";
        AdoConnection session = openSession();
        EXPECT_FALSE(session.fileWatch()->changedWhileStopped()) << session.fileWatch()->takeUpText().toStdString();
    }
}

// A commit of a store in use for three years (a row of xxNO a day) adds to
// the record, and to the numbers' second mark, the numbers it moved and the
// log it went into, nothing else: what it costs does not grow with the
// store's age. Read back, each number is the highest recorded.
TEST_F(SqliteFileWatchTest, ACommitAddsOnlyWhatItMovedToTheRecord)
{
    createStore();
    ASSERT_TRUE(commandOnStore({QStringLiteral(
                    "CREATE TABLE xxNO (RNo INTEGER PRIMARY KEY AUTOINCREMENT, NoType TEXT NOT NULL DEFAULT '', "
                    "NoCode TEXT NOT NULL DEFAULT '', NoBy TEXT NOT NULL DEFAULT '', NoNext INTEGER); "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1095) "
                    "INSERT INTO xxNO (NoCode, NoBy, NoNext) SELECT 'ZANNO', 'day' || i, 300 FROM n;")})
                    .ok);
    AdoConnection session = openSession();
    session.execute(insertRows(1));
    const QString record = platform::SqliteCheckpointRecord::pathFor(store());
    const QString mark = platform::StoreNumbersMark(QString(), store()).path();
    const QByteArray recordBefore = bytesOf(record), markBefore = bytesOf(mark);
    ASSERT_GT(recordBefore.size(), 1095 * 20);

    session.beginTrans();
    session.execute(insertRows(1));
    session.execute(QStringLiteral("UPDATE xxNO SET NoNext = 301 WHERE NoBy = 'day1095'"));
    session.commitTrans();
    for (const auto& [what, before, after] : {std::tuple{"the record", recordBefore, bytesOf(record)},
                                              std::tuple{"the mark", markBefore, bytesOf(mark)}}) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(after.startsWith(before)) << "written afresh";
        EXPECT_LT(after.size() - before.size(), 200);
    }
    platform::SqliteCheckpointRecord recorded(store());
    ASSERT_TRUE(recorded.lock(false, 1000));
    const QByteArray numbers = recorded.numbers();
    EXPECT_TRUE(numbers.contains("seq,\"t\",\"\",\"\",2\n"))
        << numbers.right(300).toStdString();
    EXPECT_TRUE(numbers.contains("no,\"\",\"ZANNO\",\"day1095\",301\n")) << numbers.right(300).toStdString();
}

// A program of the system killed inside its checkpoint, after the log was
// copied into the file and before it recorded the file it left: the next
// program that looks checks the file against the mark it left, finishes the
// checkpoint and records it at once. A copy put over the file after the
// kill is never taken for the checkpoint's file, by a running program or
// by one started afresh.
TEST_F(SqliteFileWatchTest, AProgramKilledInsideItsCheckpointLeavesAStoreTheNextOneChecksAndFinishes)
{
    createStore();
    ASSERT_EQ(programOnStore({kFewRows}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    const auto killedInCheckpoint = [&] {
        const auto before = stampOf(store());
        ASSERT_EQ(testsupport::runChild(QStringLiteral("killed-in-checkpoint"), {store()}), -1);
        ASSERT_NE(stampOf(store()), before) << "the killed program copied nothing into the file";
        ASSERT_EQ(recordContents(store()), platform::SqliteCheckpointRecord::Contents::Interrupted);
    };
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM t");

    SCOPED_TRACE("a running program looks next");
    AdoConnection session = openSession();
    killedInCheckpoint();
    EXPECT_EQ(valueOf(session, rows), QStringLiteral("8002"));
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(recordContents(store()), platform::SqliteCheckpointRecord::Contents::Recorded)
        << "the checkpoint the killed program left was not finished at once";

    SCOPED_TRACE("a running program, after a copy put over the file");
    killedInCheckpoint();
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp backup.db STORE.db")).ok);
    EXPECT_THROW(session.execute(kFewRows), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
    session.close();

    SCOPED_TRACE("a program started afresh, with and without a copy");
    ASSERT_EQ(std::remove(QFile::encodeName(store()).constData()), 0);
    ASSERT_EQ(std::remove(QFile::encodeName(store() + QStringLiteral("-wal")).constData()), 0);
    ASSERT_EQ(std::remove(QFile::encodeName(store() + QStringLiteral("-checkpoint")).constData()), 0);
    createStore();
    killedInCheckpoint();
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp STORE.db killed.db")).ok);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp backup.db STORE.db")).ok);
    const QByteArray copied = bytesOf(store());
    EXPECT_EQ(programOnStore({kFewRows}), 2) << "a program started afresh took up the copy";
    EXPECT_EQ(bytesOf(store()), copied);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp killed.db STORE.db")).ok);
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "a program started afresh refused the killed program's file";
    EXPECT_EQ(countSeenByAnotherProgram(), QStringLiteral("8002"));
}

// A copy put over the file while a program of the system checkpoints (after
// the log was copied in, before the file was recorded) is not recorded as
// the checkpoint's file: the program stops using it, and no other takes it.
TEST_F(SqliteFileWatchTest, ACopyThatLandsInsideACheckpointIsNotTakenForItsResult)
{
    createStore();
    ASSERT_EQ(programOnStore({kFewRows}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    AdoConnection session = openSession();
    SqliteFileWatch::setInsideCheckpointForTests(
        [&] { ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp backup.db STORE.db")).ok); });
    session.execute(kManyRows);
    SqliteFileWatch::setInsideCheckpointForTests({});
    EXPECT_THROW(session.execute(kFewRows), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
    session.close();
    EXPECT_EQ(programOnStore({kFewRows}), 2) << "a program started afresh took up the copy";
}

// The store file changed in place under a running program, with nothing in
// SQLite's index to explain it and its first and last pages as they were:
// its times alone (touch, python3 putting them back a float's round trip
// off, whole seconds as Perl's utime sets them), or its own bytes written
// over it as they were, or one byte of a page in its middle changed as
// well. Every page tells: the first is the store, taken up at once by a
// program started beside it and by the running one, never marked; the
// second was put over, refused by both and marked. With the log copied into
// the file, and with frames in it.
class ChangedInPlaceTest : public StoreFileTest,
                           public ::testing::WithParamInterface<std::tuple<testsupport::InPlaceChange, bool>> {};

TEST_P(ChangedInPlaceTest, EveryPageTellsTheStoreWithOtherTimesFromAFilePutOver)
{
    const auto& [c, logCopied] = GetParam();
    createStore();
    ASSERT_EQ(programOnStore({kManyRows}), 0);
    AdoConnection session = openSession();
    session.execute(kFewRows);
    if (logCopied) {
        ASSERT_TRUE(commandOnStore({QStringLiteral("PRAGMA wal_checkpoint;")}).ok);
        ASSERT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("8002"));
    }
    const auto before = stampOf(store());
    ASSERT_TRUE(shell(folder.path(), c.command).ok) << c.command.toStdString();
    ASSERT_NE(stampOf(store()), before) << "the file's time did not move";

    if (c.byteChanged) {
        EXPECT_EQ(programOnStore({kFewRows}), 2) << "a program started beside it took the file up";
        EXPECT_THROW(session.execute(kFewRows), platform::AppError);
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
        session.close();
        EXPECT_TRUE(testsupport::markedPutOver(store()));
        return;
    }
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "a program started beside it refused the file";
    EXPECT_NO_THROW(session.execute(kFewRows));
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("8006"));
    EXPECT_FALSE(testsupport::markedPutOver(store()));
    // The running program's look: the time moved again, once it took the
    // first change up.
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("touch STORE.db")).ok);
    EXPECT_NO_THROW(session.execute(kFewRows));
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChangedInPlaceTest, ::testing::Combine(::testing::ValuesIn(testsupport::inPlaceChanges()), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<testsupport::InPlaceChange, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "WithTheLogCopiedIntoTheFile" : "WithFramesInTheLog");
    });

// The store's own bytes written into a new file in its place while a
// program runs: `tar c` of it then `tar x` in place (which removes the file
// and writes a new one), or a copy of it renamed over it; with frames in the
// log, and with the log copied into the file. The file the program has is
// no longer the store's path, so it lets it go, without a checkpoint, and
// says so with no step for a person; no program marks it or names a
// restore, and once the program let its file go the next takes the new
// file up with every row.
TEST_F(SqliteFileWatchTest, TheStoresOwnBytesInANewFileInItsPlaceAreTakenUpNeverRefused)
{
    const struct {
        const char* what;
        QString command;
        bool logCopied;
    } ways[] = {
        {"tar c then tar x, frames in the log", QStringLiteral("tar cf own.tar STORE.db && tar xf own.tar"), false},
        {"tar c then tar x, the log copied into the file", QStringLiteral("tar cf own.tar STORE.db && tar xf own.tar"),
         true},
        {"a copy renamed over it, frames in the log", QStringLiteral("cp -p STORE.db own.db && mv own.db STORE.db"),
         false},
    };
    createStore();
    ASSERT_EQ(programOnStore({kManyRows}), 0);
    int rows = 8000;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        AdoConnection session = openSession();
        session.execute(kFewRows);
        if (way.logCopied) {
            ASSERT_TRUE(commandOnStore({QStringLiteral("PRAGMA wal_checkpoint;")}).ok);
        }
        ASSERT_TRUE(shell(folder.path(), way.command).ok);
        try {
            session.execute(kFewRows);
            ADD_FAILURE() << "the statement ran on the file that is no longer the store's";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(), SqliteFileWatch::describe(SqliteFileWatch::Change::Rewritten, store()));
            EXPECT_FALSE(error.description().contains(QStringLiteral("restore-store.sh")));
        }
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Rewritten);
        EXPECT_NE(programOnStore({kFewRows}), 0) << "a program opened the new file beside one on the old";
        EXPECT_FALSE(testsupport::markedPutOver(store()));
        session.close();
        EXPECT_EQ(programOnStore({kFewRows}), 0) << "the store's own bytes were refused";
        rows += 4;
        EXPECT_EQ(countSeenByAnotherProgram(), QString::number(rows));
        EXPECT_FALSE(testsupport::markedPutOver(store()));
    }
}

// `cat` over the store truncates the file before it writes: a look between
// the two sees an empty file, no proof of one put over. A look that may wait
// judges the file once nothing has written it for a while: the store's own
// bytes written back are the store, taken up; a page of its own is refused
// then. A look that may not wait (a screen's timer step) refuses nothing and
// looks again.
TEST_F(SqliteFileWatchTest, AFileSeenHalfRewrittenIsJudgedOnceItRests)
{
    createStore();
    ASSERT_EQ(programOnStore({kManyRows}), 0);
    AdoConnection session = openSession();
    session.execute(kFewRows);
    ASSERT_TRUE(commandOnStore({QStringLiteral("PRAGMA wal_checkpoint;")}).ok);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM t");
    ASSERT_EQ(valueOf(session, rows), QStringLiteral("8002"));
    // Another process, as `cat` is: the file truncated as it opens it, the
    // bytes of `copy` written 300 ms later. (A file of the store opened and
    // closed by the session's own process would drop SQLite's locks.)
    const auto rewriteFrom = [&](const char* copy) {
        std::thread writer([this, copy] {
            shell(folder.path(), QStringLiteral("exec 3> STORE.db && sleep 0.3 && cat %1 >&3").arg(QLatin1String(copy)));
        });
        EXPECT_TRUE(testsupport::waitFor([&] { return QFileInfo(store()).size() == 0; }, 5000));
        return writer;
    };
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp STORE.db own.db")).ok);

    {
        SCOPED_TRACE("a look that may not wait");
        std::thread writer = rewriteFrom("own.db");
        {
            const SqliteFileWatch::NoWaiting timerStep;
            EXPECT_ANY_THROW(valueOf(session, rows));
            EXPECT_TRUE(SqliteFileWatch::lookAgain(session.fileWatch()->change()))
                << int(session.fileWatch()->change());
        }
        writer.join();
        EXPECT_FALSE(testsupport::markedPutOver(store()));
        EXPECT_EQ(valueOf(session, rows), QStringLiteral("8002"));
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
    }
    {
        SCOPED_TRACE("a look that waits, the store's own bytes");
        std::thread writer = rewriteFrom("own.db");
        EXPECT_NO_THROW(session.execute(kFewRows));
        writer.join();
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
        EXPECT_EQ(valueOf(session, rows), QStringLiteral("8004"));
        EXPECT_FALSE(testsupport::markedPutOver(store()));
    }
    {
        SCOPED_TRACE("a look that waits, a page of its own");
        ASSERT_TRUE(commandOnStore({QStringLiteral("PRAGMA wal_checkpoint;")}).ok);
        ASSERT_EQ(valueOf(session, rows), QStringLiteral("8004"));
        ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp STORE.db changed.db && python3 -c \"p = 'changed.db'; "
                                                        "b = bytearray(open(p, 'rb').read()); b[len(b) // 2] ^= 0xFF; "
                                                        "open(p, 'wb').write(b)\""))
                        .ok);
        std::thread writer = rewriteFrom("changed.db");
        EXPECT_THROW(session.execute(kFewRows), platform::AppError);
        writer.join();
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
        session.close();
        EXPECT_TRUE(testsupport::markedPutOver(store()));
    }
}

// A copy of the store's own bytes into its place that sets the file's length
// first and fills its pages in after, as some copy tools do: whole by its
// header from its first page on, and a page of its own (zeros) until it is
// done. Looked at while it is still written, by a screen's timer step and by
// a statement that waits, it is looked at again, never refused or marked;
// done, it is the store's own bytes in a new file: let go, and taken up by
// the next program with every row.
TEST_F(SqliteFileWatchTest, ANewFileStillWrittenInItsPlaceIsLookedAtAgainNeverRefused)
{
    createStore();
    ASSERT_EQ(programOnStore({kFewRows}), 0);
    AdoConnection session = openSession();
    session.execute(kFewRows);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp STORE.db own.db")).ok);
    const QString pageSize = commandOnStore({QStringLiteral("PRAGMA page_size;")}).output.trimmed();
    const qint64 fullLength = QFileInfo(folder.filePath(QStringLiteral("own.db"))).size();
    const auto [oldLength, oldTime] = stampOf(store());
    ASSERT_EQ(oldLength, fullLength);
    // Another process, as a copy tool is: its first page, the full length,
    // then that page written again and again until `go`, then the rest.
    std::thread writer([&] {
        shell(folder.path(),
              QStringLiteral("rm STORE.db && dd if=own.db of=STORE.db bs=%1 count=1 status=none && truncate -s %2 "
                             "STORE.db && while [ ! -e go ]; do dd if=own.db of=STORE.db bs=%1 count=1 conv=notrunc "
                             "status=none; sleep 0.05; done && dd if=own.db of=STORE.db bs=%1 skip=1 seek=1 "
                             "conv=notrunc status=none")
                  .arg(pageSize)
                  .arg(fullLength));
    });
    const auto finished = qScopeGuard([&] {
        shell(folder.path(), QStringLiteral("touch go"));
        if (writer.joinable())
            writer.join();
    });
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return stampOf(store()).first == fullLength && stampOf(store()).second != oldTime; }, 5000));

    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.what);
        std::optional<SqliteFileWatch::NoWaiting> timerStep;
        if (look.timerStep)
            timerStep.emplace();
        EXPECT_THROW(session.execute(kFewRows), platform::AppError);
        EXPECT_TRUE(SqliteFileWatch::lookAgain(session.fileWatch()->change())) << int(session.fileWatch()->change());
        EXPECT_FALSE(testsupport::markedPutOver(store()));
    }

    ASSERT_TRUE(shell(folder.path(), QStringLiteral("touch go")).ok);
    writer.join();
    EXPECT_THROW(session.execute(kFewRows), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Rewritten);
    session.close();
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "the store's own bytes were refused";
    EXPECT_EQ(countSeenByAnotherProgram(), QStringLiteral("6"));
    EXPECT_FALSE(testsupport::markedPutOver(store()));
}

// A pipe renamed over the store under a running program (`mkfifo pipe && mv
// pipe STORE.db`): no writer ever comes. The next statement, one that waits
// and a screen's timer step once the pipe rests alike, is refused within its
// bound as a file put over the store, never left waiting on the pipe, and so
// is a program started then.
TEST_F(SqliteFileWatchTest, APipeRenamedOverTheStoreIsRefusedWithoutWaitingOnIt)
{
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.what);
        const QString place = folder.filePath(QString::fromLatin1(look.timerStep ? "timer" : "waits"));
        ASSERT_TRUE(QDir().mkpath(place));
        const QString file = storeIn(place);
        ASSERT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"),
                                  kFewRows},
                                 file),
                  0);
        // The session lives on a thread of its own, whose statement is let
        // go by a writer opened on the pipe where it is still waiting at the
        // bound.
        std::atomic<int> change{-1};
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        std::thread program([&] {
            {
                AdoConnection session = openSession(file);
                session.execute(kFewRows);
                const QByteArray pipe = QFile::encodeName(place + QStringLiteral("/pipe"));
                EXPECT_EQ(::mkfifo(pipe.constData(), 0600), 0);
                EXPECT_EQ(::rename(pipe.constData(), QFile::encodeName(file).constData()), 0);
                std::optional<SqliteFileWatch::NoWaiting> timerStep;
                if (look.timerStep) {
                    QElapsedTimer sinceRenamed;
                    sinceRenamed.start();
                    EXPECT_TRUE(testsupport::waitFor([&] { return sinceRenamed.elapsed() > 1200; }, 5000));
                    timerStep.emplace();
                }
                EXPECT_THROW(session.execute(kFewRows), platform::AppError);
                change = int(session.fileWatch()->change());
            }
            done.set_value();
        });
        const bool inTime = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!inTime) {
            const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            program.join();
            ::close(writer);
        } else {
            program.join();
        }
        ASSERT_TRUE(inTime) << "the statement waited on the pipe";
        EXPECT_EQ(change, int(SqliteFileWatch::Change::Moved));
        EXPECT_EQ(programOnStore({kFewRows}, file), 2) << "a program took the pipe up, or waited on it";
    }
}

// The file at the store's path read as it lies, as the guard reads a file
// put in the store's place: through the very regular file its stat judged.
// The file this program's SQLite holds is not opened (closing a descriptor
// of it would drop SQLite's locks for the whole program); a pipe, a link or
// another file than the one judged is not read, and nothing waits.
TEST_F(SqliteFileWatchTest, AFileReadAsItLiesIsTheRegularFileJudgedAndTheSessionKeepsItsLocks)
{
    createStore();
    ASSERT_EQ(programOnStore({kFewRows}), 0);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp STORE.db copy.db && cp STORE.db other.db && "
                                                    "ln -s copy.db link.db && mkfifo pipe"))
                    .ok);
    AdoConnection session = openSession();
    session.execute(kFewRows);
    platform::StoreFileIdentity storeFile, copy;
    ASSERT_TRUE(platform::StoreFileIdentity::of(store(), storeFile));
    ASSERT_TRUE(platform::StoreFileIdentity::of(folder.filePath(QStringLiteral("copy.db")), copy));
    ASSERT_TRUE(platform::SqliteStoreSessions::lockedBySqliteHere(storeFile.device, storeFile.inode));

    using Judged = platform::StoreFilePages::Judged;
    const struct {
        const char* name;
        const platform::StoreFileIdentity& judged;
        Judged expected;
    } files[] = {
        {"STORE.db", storeFile, Judged::NotRead},
        {"copy.db", copy, Judged::Yes},
        {"other.db", copy, Judged::No},
        {"link.db", copy, Judged::No},
        {"pipe", copy, Judged::No},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(platform::StoreFilePages::readAsItLies(folder.filePath(QString::fromLatin1(file.name)), file.judged,
                                                         [&](const platform::StoreFilePages& pages) {
                                                             return pages.pageSize() > 0 && pages.fileSize() == copy.size;
                                                         }),
                  file.expected);
    }
    EXPECT_TRUE(platform::SqliteStoreSessions::lockedBySqliteHere(storeFile.device, storeFile.inode))
        << "reading the file dropped the session's locks";
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("4"));
}

// What the running program keeps of every page of the file follows the
// store as other programs and clients write and checkpoint it, as the log
// starts afresh after them, and as the program's own commits do the same,
// with a look of the program after each, and after every second one: a
// touch after any of them is taken up at once, and a byte changed in a page
// once the program looked after all of them is refused.
TEST_F(SqliteFileWatchTest, EveryPageAsReadFollowsCheckpointsAndLogsStartedAfresh)
{
    createStore();
    ASSERT_EQ(programOnStore({kManyRows}), 0);
    AdoConnection session = openSession();
    const auto sqlite3 = [&](const QStringList& statements) {
        const testsupport::CommandResult ran = commandOnStore(statements);
        ASSERT_TRUE(ran.ok) << ran.output.toStdString();
    };
    const QString rewriteSome = QStringLiteral("UPDATE t SET v = hex(randomblob(300)) WHERE RNo % 7 = 0;");
    const struct {
        const char* what;
        std::function<void()> write;
    } steps[] = {
        {"another program's import, checkpointed in its commit", [&] { ASSERT_EQ(programOnStore({kManyRows}), 0); }},
        {"sqlite3's rows and its checkpoint", [&] { sqlite3({rewriteSome, QStringLiteral("PRAGMA wal_checkpoint;")}); }},
        {"sqlite3's rows in the log started afresh", [&] { sqlite3({rewriteSome}); }},
        {"the program's own import, checkpointed in its commit", [&] { session.execute(kManyRows); }},
        {"sqlite3's checkpoint that empties the log", [&] { sqlite3({QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")}); }},
        {"the program's rows in the log started afresh", [&] { session.execute(kFewRows); }},
        {"a vacuum by sqlite3", [&] { sqlite3({QStringLiteral("DELETE FROM t WHERE RNo % 3 = 0;"), QStringLiteral("VACUUM;")}); }},
    };
    for (const int stepsALook : {1, 2}) {
        for (size_t step = 0; step < std::size(steps); ++step) {
            SCOPED_TRACE(steps[step].what);
            SCOPED_TRACE(stepsALook);
            ASSERT_NO_FATAL_FAILURE(steps[step].write());
            if ((step + 1) % stepsALook != 0)
                continue;
            EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
            ASSERT_TRUE(shell(folder.path(), QStringLiteral("touch STORE.db")).ok);
            EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
            ASSERT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::None);
        }
    }
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), countSeenByAnotherProgram());
    const testsupport::InPlaceChange& byteChanged = testsupport::inPlaceChanges().back();
    ASSERT_TRUE(byteChanged.byteChanged);
    ASSERT_TRUE(shell(folder.path(), byteChanged.command).ok);
    EXPECT_THROW(session.execute(kFewRows), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
}

// A copy of the store file alone, taken while the log held a commit, copied
// back over the running store after another program's checkpoint copied the
// log into the file: its pages are those the session last read, yet the
// checkpoint since wrote the log's last versions of them. SQLite would read
// the commits it copied from a file that lacks them.
TEST_F(SqliteFileWatchTest, AnOlderCopyOfTheFileAloneIsRefusedAfterACheckpointSince)
{
    createStore();
    AdoConnection session = openSession();
    session.execute(kManyRows);  // its commit checkpoints: the file the session last read
    session.execute(kFewRows);   // in the log only
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp STORE.db own.db")).ok);
    ASSERT_EQ(programOnStore({kManyRows}), 0);  // its checkpoint copies the log into the file
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp own.db STORE.db")).ok);

    try {
        const QString seen = valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t"));
        ADD_FAILURE() << "the statement ran and saw " << seen.toStdString() << " rows";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.description(), replacedText(store()));
    }
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
}

// On a file system that stamps whole seconds (ext4 with 128-byte inodes), a
// copy of the same size put over the file within the second of a recorded
// checkpoint has the recorded time; the checkpoint is recorded only once a
// later write gets another second.
TEST_F(SqliteFileWatchTest, OnAFileSystemOfWholeSecondsACopyWithinTheSecondOfACheckpointIsFound)
{
    QTemporaryDir mountPoint;
    const QString image = folder.filePath(QStringLiteral("disk.img"));
    if (!shell(folder.path(), QStringLiteral("truncate -s 64M disk.img && mkfs.ext4 -q -F -I 128 disk.img")).ok ||
        !testsupport::runCommand(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image,
                                                           mountPoint.path()})
             .ok)
        GTEST_SKIP() << "cannot mount a file system of whole seconds here (needs root and a loop device)";
    const QString disk = mountPoint.path();
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    const QString onDisk = storeIn(disk);
    {
        ASSERT_EQ(programOnStore({QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)")},
                                 onDisk),
                  0);
        AdoConnection session = openSession(onDisk);
        session.execute(kManyRows);  // checkpointed and recorded
        // The file as it is, with one byte of a page in its middle changed:
        // the same size, the same first and last pages.
        ASSERT_TRUE(shell(disk, QStringLiteral("cp STORE.db same-size.db && printf 'X' | dd of=same-size.db bs=1 "
                                               "seek=$(( $(stat -c %s STORE.db) / 2 )) conv=notrunc 2>/dev/null && "
                                               "cat same-size.db > STORE.db"))
                        .ok);
        EXPECT_THROW(session.execute(kFewRows), platform::AppError);
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::ChangedInPlace);
    }
}

// The record belongs to the file: a program that names the store through a
// link works on the one record beside the real file, so the others take its
// checkpoints. A second name (a hard link) would give the file a log for
// each name: no program opens the file by it, while the name the record keeps
// still opens it, and a running one goes on.
TEST_F(SqliteFileWatchTest, TheRecordBelongsToTheFileNotToTheSpellingOfItsPath)
{
    createStore();
    AdoConnection session = openSession();
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath(QStringLiteral("STORE-link.db"));
    ASSERT_TRUE(QFile::link(store(), link));
    ASSERT_EQ(programOnStore({kManyRows}, link), 0);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("8000"));
    EXPECT_FALSE(QFileInfo::exists(link + QStringLiteral("-checkpoint")));

    const QString secondName = folder.filePath(QStringLiteral("STORE2.db"));
    const QString snapshot = elsewhere.filePath(QStringLiteral("STORE.db"));
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("ln STORE.db STORE2.db")).ok);
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("8000"))
        << "a running program stopped at the second name";
    // A snapshot of the store's files as backup tools make it: its record
    // is the store's, which keeps the store's name.
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp -al STORE.db STORE.db-checkpoint '%1/'").arg(elsewhere.path())).ok);
    for (const QString& name : {secondName, snapshot}) {
        try {
            AdoConnection again = openSession(name);
            ADD_FAILURE() << "opened by a second name: " << name.toStdString();
        } catch (const platform::AppError& error) {
            EXPECT_TRUE(error.description().contains(QStringLiteral("硬連結"))) << error.description().toStdString();
        }
    }
    EXPECT_EQ(programOnStore({kFewRows}), 0) << "the store's own name stopped at a second name";
    ASSERT_EQ(std::remove(QFile::encodeName(secondName).constData()), 0);
    EXPECT_EQ(programOnStore({kFewRows}), 0);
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

class BackupPutOverTest : public StoreFileTest, public ::testing::WithParamInterface<PutOverCase> {
protected:
    // The store and its rows; the backup taken of them, then what the case
    // runs, then more rows.
    AdoConnection storeBackedUp(const PutOverCase& way)
    {
        AdoConnection session = openSession();
        session.execute(QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"));
        session.execute(QStringLiteral("CREATE TABLE big (v BLOB)"));
        for (int row = 1; row <= 28; ++row)
            session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('backed up')"));
        EXPECT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
        for (int row = 1; row <= 3; ++row)
            session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('after the backup')"));
        if (!way.byCommand.isEmpty()) {
            const testsupport::CommandResult ran = commandOnStore(way.byCommand);
            EXPECT_TRUE(ran.ok) << ran.output.toStdString();
        }
        if (!way.byProgram.isEmpty()) {
            EXPECT_EQ(programOnStore(way.byProgram), 0);
        }
        return session;
    }

    void putBackupOver(const PutOverCase& way)
    {
        if (way.inPlace) {
            const testsupport::CommandResult copied = testsupport::runCommand(QStringLiteral("cp"), {backup(), store()});
            ASSERT_TRUE(copied.ok) << copied.output.toStdString();
        } else {
            const QString copy = store() + QStringLiteral(".copy");
            ASSERT_TRUE(QFile::copy(backup(), copy));
            ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(store()).constData()), 0);
        }
    }
};

TEST_P(BackupPutOverTest, IsNeverWrittenIntoWhateverRanBefore)
{
    const PutOverCase& way = GetParam();
    AdoConnection session = storeBackedUp(way);
    ASSERT_FALSE(HasFailure());

    const QByteArray backedUp = bytesOf(backup());
    ASSERT_NO_FATAL_FAILURE(putBackupOver(way));
    const QByteArray oldLog = bytesOf(store() + QStringLiteral("-wal"));
    ASSERT_FALSE(oldLog.isEmpty());

    for (const char* statement : {"INSERT INTO t (v) VALUES ('into the backup')", "SELECT COUNT(*) FROM t"}) {
        SCOPED_TRACE(statement);
        try {
            session.execute(QString::fromLatin1(statement));
            ADD_FAILURE() << "the statement ran";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(), replacedText(store()));
        }
        ASSERT_EQ(session.errors().size(), 1);
        EXPECT_EQ(session.errors().first().nativeError, SqliteFileWatch::nativeError(session.fileWatch()->change()));
    }
    session.close();
    EXPECT_EQ(bytesOf(store()), backedUp) << "the session wrote into the backup";
    EXPECT_EQ(bytesOf(store() + QStringLiteral("-wal")), oldLog) << "the session wrote into the old log";

    // With no program left, the file put over stays refused with its
    // words: no program opens it, a program started afresh included.
    try {
        AdoConnection again = openSession();
        ADD_FAILURE() << "opened again without a restore";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.description(), replacedText(store()));
    }
    EXPECT_EQ(programOnStore({QStringLiteral("INSERT INTO t (v) VALUES ('by a program started afresh')")}), 2);
    EXPECT_EQ(bytesOf(store()), backedUp) << "a program started afresh wrote into the backup";
    EXPECT_EQ(bytesOf(store() + QStringLiteral("-wal")), oldLog) << "a program started afresh wrote into the old log";
}

// The statements of a transaction between its first and its COMMIT take no
// look of their own (its write lock keeps other writers out): a file put
// over the store meanwhile gets nothing of it, its COMMIT refused.
TEST_P(BackupPutOverTest, InsideATransactionGetsNothingOfIt)
{
    const PutOverCase& way = GetParam();
    AdoConnection session = storeBackedUp(way);
    ASSERT_FALSE(HasFailure());
    session.beginTrans();
    session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('in the transaction')"));
    const QByteArray backedUp = bytesOf(backup());
    ASSERT_NO_FATAL_FAILURE(putBackupOver(way));
    const QByteArray oldLog = bytesOf(store() + QStringLiteral("-wal"));
    try {
        // Whether this one runs depends on what SQLite still holds of the
        // old file's pages; the COMMIT is what counts.
        session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('in the transaction')"));
    } catch (const platform::AppError&) {
    }
    try {
        session.commitTrans();
        ADD_FAILURE() << "the transaction committed";
    } catch (const platform::AppError& error) {
        EXPECT_EQ(error.description(), replacedText(store()));
    }
    session.close();
    EXPECT_EQ(bytesOf(store()), backedUp) << "the transaction went into the backup";
    EXPECT_EQ(bytesOf(store() + QStringLiteral("-wal")), oldLog) << "the transaction went into the old log";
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

// Programs that opened the store while its log held nothing, then another
// client's write that starts a log afresh (sqlite3, which records nothing of
// it), then a backup copied over the store in place. The program that
// looked at the store after that write knows every page SQLite may write
// into the file since comes from that log: the backup's are not, and it
// refuses the file and marks it. The one that did not look cannot tell the
// backup from that log's checkpoint, but takes the other's mark for the
// proof it is: it neither takes the file up nor writes over the mark, so no
// program started afterwards takes it up either.
TEST_F(SqliteFileWatchTest, ABackupCopiedOverAfterAnotherClientStartedTheLogAfreshIsRefusedByEveryProgram)
{
    createStore();
    ASSERT_EQ(programOnStore({insertRows(20, QStringLiteral("backed up"))}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    ASSERT_EQ(programOnStore({insertRows(5, QStringLiteral("after the backup"))}), 0);
    ASSERT_EQ(QFileInfo(store() + QStringLiteral("-wal")).size(), 0);
    AdoConnection looked = openSession();
    AdoConnection idle = openSession();
    ASSERT_TRUE(commandOnStore({insertRows(3, QStringLiteral("by sqlite3"))}).ok);
    EXPECT_EQ(valueOf(looked, QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("28"));

    ASSERT_TRUE(testsupport::runCommand(QStringLiteral("cp"), {backup(), store()}).ok);
    for (AdoConnection* session : {&looked, &idle}) {
        try {
            session->execute(QStringLiteral("SELECT COUNT(*) FROM t"));
            ADD_FAILURE() << (session == &looked ? "the program that looked" : "the idle program")
                          << " took the backup up with the store's log over it";
        } catch (const platform::AppError& error) {
            EXPECT_EQ(error.description(), replacedText(store()));
        }
    }
    EXPECT_TRUE(testsupport::markedPutOver(store()));
    looked.close();
    idle.close();
    EXPECT_EQ(programOnStore({kFewRows}), 2) << "a program started afterwards took the backup up";
}

// A file put over the store while a program has it open, and what comes
// after every program let it go: the programs' own letting go never makes
// it a file that changed while no program had it open. It stays refused,
// with its words, however often a program tries, until restore-store.sh
// puts a store in, unless the program's own file is back or a backup was
// renamed in with no log beside it (a restore by hand).
struct AfterPutOverCase {
    const char* what;
    bool logHoldsRows;   // the running program's three rows in the log only
    QString putOver;     // in the store's folder, while the program runs
    QString afterwards;  // once every program let the store go
    int rowsTakenUp;     // 0: refused until the restore
    // Another program starts (and is refused) before the running one looks.
    bool anotherStartsFirst = false;
    // The running program runs no statement after it: it finds the file put
    // over only with its last checkpoint, as it closes.
    bool foundAsItCloses = false;
};

void PrintTo(const AfterPutOverCase& c, std::ostream* out)
{
    *out << c.what;
}

class AfterPutOverTest : public StoreFileTest, public ::testing::WithParamInterface<AfterPutOverCase> {};

TEST_P(AfterPutOverTest, StaysRefusedUntilTheRestoreUnlessTheStoresOwnFileIsBack)
{
    const AfterPutOverCase& c = GetParam();
    const QString afterwards = QStringLiteral("INSERT INTO t (v) VALUES ('afterwards')");
    createStore();
    ASSERT_EQ(programOnStore({insertRows(28, QStringLiteral("backed up"))}), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}).ok);
    {
        AdoConnection session = openSession();
        if (c.logHoldsRows)
            session.execute(insertRows(3, QStringLiteral("in the log")));
        ASSERT_EQ(QFileInfo(store() + QStringLiteral("-wal")).size() > 0, c.logHoldsRows);
        ASSERT_TRUE(shell(folder.path(), c.putOver).ok) << c.putOver.toStdString();
        if (c.anotherStartsFirst) {
            EXPECT_EQ(programOnStore({afterwards}), 2) << "a program started afresh took up the file put over";
        }
        if (!c.foundAsItCloses) {
            EXPECT_THROW(session.execute(afterwards), platform::AppError);
        }
    }
    if (!c.afterwards.isEmpty()) {
        ASSERT_TRUE(shell(folder.path(), c.afterwards).ok) << c.afterwards.toStdString();
    }

    if (c.rowsTakenUp == 0) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(programOnStore({afterwards}), 2) << "the file put over was taken up";
            try {
                openSession();
                ADD_FAILURE() << "opened";
            } catch (const platform::AppError& error) {
                EXPECT_EQ(error.description(), replacedText(store()));
            }
        }
        platform::StoreRestore::Request restore{store(), backup(), {QStringLiteral("t")}};
        QStringList notes;
        QString failure;
        ASSERT_TRUE(platform::StoreRestore::run(restore, notes, failure)) << failure.toStdString();
    }
    ASSERT_EQ(programOnStore({afterwards}), 0);
    AdoConnection session = openSession();
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t WHERE v <> 'afterwards'")).toInt(),
              c.rowsTakenUp ? c.rowsTakenUp : 28);
    EXPECT_GT(valueOf(session, QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards'")).toInt(),
              c.logHoldsRows ? 31 : 28)
        << "a running number was given again";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AfterPutOverTest,
    ::testing::Values(
        AfterPutOverCase{"CopiedOverWithNothingInTheLog", false, QStringLiteral("cp backup.db STORE.db"), {}, 0},
        AfterPutOverCase{"CopiedOver", true, QStringLiteral("cp backup.db STORE.db"), {}, 0},
        AfterPutOverCase{"CopiedOverAndAProgramStartedBeforeTheRunningOneLooked", false,
                         QStringLiteral("cp backup.db STORE.db"), {}, 0, true},
        AfterPutOverCase{"CopiedOverAndFoundAsTheProgramCloses", false, QStringLiteral("cp backup.db STORE.db"), {}, 0,
                         false, true},
        AfterPutOverCase{"RenamedOverBesideItsLog", true, QStringLiteral("cp backup.db copy.db && mv copy.db STORE.db"),
                         {}, 0},
        AfterPutOverCase{"RenamedOverAndTheStoresOwnFilePutBack", true,
                         QStringLiteral("mv STORE.db kept.db && cp backup.db copy.db && mv copy.db STORE.db"),
                         QStringLiteral("mv kept.db STORE.db"), 31},
        AfterPutOverCase{"RenamedInWithItsLogRemovedByHand", true,
                         QStringLiteral("cp backup.db copy.db && mv copy.db STORE.db && rm STORE.db-wal"), {}, 28}),
    [](const ::testing::TestParamInfo<AfterPutOverCase>& info) { return std::string(info.param.what); });

}  // namespace
