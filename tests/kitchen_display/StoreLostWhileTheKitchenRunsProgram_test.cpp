// The embedded store lost while the whole kitchen runs on it, as a store
// meets it: the real order screen with the ZAN_PF it starts, a kitchen
// control screen and a dish-out screen nobody touches, each in a folder of
// its own. A store file deleted by mistake is let go by every program
// within seconds, so that restore-store.sh puts last night's backup in with
// every screen running; sqlite3 run on the path of the deleted store leaves
// an empty file that no program takes for a store; and a checkpoint of
// another client, which every program's session must let go before the
// store is taken up again, never waits on the screen nobody touches. A
// backup copied over the running store stays refused by every program,
// however long, until the restore puts it in.
#include "WholeKitchen.h"

#include <Commands.h>
#include <SqliteFileWatch.h>

#include <QFile>
#include <QFileInfo>

namespace testsupport {
namespace {

class StoreLostWhileTheKitchenRunsTest : public WholeKitchenTest {
protected:
    void SetUp() override
    {
        WholeKitchenTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(startKitchen());
    }
};

// The store file deleted by mistake: every program lets the deleted file go
// within seconds (none keeps it, its log or its index open), says the store
// is missing, and runs on; restore-store.sh then puts the backup in with
// every screen running, and the next print files are orders numbered above
// every one given.
TEST_F(StoreLostWhileTheKitchenRunsTest, ADeletedStoreIsLetGoByEveryProgramAndRestoredWhileTheyRun)
{
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    dropNext();
    ASSERT_TRUE(allImported(60000));
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));

    ASSERT_TRUE(QFile::remove(storeFile()));
    EXPECT_TRUE(waitFor([&] { return everyoneHolds([](int files) { return files == 0; }, true); }, 10000))
        << "a program still holds the deleted store file: " << holdings(true);
    // Each says the file is missing and the way out.
    const QString missing = QStringLiteral("找不到資料庫檔案:") + platform::SqliteFileWatch::realPath(storeFile()) +
                            QStringLiteral("; 若是被移走請放回原處, 否則請以 restore-store.sh 放回備份");
    EXPECT_TRUE(waitFor([&] { return everyLogSays(missing); }, 10000)) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("elaHead\t資料庫連線中斷:") + missing) &&
                                     stationShown(kControlStation).contains(missing); },
                        10000))
        << shownTexts().toStdString() << stationShown(kControlStation).toStdString();

    const CommandResult restored = restore();
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    EXPECT_TRUE(kitchenRuns()) << "a screen ended";
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QStringLiteral("3"));
    ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
    // The dish-out screen opens it again at its next touch.
    EXPECT_TRUE(waitFor([&] { return kitchen().size() == 4 && storeFilesOpen(kitchen()[0], false) > 0 &&
                                     storeFilesOpen(kitchen()[1], false) > 0 && storeFilesOpen(kitchen()[3], false) > 0; },
                        20000))
        << "a program did not take the restored store up: " << holdings();
    EXPECT_TRUE(kitchenRuns());
}

// sqlite3 run on the path of the deleted store (a nightly backup's
// command, a look at the store) leaves an empty file there: no program makes
// tables in it or gives it a key, each says the store file is empty and
// names the restore, and the restore puts the backup in over it.
TEST_F(StoreLostWhileTheKitchenRunsTest, AnEmptyFileWhereTheStoreWasIsNeverMadeIntoAStore)
{
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
    ASSERT_TRUE(QFile::remove(storeFile()));
    ASSERT_TRUE(runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral(".backup '%1'").arg(file(QStringLiteral("tonight.db")))}).ok);
    ASSERT_TRUE(QFileInfo::exists(storeFile()));
    const QString empty = platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::NoDatabase,
                                                             platform::SqliteFileWatch::realPath(storeFile()));
    dropNext();  // waits in POS1 while the store is away
    EXPECT_TRUE(waitFor([&] { return everyLogSays(empty); }, 30000)) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(everyoneHolds([](int files) { return files == 0; }, true)) << holdings(true);
    EXPECT_EQ(QFileInfo(storeFile()).size(), 0) << "tables were made in the empty file";
    EXPECT_FALSE(logs().join(u'\n').contains(QStringLiteral("已照現狀接手"))) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(kitchenRuns());

    const CommandResult restored = restore();
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    EXPECT_TRUE(restored.output.contains(QStringLiteral("held an empty file"))) << restored.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT StoreKey FROM xxSTOREKEY;")), storeKey) << "the store has a new key";
    EXPECT_TRUE(kitchenRuns());
}

