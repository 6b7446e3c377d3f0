// The embedded store lost while the whole kitchen runs on it, as a store
// meets it: the real order screen with the ZAN_PF it starts, a kitchen
// control screen and a dish-out screen nobody touches, each in a folder of
// its own. A store file deleted by mistake is let go by every program
// within seconds, so that restore-store.sh puts last night's backup in with
// every screen running; sqlite3 run on the path of the deleted store leaves
// an empty file that no program takes for a store; and a checkpoint of
// another client, which every program's session must let go before the
// store is taken up again, never waits on the screen nobody touches.
#include "ImportingStore.h"

#include <Commands.h>
#include <IniFile.h>
#include <SqliteFileWatch.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace testsupport {
namespace {

const QString kControlStation = QStringLiteral("KC01");
const QString kDishOutStation = QStringLiteral("ITEMOUT");

class StoreLostWhileTheKitchenRunsTest : public ImportingStoreTest {
protected:
    // The order screen (and its ZAN_PF), the control screen and the
    // dish-out screen, each with the store open, and three orders imported.
    void SetUp() override
    {
        ImportingStoreTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        using platform::IniFile::write;
        const QString connection = basADODB::StoreConnectionText(storeFile(), {}, {}, {});
        ASSERT_TRUE(QDir(install.path()).mkpath(kControlStation) && QDir(install.path()).mkpath(kDishOutStation));
        write(stationFile(kControlStation, QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("GCNT"),
              connection);
        write(stationFile(kControlStation, QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("RefershTime"),
              QStringLiteral("2"));
        write(stationFile(kDishOutStation, QStringLiteral("ZAN.INI")), QStringLiteral("PARAM"), QStringLiteral("DataSource"),
              storeFile());

        orderScreen = &startZan({{QStringLiteral("ZAN_PF_START_DELAY"), QStringLiteral("1")}});
        ASSERT_TRUE(shows(QStringLiteral("cmdStart\t"), 20000));
        ASSERT_NO_FATAL_FAILURE(touch({QStringLiteral("cmdStart")}));
        ASSERT_TRUE(waitFor([&] { return serviceLog().contains(QStringLiteral("服務已啟動")); }, 30000))
            << serviceLog().toStdString();
        controlScreen = &startStation(kControlStation, {QStringLiteral("/KC01")});
        dishOutScreen = &startStation(kDishOutStation, {QStringLiteral("--item-out"), QStringLiteral("雞腿飯")});
        // Each screen started whole: the control screen's refresh ticks, the
        // dish-out screen shows its lists.
        const QRegularExpression ticking(QStringLiteral("elaMsg\t\\d\\d:\\d\\d:\\d\\d"));
        ASSERT_TRUE(waitFor([&] { return ticking.match(stationShown(kControlStation)).hasMatch(); }, 30000))
            << stationShown(kControlStation).toStdString();
        ASSERT_TRUE(waitFor([&] { return stationShown(kDishOutStation).contains(QStringLiteral("cmdExit\t離開")); }, 30000))
            << stationShown(kDishOutStation).toStdString();
        for (int n = 0; n < 3; ++n)
            dropNext();
        ASSERT_TRUE(allImported(60000));
        ASSERT_TRUE(waitFor([&] { return kitchen().size() == 4 && everyoneHolds([](int files) { return files > 0; }); },
                            30000))
            << "not every program opened the store: " << holdings() << logs().join(u'\n').toStdString();
        storeKey = storeSays(QStringLiteral("SELECT StoreKey FROM xxSTOREKEY;"));
        ASSERT_FALSE(storeKey.isEmpty());
    }

    // The four programs: the screens and the ZAN_PF the order screen started.
    QList<qint64> kitchen() const
    {
        QList<qint64> programs = {orderScreen->processId(), controlScreen->processId(), dishOutScreen->processId()};
        if (const qint64 service = lockHolder(file(QStringLiteral(".ZAN_PF.lock"))); service > 0)
            programs.append(service);
        return programs;
    }
    bool kitchenRuns() const
    {
        for (QProcess* screen : {orderScreen, controlScreen, dishOutScreen})
            if (screen->state() != QProcess::Running)
                return false;
        return kitchen().size() == 4;
    }
    // How many of the store's files (itself, its log, its index, its
    // sessions file) the program has open; gone: only those of a store file
    // that was deleted.
    int storeFilesOpen(qint64 program, bool gone) const
    {
        const QString store = platform::SqliteFileWatch::realPath(storeFile());
        int open = 0;
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(program));
        for (const QString& descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
            if (target.startsWith(store) && (!gone || target == store + QStringLiteral(" (deleted)")))
                ++open;
        }
        return open;
    }
    // "4711: 4 open" for each program, for a failure's message.
    std::string holdings(bool gone = false) const
    {
        QStringList said;
        for (const qint64 program : kitchen())
            said << QStringLiteral("%1: %2 open").arg(program).arg(storeFilesOpen(program, gone));
        return said.join(QStringLiteral(", ")).toStdString();
    }
    bool everyoneHolds(const std::function<bool(int)>& files, bool gone = false) const
    {
        for (const qint64 program : kitchen())
            if (!files(storeFilesOpen(program, gone)))
                return false;
        return true;
    }
    QString backup() const { return file(QStringLiteral("STORE-backup.db")); }
    void makeBackup()
    {
        const CommandResult made =
            runCommand(QStringLiteral("sqlite3"), {storeFile(), QStringLiteral(".backup '%1'").arg(backup())});
        ASSERT_TRUE(made.ok) << made.output.toStdString();
    }
    CommandResult restore() const
    {
        return runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), {storeFile(), backup()}, 120000);
    }
    QString stationShown(const QString& station) const
    {
        return readFile(stationFile(station, QStringLiteral("shown.txt")), false);
    }
    // The logs of the programs that keep trying the store by themselves:
    // the order screen's, ZAN_PF's and the control screen's. (The dish-out
    // screen tries it at its next touch.)
    QStringList logs() const
    {
        return {zanLog(), serviceLog(), readFile(stationFile(kControlStation, QStringLiteral("ZAN.LOG")), true)};
    }
    bool everyLogSays(const QString& text) const
    {
        const QStringList all = logs();
        return std::all_of(all.cbegin(), all.cend(), [&](const QString& log) { return log.contains(text); });
    }
    // Every print file dropped from now on becomes an order within 30 s,
    // numbered above every order before it.
    void nextOrdersGoOnAbove(qint64 lastRow, qint64 lastSequence)
    {
        QStringList next;
        for (int n = 0; n < 3; ++n)
            next << dropNext();
        ASSERT_TRUE(allImported(30000)) << logs().join(u'\n').toStdString();
        for (const QString& printFile : next) {
            SCOPED_TRACE(printFile.toStdString());
            const QStringList numbers =
                storeSays(QStringLiteral("SELECT RNo || ' ' || TblSeq FROM ORDERH WHERE Remark = '%1';").arg(printFile))
                    .split(u' ');
            ASSERT_EQ(numbers.size(), 2);
            EXPECT_GT(numbers[0].toLongLong(), lastRow);
            EXPECT_GT(numbers[1].toLongLong(), lastSequence);
        }
    }

    QProcess* orderScreen = nullptr;
    QProcess* controlScreen = nullptr;
    QProcess* dishOutScreen = nullptr;
    QString storeKey;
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
    const QString missing = QStringLiteral("找不到資料庫檔案:") + platform::SqliteFileWatch::realPath(storeFile());
    EXPECT_TRUE(waitFor([&] { return everyLogSays(missing); }, 10000)) << logs().join(u'\n').toStdString();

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

}  // namespace
}  // namespace testsupport
