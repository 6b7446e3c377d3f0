// The store alone on a disk of its own, mounted at the store's folder, with
// the whole kitchen running on it beside other work on the PC (stress-ng):
// the disk pulled again and again, each time at another moment after the
// last order, read on another folder with sqlite3 (which copies the log
// into the file and removes it) and mounted back; the same at once, while
// the programs still hold it; and the disk used on another folder through a
// link while the PC started again, then mounted at its own folder. Every program takes the store up each time by itself, no
// screen is left saying the disk is away or not the store's, every print
// file is an order once with no number given twice, and the nightly backup
// is made.
#include "WholeKitchen.h"

#include <BusyMachine.h>
#include <LoopDisk.h>
#include <SqliteFileWatch.h>
#include <StoreDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace testsupport {
namespace {

class StoreDiskPulledOftenProgramTest : public KitchenOnItsOwnDiskTest {
protected:
    // Nothing left under the mount.
    void SetUp() override { startOnItsOwnDisk(false); }

    QString elsewhere() const { return file(QStringLiteral("elsewhere")); }
    QString realStore() const { return platform::SqliteFileWatch::realPath(storeFile()); }

    // Words of a store refused for its disk, as any program says them.
    QStringList awayWords() const
    {
        using platform::StoreDisk;
        QStringList words;
        for (const StoreDisk::Away why : {StoreDisk::Away::Unmounted, StoreDisk::Away::OtherInItsPlace,
                                          StoreDisk::Away::ReadCopy, StoreDisk::Away::Covered})
            words << platform::SqliteFileWatch::describeAway(why, realStore()).section(u':', 0, 0);
        return words;
    }
    // What every screen shows now: the order screen's, the control screen's
    // and the dish-out screen's.
    QString screensShow() const
    {
        return shownTexts() + u'\n' + stationShown(kControlStation) + u'\n' + stationShown(kDishOutStation);
    }
    bool noScreenSaysAway() const
    {
        const QString shown = screensShow();
        for (const QString& words : awayWords())
            if (shown.contains(words))
                return false;
        return true;
    }
    // Every screen says its store's disk is away.
    bool everyScreenSaysAway() const
    {
        const QString unmounted = awayWords().first();
        return shownTexts().contains(unmounted) && stationShown(kControlStation).contains(unmounted) &&
               stationShown(kDishOutStation).contains(unmounted);
    }