// Another client's checkpoint that starts the log afresh (sqlite3 run on the
// store, or a restore killed after its checkpoint and before its record)
// leaves nothing the running sessions can check the file against: each
// lets it go, and the first to open it again takes it up. The dish-out
// screen, which nobody touches, lets it go too: the print files that come
// meanwhile are orders within 30 s.
TEST_F(StoreLostWhileTheKitchenRunsTest, ACheckpointOfAnotherClientNeverWaitsOnTheIdleDishOutScreen)
{
    const struct {
        const char* what;
        QStringList statements;
    } checkpoints[] = {
        {"sqlite3's checkpoint", {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")}},
        {"a restore killed after its checkpoint",
         {QStringLiteral("INSERT INTO xxAPLOG (LogMsg) VALUES ('restored');"),
          QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")}},
    };
    for (const auto& checkpoint : checkpoints) {
        SCOPED_TRACE(checkpoint.what);
        const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
        const CommandResult made = runCommand(QStringLiteral("sqlite3"), QStringList{storeFile()} + checkpoint.statements);
        ASSERT_TRUE(made.ok) << made.output.toStdString();
        ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
        EXPECT_TRUE(kitchenRuns());
    }
}

// A backup copied over the running store with every program running: each
// refuses it and says so (the order screen and the control screen in red,
// ZAN_PF in its log), and goes on refusing it however long it stays, also
// once every program let it go, while the print files wait; the restore
// then puts the backup in and the print files become orders numbered above
// every one given.
TEST_F(StoreLostWhileTheKitchenRunsTest, ABackupCopiedOverTheRunningStoreStaysRefusedUntilTheRestore)
{
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    dropNext();
    ASSERT_TRUE(allImported(60000));
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));

    const CommandResult copied = runCommand(QStringLiteral("cp"), {backup(), storeFile()});
    ASSERT_TRUE(copied.ok) << copied.output.toStdString();
    const QString refused = QStringLiteral("資料庫檔案已被覆蓋或更換:") + platform::SqliteFileWatch::realPath(storeFile()) +
                            QStringLiteral("; 若它本身是完整的資料庫, 先以 backup-store.sh 備份它, 再以 restore-store.sh 放回這份備份(它的訂單全保留); 否則請以 restore-store.sh 還原備份");
    const QStringList waiting = {dropNext(), dropNext()};
    EXPECT_TRUE(waitFor([&] { return everyLogSays(refused); }, 20000)) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return everyoneHolds([](int files) { return files == 0; }); }, 20000))
        << "a program still holds the file put over: " << holdings();
    // Longer than the programs' longest pause between tries, twice over.
    EXPECT_FALSE(waitFor([&] { return !shownTexts().contains(QStringLiteral("elaHead\t資料庫連線中斷:") + refused) ||
                                      !stationShown(kControlStation).contains(refused); },
                         25000))
        << "a screen took the file put over up:\n" << shownTexts().toStdString() << stationShown(kControlStation).toStdString();
    for (const QString& printFile : waiting)
        EXPECT_TRUE(QFileInfo::exists(posFolder(1) + u'/' + printFile)) << printFile.toStdString() << " was imported";
    EXPECT_FALSE(logs().join(u'\n').contains(QStringLiteral("已照現狀接手"))) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(kitchenRuns());

    const CommandResult restored = restore();
    ASSERT_TRUE(restored.ok) << restored.output.toStdString();
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
    EXPECT_TRUE(kitchenRuns());
}

}  // namespace
}  // namespace testsupport
