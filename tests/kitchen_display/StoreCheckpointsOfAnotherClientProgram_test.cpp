// The sqlite3 shell beside the real kitchen, as a store's manager and IT
// person run it: a clean-up of old order lines (thousands of pages) whose
// own checkpoint is cut short by Ctrl-C or a kill, with the kitchen running
// and with it stopped, and a script that changes a setting and checkpoints
// the store every 0.4 s while the kitchen starts. The store's file and its
// log stay the store's own: no program refuses them for good or marks them
// put over, every print file becomes an order once, and no running number
// is given twice.
#include "WholeKitchen.h"

#include <Commands.h>
#include <CutShortCheckpoint.h>
#include <GuardedStore.h>
#include <OutsideWriter.h>
#include <SqliteFileWatch.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace testsupport {
namespace {

// Old order lines enough for thousands of pages, dated before and after the
// clean-up's day in turn: the clean-up changes every page of them.
const QString kOldOrderLines = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
    "INSERT INTO ORDERI (OPDate, OrderPID, ItemName, Qty) "
    "SELECT CASE i % 2 WHEN 0 THEN '2024-02-01 10:00:00' ELSE '2024-03-01 10:00:00' END, 'OLD' || i, "
    "hex(randomblob(150)), 1 FROM n;");
const QString kCleanUp = QStringLiteral("DELETE FROM ORDERI WHERE OPDate < '2024-03-01';");

// What the programs say of a store they refuse until a person acts.
const QString kForAPerson = QStringLiteral("資料庫檔案需要人工處理");
const QString kPutOver = QStringLiteral("資料庫檔案已被覆蓋或更換:");

struct CutCase {
    const char* what;
    int signal;
    int times;  // Ctrl-C once stops the copy; three times end the shell at once
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.what;
}

class CheckpointCutShortBesideTheKitchenTest : public WholeKitchenTest, public ::testing::WithParamInterface<CutCase> {
protected:
    void addOldOrderLines()
    {
        const CommandResult added = runCommand(QStringLiteral("sqlite3"), {storeFile(), kOldOrderLines}, 120000);
        ASSERT_TRUE(added.ok) << added.output.toStdString();
    }
    // The clean-up, its checkpoint cut short once it wrote a thousand pages.
    void cleanUpCutShort(const CutCase& c)
    {
        const CutShortCheckpoint cut = runSqlite3CutShort(storeFile(), {kCleanUp}, c.signal, 1000, c.times);
        ASSERT_TRUE(cut.finished) << cut.output.toStdString();
        ASSERT_LT(cut.pagesWritten, framesInLog(storeFile())) << "the checkpoint was not cut short";
    }
    void storeHoldsEveryOrderOnce()
    {
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")).toInt(), dropped);
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM ORDERH;")).toInt(), dropped);
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERI WHERE OPDate < '2024-03-01';")),
                  QStringLiteral("0"));
        EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        EXPECT_FALSE(markedPutOver(storeFile())) << "the store was marked put over";
    }
};

// The whole kitchen running, a print file arriving every 300 ms: every
// program runs on with the file the cut left, and the next checkpoint
// finishes the copy.
TEST_P(CheckpointCutShortBesideTheKitchenTest, WhileTheKitchenRunsIsTheStoresOwn)
{
    ASSERT_NO_FATAL_FAILURE(addOldOrderLines());
    ASSERT_NO_FATAL_FAILURE(startKitchen());
    OrderSightings sightings(storeFile());
    sightings.start();
    dropEvery(300);
    ASSERT_NO_FATAL_FAILURE(cleanUpCutShort(GetParam()));
    QThread::msleep(3000);
    stopDropping();
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    sightings.stop();

    for (const QString& log : logs()) {
        EXPECT_FALSE(log.contains(kPutOver)) << log.toStdString();
        EXPECT_FALSE(log.contains(kForAPerson)) << log.toStdString();
    }
    EXPECT_TRUE(kitchenRuns());
    EXPECT_TRUE(everyoneHolds([](int files) { return files > 0; })) << "a program let the store go: " << holdings();
    EXPECT_TRUE(noNumberTwice(sightings.seen()));
    storeHoldsEveryOrderOnce();
}