    // The disk comes loose (lazily unmounted, as a disk pulled) and a print
    // file arrives: every program lets it go.
    void pulledWhileAPrintFileArrives(QStringList& dropped)
    {
        ASSERT_TRUE(disk->comeLoose());
        dropped << dropNext();
        ASSERT_TRUE(waitFor([&] { return disk->released(); }, 30000))
            << "a program still holds the disk that came loose: " << holdings(true);
    }
    // A manager mounts it on another folder, counts the orders there with
    // sqlite3 (the last to close the store, it copies the log into the file
    // and removes it), and unmounts it.
    void readElsewhere(const QString& orders)
    {
        QString why;
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        ASSERT_TRUE(disk->plugInAt(elsewhere(), 20000, why)) << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(countedThere(orders));
        EXPECT_FALSE(QFileInfo::exists(elsewhere() + QStringLiteral("/STORE.db-wal"))) << "sqlite3 left the log";
        ASSERT_TRUE(disk->comeLoose());
    }
    void countedThere(const QString& orders)
    {
        const CommandResult counted = runCommand(
            QStringLiteral("sqlite3"), {elsewhere() + QStringLiteral("/STORE.db"), QStringLiteral("select count(*) from ORDERH")});
        EXPECT_EQ(counted.output.trimmed(), orders);
    }
    // Mounted back at the store's folder: every program takes the store up
    // by itself, the print files that waited become orders, and no screen
    // is left saying the disk is away.
    void mountedBackAndTakenUp()
    {
        QString why;
        ASSERT_TRUE(disk->plugInAt(storeFolder(), 20000, why)) << why.toStdString();
        ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
        EXPECT_TRUE(waitFor([&] { return noScreenSaysAway(); }, 30000)) << screensShow().toStdString();
        EXPECT_TRUE(waitFor([&] { return everyoneHolds([](int files) { return files > 0; }); }, 30000))
            << "not every program took the store up again: " << holdings();
    }
    // Every print file an order once, no number twice, and the nightly
    // backup made.
    void everyOrderOnceAndBackedUp(const QStringList& dropped, int ordersBefore)
    {
        expectEachFileAnOrderOnce(dropped, ordersBefore);
        const CommandResult backedUp = backUp();
        EXPECT_TRUE(backedUp.ok) << backedUp.output.toStdString();
        EXPECT_TRUE(kitchenRuns());
    }
};

// Pulled at moments from a tenth of a second to three seconds after the
// last order was made (a screen may not have read the last orders yet), the
// last time just after the kitchen started afresh.
TEST_F(StoreDiskPulledOftenProgramTest, PulledAtAnyMomentAfterTheLastOrderReadElsewhereAndMountedBackEveryTimeTakenUp)
{
    const BusyMachine load;
    ASSERT_TRUE(load.busy()) << "stress-ng did not start";
    QStringList dropped;
    int ordersBefore = 5;
    const struct {
        int afterMs;
        bool freshKitchen;  // the first pull after the kitchen started
    } pulls[] = {{100, false}, {1500, false}, {400, false}, {3000, false}, {800, true}};
    for (const auto& pull : pulls) {
        const int afterMs = pull.afterMs;
        SCOPED_TRACE(afterMs);
        if (pull.freshKitchen) {
            ASSERT_NO_FATAL_FAILURE(killKitchen());
            ASSERT_NO_FATAL_FAILURE(startKitchen());
            ordersBefore += 3;
        }
        dropped << dropNext();
        ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
        const QString orders = QString::number(ordersBefore + dropped.size());
        QThread::msleep(ulong(afterMs));
        ASSERT_NO_FATAL_FAILURE(pulledWhileAPrintFileArrives(dropped));
        EXPECT_TRUE(waitFor([&] { return everyScreenSaysAway(); }, 30000)) << screensShow().toStdString();
        ASSERT_NO_FATAL_FAILURE(readElsewhere(orders));
        ASSERT_NO_FATAL_FAILURE(mountedBackAndTakenUp());
    }
    everyOrderOnceAndBackedUp(dropped, ordersBefore);
}

// A manager unmounts the disk and at once mounts it on another folder to
// count the orders there, then back at the store's folder, while the
// programs may still hold files of it (at once, or a moment after they
// noticed): the system mounts the very disk again, with what they hold open
// on it. The kitchen goes on with it each time.
TEST_F(StoreDiskPulledOftenProgramTest, MountedElsewhereAndBackWhileTheProgramsStillHoldItTheKitchenGoesOn)
{
    QStringList dropped;
    const int ordersBefore = 5;
    for (const int afterMs : {0, 300, 1200}) {
        SCOPED_TRACE(afterMs);
        dropped << dropNext();
        ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
        const QString orders = QString::number(ordersBefore + dropped.size());
        ASSERT_TRUE(disk->comeLoose());
        dropped << dropNext();
        QThread::msleep(ulong(afterMs));
        QString why;
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        ASSERT_TRUE(disk->plugInAtWhileHeld(elsewhere(), why)) << why.toStdString();
        ASSERT_NO_FATAL_FAILURE(countedThere(orders));
        ASSERT_TRUE(disk->comeLoose());
        ASSERT_TRUE(disk->plugInAtWhileHeld(storeFolder(), why)) << why.toStdString();
        ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
        EXPECT_TRUE(waitFor([&] { return noScreenSaysAway(); }, 30000)) << screensShow().toStdString();
    }
    everyOrderOnceAndBackedUp(dropped, ordersBefore);
}

// The disk leaves the running kitchen; the PC starts again with the disk
// mounted on another folder, reached through a link put at the store's
// folder, and the kitchen makes three orders there; the disk leaves that
// folder too, the PC starts again with it at its own folder: every program
// takes the store up, with every order.
TEST_F(StoreDiskPulledOftenProgramTest, UsedThroughALinkOnAnotherFolderThenBackAtItsOwnEveryProgramTakesItUp)
{
    QStringList dropped;
    ASSERT_NO_FATAL_FAILURE(pulledWhileAPrintFileArrives(dropped));
    ASSERT_NO_FATAL_FAILURE(killKitchen());

    QString why;
    ASSERT_TRUE(QDir().mkpath(elsewhere()));
    ASSERT_TRUE(disk->plugInAt(elsewhere(), 20000, why)) << why.toStdString();
    ASSERT_TRUE(inInstall(QStringLiteral("rmdir store && ln -s elsewhere store")).ok);
    ASSERT_NO_FATAL_FAILURE(startKitchen());
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(pulledWhileAPrintFileArrives(dropped));
    ASSERT_NO_FATAL_FAILURE(killKitchen());

    ASSERT_TRUE(inInstall(QStringLiteral("rm store && mkdir store")).ok);
    ASSERT_TRUE(disk->plugInAt(storeFolder(), 20000, why)) << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(startKitchen());
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return noScreenSaysAway(); }, 30000)) << screensShow().toStdString();
    // Two orders before the kitchen, and three as each start of it.
    everyOrderOnceAndBackedUp(dropped, 2 + 3 + 3 + 3);
}

}  // namespace
}  // namespace testsupport
