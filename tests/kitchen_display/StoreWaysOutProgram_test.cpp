// The embedded store's ways out with the real ZAN_PF importing print files:
// restore-store.sh while a print file arrives every 50 ms, a backup of the
// store's folder put back after more orders, two writes of the sqlite3
// command while the service runs on a long log, and copies of the store
// after ZAN_PF was killed. Whatever the way, no order number, head row or
// table sequence is ever given twice, no order the store held is lost but
// those a backup put back took away, and every refusal's first way out
// keeps every order.
#include "ImportingStore.h"

#include <Commands.h>
#include <Databases.h>
#include <IniFile.h>
#include <TestSupport.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <csignal>
#include <thread>

namespace testsupport {
namespace {

class StoreWaysOutProgramTest : public ImportingStoreTest {};

// restore-store.sh three times, on a store with months of history, while a
// print file arrives every 50 ms: the orders imported after the backup go
// with each restore (their print files are in LOG), and their numbers are
// never given again, also those of an order committed while the restore
// runs.
TEST_F(StoreWaysOutProgramTest, RestoresWhilePrintFilesArriveGiveNoNumberTwice)
{
    ASSERT_EQ(runStoreProgram(storeFile(), {QStringLiteral(
                                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                                               "INSERT INTO xxAPLOG (LogMsg) SELECT hex(randomblob(1000)) FROM n")}),
              0);
    startImporting();
    for (int n = 0; n < 10; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    const QString backup = file(QStringLiteral("STORE-backup.db"));
    ASSERT_TRUE(runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral(".backup '%1'").arg(backup)}).ok);

    OrderSightings sightings(storeFile());
    sightings.start();
    dropEvery(50);
    for (int restore = 1; restore <= 3; ++restore) {
        QThread::msleep(2000);
        const CommandResult restored = runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"),
                                                  {storeFile(), backup}, 60000);
        EXPECT_TRUE(restored.ok) << restored.output.toStdString();
    }
    QThread::msleep(2000);
    stopDropping();
    ASSERT_TRUE(allImported(120000));
    QThread::msleep(100);
    sightings.stop();

    const auto seen = sightings.seen();
    EXPECT_GE(seen.size(), dropped) << "orders were never seen";
    EXPECT_TRUE(noNumberTwice(seen));
    qint64 highestRow = 0, highestSequence = 0;
    for (const QList<GivenNumbers>& numbers : seen)
        for (const GivenNumbers& given : numbers) {
            highestRow = std::max(highestRow, given.row);
            highestSequence = std::max(highestSequence, given.tableSequence);
        }
    EXPECT_GE(storeSays(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ORDERH';")).toLongLong(), highestRow);
    EXPECT_GE(storeSays(QStringLiteral("SELECT MAX(NoNext) FROM xxNO;")).toLongLong(), highestSequence);
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

// A backup of the store's files made as a nightly copy would (the record
// among them), more orders, then the copy put back while ZAN_PF is stopped:
// the numbers go on above every one given, and the log says why.
TEST_F(StoreWaysOutProgramTest, AFolderBackupPutBackGivesNoNumberTwice)
{
    QProcess* service = &startImporting();
    for (int n = 0; n < 10; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_TRUE(inInstall(QStringLiteral("mkdir nightly && cp -a STORE.db* nightly/")).ok);
    for (int n = 0; n < 5; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));

    ASSERT_TRUE(inInstall(QStringLiteral("rm -f STORE.db* && cp -a nightly/STORE.db* .")).ok);
    ASSERT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("10"));
    service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_GT(storeSays(QStringLiteral("SELECT MIN(RNo) FROM ORDERH WHERE RNo > 10;")).toLongLong(), lastRow);
    EXPECT_GT(storeSays(QStringLiteral("SELECT MIN(TblSeq) FROM ORDERH WHERE RNo > 10;")).toLongLong(), lastSequence);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("13"));
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("流水號已調到本機另存的記錄之上:") + storeFile()))
        << serviceLog().toStdString();
}