// Every program stopped: the import's next start takes the store up as the
// cut left it, with every order, and imports on with numbers above them.
TEST_P(CheckpointCutShortBesideTheKitchenTest, WithTheKitchenStoppedIsTakenUpWithEveryOrder)
{
    ASSERT_NO_FATAL_FAILURE(addOldOrderLines());
    QProcess* service = &startImporting();
    for (int n = 0; n < 5; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(stopService(*service));
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));

    ASSERT_NO_FATAL_FAILURE(cleanUpCutShort(GetParam()));
    service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
    EXPECT_FALSE(serviceLog().contains(kForAPerson)) << serviceLog().toStdString();
    EXPECT_TRUE(serviceLog().contains(QStringLiteral("資料庫檔案在沒有程式開啟時有變動, 已照現狀接手"))) << serviceLog().toStdString();
    EXPECT_GT(storeSays(QStringLiteral("SELECT MIN(RNo) FROM ORDERH WHERE RNo > %1;").arg(lastRow)).toLongLong(), lastRow);
    EXPECT_GT(storeSays(QStringLiteral("SELECT MIN(TblSeq) FROM ORDERH WHERE RNo > %1;").arg(lastRow)).toLongLong(),
              lastSequence);
    storeHoldsEveryOrderOnce();
}

INSTANTIATE_TEST_SUITE_P(Cuts, CheckpointCutShortBesideTheKitchenTest,
                         ::testing::Values(CutCase{"Interrupted", SIGINT, 3}, CutCase{"Killed", SIGKILL, 1}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.what); });

class WrittenBesideTheKitchensStartTest : public WholeKitchenTest {};

// A setting changed and the store checkpointed by sqlite3 every 0.4 s from
// before the kitchen starts: every program starts and takes the store up,
// and every print file that arrives meanwhile is an order once.
TEST_F(WrittenBesideTheKitchensStartTest, EveryPrintFileIsAnOrderOnce)
{
    OutsideWriter writer(storeFile(),
                         {QStringLiteral("UPDATE xxPARAM SET Remark = hex(randomblob(4));"),
                          QStringLiteral("PRAGMA wal_checkpoint;")},
                         400);
    ASSERT_NO_FATAL_FAILURE(startKitchen());
    OrderSightings sightings(storeFile());
    sightings.start();
    for (int n = 0; n < 20; ++n) {
        dropNext();
        QThread::msleep(500);
    }
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    writer.stop();
    sightings.stop();
    EXPECT_GT(writer.runs(), 20);

    for (const QString& log : logs()) {
        EXPECT_FALSE(log.contains(kPutOver)) << log.toStdString();
        EXPECT_FALSE(log.contains(kForAPerson)) << log.toStdString();
    }
    EXPECT_TRUE(kitchenRuns());
    EXPECT_TRUE(noNumberTwice(sightings.seen()));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")).toInt(), dropped);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM ORDERH;")).toInt(), dropped);
    EXPECT_FALSE(markedPutOver(storeFile())) << "the store was marked put over";
}

class ShellWritingWhileTheImportStartsTest : public ImportingStoreTest {};

// ZAN_PF killed (its record names its log), then one sqlite3 shell kept open
// on the store, changing a setting and checkpointing it every 0.3 s, so that
// its log starts afresh again and again and never goes while the shell
// runs: ZAN_PF started beside it takes the store up with the log the shell
// works on and imports every print file once, as the shell goes on.
TEST_F(ShellWritingWhileTheImportStartsTest, EveryPrintFileIsAnOrderOnceWhileTheShellWrites)
{
    QProcess* service = &startImporting();
    dropNext();
    ASSERT_TRUE(allImported(60000)) << serviceLog().toStdString();
    service->kill();
    service->waitForFinished(10000);

    const QString stop = file(QStringLiteral("shell-stop"));
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("while [ ! -e \"$1\" ]; do echo \"UPDATE xxPARAM SET Remark = hex(randomblob(4)); "
                                "PRAGMA wal_checkpoint;\"; sleep 0.3; done | sqlite3 \"$2\""),
                 QStringLiteral("sh"), stop, storeFile()});
    ASSERT_TRUE(shell.waitForStarted(10000));
    QThread::msleep(2000);

    service = &startImporting();
    for (int n = 0; n < 3; ++n)
        dropNext();
    const ::testing::AssertionResult imported = allImported(60000);
    EXPECT_EQ(shell.state(), QProcess::Running) << "the shell let the store go before the import took it up";
    QFile(stop).open(QIODevice::WriteOnly);
    shell.waitForFinished(10000);
    ASSERT_TRUE(imported) << serviceLog().toStdString();

    EXPECT_FALSE(serviceLog().contains(kForAPerson)) << serviceLog().toStdString();
    EXPECT_FALSE(serviceLog().contains(kPutOver)) << serviceLog().toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")).toInt(), dropped);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM ORDERH;")).toInt(), dropped);
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_FALSE(markedPutOver(storeFile())) << "the store was marked put over";
}

}  // namespace
}  // namespace testsupport
