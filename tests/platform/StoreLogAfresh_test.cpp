// A program killed just after the store's log started afresh: a checkpoint
// had copied the whole log into the file, and the next commit wrote its
// frames from the log's start under new salts. Whether the killed program
// recorded that commit or was killed before its record (another program's
// checkpoint held the record then), the next start takes the file up with
// that log and every row, as it would after any other crash.
#include "StoreFileFixture.h"

#include <AdoConnection.h>
#include <AdoRecordset.h>
#include <AppError.h>
#include <SqliteCheckpointRecord.h>
#include <TestSupport.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

using platform::AdoConnection;
using platform::SqliteCheckpointRecord;
using namespace storefile;

namespace {

// A log of this many frames of 4,096-byte pages is copied whole by the
// checkpoint of the commit that reaches it.
constexpr qint64 kCheckpointedLogBytes = 32 + 1000 * (24 + 4096);

AdoConnection openShared(const QString& file)
{
    AdoConnection session = AdoConnection::create();
    session.setConnectionString(QStringLiteral("Provider=MSDASQL;Driver={SQLite3 ODBC Driver};Database=") + file + u';');
    session.setSharedStore(true);
    session.open();
    return session;
}

void waitForFile(const QString& path)
{
    while (!QFileInfo::exists(path))
        QThread::msleep(10);
}

void touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// A program that writes a row a commit until its checkpoint has copied a
// log of 1,000 frames into the file, says so (file `ready`), and is killed
// once told (file `go`): the log stays copied whole, and the next commit of
// any program starts it afresh.
int fillUntilCheckpointed(const QStringList& arguments)
{
    const QString store = arguments.value(0);
    try {
        AdoConnection session = openShared(store);
        while (QFileInfo(store + QStringLiteral("-wal")).size() < kCheckpointedLogBytes)
            session.execute(QStringLiteral("INSERT INTO t (v) VALUES ('filled')"));
        touch(arguments.value(1));
        waitForFile(arguments.value(2));
        ::raise(SIGKILL);
    } catch (const platform::AppError& error) {
        qWarning("%s", qPrintable(error.description()));
    }
    return 2;
}

// A program that opens the store (file `opened`), writes three rows in one
// commit once told (file `write`), and is killed right after.
int writeWhenTold(const QStringList& arguments)
{
    try {
        AdoConnection session = openShared(arguments.value(0));
        touch(arguments.value(1));
        waitForFile(arguments.value(2));
        session.execute(StoreFileTest::insertRows(3, QStringLiteral("after the log started afresh")));
        ::raise(SIGKILL);
    } catch (const platform::AppError& error) {
        qWarning("%s", qPrintable(error.description()));
    }
    return 2;
}

const bool fillRegistered = testsupport::registerChildRoutine(QStringLiteral("fill-until-checkpointed"), fillUntilCheckpointed);
const bool writeRegistered = testsupport::registerChildRoutine(QStringLiteral("write-when-told"), writeWhenTold);

class StoreLogAfreshTest : public StoreFileTest, public ::testing::WithParamInterface<bool> {
protected:
    QString mark(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
};

TEST_P(StoreLogAfreshTest, AKillJustAfterTheLogStartedAfreshLosesNothing)
{
    const bool recordHeldByAnother = GetParam();
    createStore();
    QProcess filler;
    testsupport::startChild(filler, QStringLiteral("fill-until-checkpointed"),
                            {store(), mark("ready"), mark("go")});
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(mark("ready")); }, 120000))
        << filler.readAllStandardError().toStdString();

    QProcess writer;
    testsupport::startChild(writer, QStringLiteral("write-when-told"), {store(), mark("opened"), mark("write")});
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(mark("opened")); }, 60000))
        << writer.readAllStandardError().toStdString();
    {
        // Another program's checkpoint holds the record while the writer
        // commits: the writer is killed before it could record its commit.
        SqliteCheckpointRecord record(store());
        if (recordHeldByAnother) {
            ASSERT_TRUE(record.lock(true, 10000));
        }
        touch(mark("write"));
        ASSERT_TRUE(writer.waitForFinished(60000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAllStandardError().toStdString();
    }
    touch(mark("go"));
    ASSERT_TRUE(filler.waitForFinished(60000));
    ASSERT_EQ(filler.exitStatus(), QProcess::CrashExit);

    AdoConnection session = openSession();
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t WHERE v = 'after the log started afresh'")),
              QStringLiteral("3"));
    EXPECT_EQ(valueOf(session, QStringLiteral("SELECT COUNT(*) FROM t")),
              valueOf(session, QStringLiteral("SELECT MAX(RNo) FROM t")))
        << "a row was lost";
}

INSTANTIATE_TEST_SUITE_P(Record, StoreLogAfreshTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "KilledBeforeItsRecord" : "Recorded");
                         });

}  // namespace