// Two writes of the sqlite3 command while ZAN_PF runs, after the store's log
// grew past a thousand frames that a reader held the programs' checkpoints
// from copying: the first write's own checkpoint copies the whole log into
// the file, the second starts the log afresh. ZAN_PF either runs on or
// refuses the store as one it cannot check and takes it up once its own
// session has let it go: the print files that come are imported, every
// order stays, and no message sends anyone to a backup.
TEST_F(StoreWaysOutProgramTest, TwoWritesOfSqlite3WhileTheServiceRunsStopNothingForGood)
{
    startImporting();
    for (int n = 0; n < 5; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    {
        const OutsideReader reader(storeFile());
        ASSERT_EQ(reader.says("BEGIN"), QString());
        ASSERT_FALSE(reader.says("SELECT COUNT(*) FROM ORDERH").isEmpty());
        // The screens' work of a busy hour, by another program of the system.
        EXPECT_EQ(runStoreProgram(storeFile(), {QStringLiteral(
                                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                                   "INSERT INTO xxAPLOG (LogMsg) SELECT hex(randomblob(2000)) FROM n")}),
                  0);
        reader.says("COMMIT");
    }
    ASSERT_GT(QFileInfo(storeFile() + QStringLiteral("-wal")).size(), 1000 * 4096);
    const CommandResult first = runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral("CREATE TABLE x (a);"),
                                                                       QStringLiteral("INSERT INTO x VALUES (1);")});
    ASSERT_TRUE(first.ok) << first.output.toStdString();
    const CommandResult second = runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral("INSERT INTO x VALUES (2);")});
    ASSERT_TRUE(second.ok) << second.output.toStdString();

    for (int n = 0; n < 3; ++n)
        dropNext();
    EXPECT_TRUE(allImported(120000));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("8"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM x;")), QStringLiteral("2"));
    EXPECT_FALSE(serviceLog().contains(QStringLiteral("restore-store.sh"))) << serviceLog().toStdString();
}

// The store's files after ZAN_PF was killed with orders in the log only,
// copied or moved as people do: ZAN_PF takes the store up by itself, or
// refuses it with the way out that keeps every order first; followed word
// for word, every order is there and the import goes on.
struct CrashCopyCase {
    const char* what;
    const char* command;  // in the install folder
    const char* store;    // where the store lies afterwards
    bool refused;
};

void PrintTo(const CrashCopyCase& c, std::ostream* out)
{
    *out << c.what;
}

class CopyAfterACrashTest : public StoreWaysOutProgramTest, public ::testing::WithParamInterface<CrashCopyCase> {};

TEST_P(CopyAfterACrashTest, KeepsEveryOrder)
{
    const CrashCopyCase& c = GetParam();
    QProcess& killed = startImporting();
    for (int n = 0; n < 10; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_GT(QFileInfo(storeFile() + QStringLiteral("-wal")).size(), 0) << "no order was left in the log";

    const CommandResult done = inInstall(QString::fromLatin1(c.command));
    ASSERT_TRUE(done.ok) << done.output.toStdString();
    const QString store = file(QString::fromLatin1(c.store));
    platform::IniFile::write(file(QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("DataSource"), store);
    QProcess* service = &startService();
    if (c.refused) {
        // "以 sqlite3 對它執行 <statement> 照現狀接手", the file named before it.
        static const QRegularExpression takeUp(QStringLiteral("無法核對:(.+); 若是原本的檔案, 請結束所有程式, "
                                                              "以 sqlite3 對它執行 (.+) 照現狀接手"));
        QRegularExpressionMatch wayOut;
        ASSERT_TRUE(waitFor([&] { return (wayOut = takeUp.match(serviceLog())).hasMatch(); }, 30000))
            << serviceLog().toStdString();
        EXPECT_EQ(wayOut.captured(1), store);
        EXPECT_LT(serviceLog().indexOf(wayOut.captured(0)), serviceLog().indexOf(QStringLiteral("restore-store.sh")))
            << "the way out that keeps every order does not come first";
        ASSERT_NO_FATAL_FAILURE(stopService(*service));
        const CommandResult tookUp = runCommand(QStringLiteral("sqlite3"), {wayOut.captured(1), wayOut.captured(2)});
        ASSERT_TRUE(tookUp.ok) << tookUp.output.toStdString();
        service = &startService();
    }
    ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 30000)) << serviceLog().toStdString();
    dropNext();
    ASSERT_TRUE(allImported(60000));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;"), store), QStringLiteral("11"));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT TblSeq) FROM ORDERH;"), store), QStringLiteral("11"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CopyAfterACrashTest,
    ::testing::Values(
        // cp -r, rsync -r: the files get the time of the copy, every page
        // as the record knew it.
        CrashCopyCase{"CopiedAwayAndBackWithoutTimes",
                      "mkdir away && cp STORE.db STORE.db-wal away/ && cp away/STORE.db away/STORE.db-wal .", "STORE.db",
                      false},
        // zip -X, DOS times, a copy to FAT on Windows.
        CrashCopyCase{"TimeRoundedUpToAnEvenSecond",
                      "s=$(stat -c %Y STORE.db) && touch -m -d \"@$((s - s % 2 + 2))\" STORE.db", "STORE.db", false},
        CrashCopyCase{"MovedWithoutTheFilesBesideIt", "mkdir moved && mv STORE.db STORE.db-wal moved/", "moved/STORE.db",
                      true}),
    [](const ::testing::TestParamInfo<CrashCopyCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace testsupport
