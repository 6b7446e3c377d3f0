// The store of a restaurant that has run for months (over 200 MB) alone on a
// disk of its own, mounted at the store's folder, with the whole kitchen
// running on it while print files arrive, every core of the PC busy
// (stress-ng) and other disks of the PC mounted and unmounted all the while:
// the disk pulled (lazily unmounted) and the very disk mounted back at its
// folder a second later, again and again. No screen ever says, not even for
// a moment, that the disk at the folder is another disk, a copy, or covered
// by another, nor names a step for those; no program logs it; every print
// file becomes an order once; every program holds the store at the end.
#include "WholeKitchen.h"

#include <BusyMachine.h>
#include <LoopDisk.h>
#include <OtherDisks.h>
#include <SqliteFileWatch.h>
#include <StoreDisk.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace testsupport {
namespace {

class StoreDiskPluggedBackProgramTest : public KitchenOnItsOwnDiskTest {
protected:
    void SetUp() override
    {
        startOnItsOwnDisk(false, 220);
        if (IsSkipped() || HasFatalFailure())
            return;
        load = std::make_unique<BusyMachine>();
        ASSERT_TRUE(load->busy()) << "stress-ng did not start";
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("other-disks"))));
        otherDisks = std::make_unique<OtherDisks>(file(QStringLiteral("other-disks")));
        ASSERT_TRUE(otherDisks->running()) << otherDisks->skipReason().toStdString();
    }
    void TearDown() override
    {
        stopDropping();
        otherDisks.reset();
        load.reset();
        KitchenOnItsOwnDiskTest::TearDown();
    }

    // The words of the store's disk taken for another, a copy or a covered
    // one, of a store file gone, and of every refusal of the store's file:
    // none of them is true of the store's own disk mounted back.
    QStringList falseWords() const
    {
        using platform::SqliteFileWatch;
        using platform::StoreDisk;
        const QString store = SqliteFileWatch::realPath(storeFile());
        // Those of a copy begin as the words of a disk away do: their own
        // part follows.
        QStringList words;
        for (const StoreDisk::Away why : {StoreDisk::Away::OtherInItsPlace, StoreDisk::Away::Covered})
            words << SqliteFileWatch::describeAway(why, store).section(u';', 0, 0);
        for (const StoreDisk::Away why : {StoreDisk::Away::ReadCopy, StoreDisk::Away::CopiedOffWithItsLog})
            words << SqliteFileWatch::describeAway(why, store).section(u';', 1, 1);
        for (const SqliteFileWatch::Change change :
             {SqliteFileWatch::Change::Missing, SqliteFileWatch::Change::Moved, SqliteFileWatch::Change::ChangedInPlace,
              SqliteFileWatch::Change::ForeignLog, SqliteFileWatch::Change::LogNotItsOwn, SqliteFileWatch::Change::UncheckedCopy,
              SqliteFileWatch::Change::ReplacedWhileRunning})
            words << SqliteFileWatch::describe(change, store).section(u';', 0, 0);
        return words;
    }
    // What each screen shows now: the order screen, the control screen and
    // the dish-out screen.
    QStringList screensShow() const
    {
        return {shownTexts(), stationShown(kControlStation), stationShown(kDishOutStation)};
    }
    // Looks at every screen every tenth of a second for `ms`, noting the
    // first false words each shows.
    void watchScreensFor(int ms)
    {
        const QDeadlineTimer until(ms);
        do {
            const QStringList shown = screensShow();
            for (qsizetype screen = 0; screen < shown.size(); ++screen)
                for (const QString& words : falseWords())
                    if (shown[screen].contains(words) && !falselyShown.contains(screen))
                        falselyShown.insert(screen, QStringLiteral("pull %1: ").arg(pulls) + shown[screen]);
            QThread::msleep(100);
        } while (!until.hasExpired());
    }
    // The disk pulled, and the very disk mounted back at its folder a
    // second later, as a person who pulled the wrong plug puts it back.
    void pulledAndPluggedBack()
    {
        ++pulls;
        ASSERT_TRUE(disk->comeLoose());
        watchScreensFor(1000);
        QString why;
        ASSERT_TRUE(disk->plugInAtWhileHeld(storeFolder(), why)) << why.toStdString();
    }
    bool everyoneHoldsTheStore() const
    {
        return everyoneHolds([](int files) { return files > 0; });
    }
    // Every print file an order once, every program back on the store, and
    // no screen or log said anything false of the disk.
    void everyOrderOnceAndNothingFalseSaid()
    {
        stopDropping();
        ASSERT_TRUE(allImported(120000)) << logs().join(u'\n').toStdString();
        QStringList dropped;
        for (int n = 1; n <= this->dropped; ++n)
            dropped << QStringLiteral("POS20240501A%1.PRT").arg(n, 5, 10, QChar(u'0'));
        // Two orders before the kitchen started, and three as it started.
        expectEachFileAnOrderOnce(dropped.mid(5), 5);
        EXPECT_TRUE(waitFor([&] { return everyoneHoldsTheStore(); }, 60000))
            << "not every program took the store up again: " << holdings() << "\n"
            << (logs() << stationLog(kDishOutStation)).join(u'\n').toStdString();
        EXPECT_TRUE(kitchenRuns());
        for (auto shown = falselyShown.cbegin(); shown != falselyShown.cend(); ++shown)
            ADD_FAILURE() << "screen " << shown.key() << " said: " << shown.value().toStdString();
        const QStringList allLogs = logs() << stationLog(kDishOutStation);
        for (const QString& log : allLogs)
            for (const QString& words : falseWords())
                EXPECT_FALSE(log.contains(words)) << words.toStdString() << "\n" << log.toStdString();
    }

    std::unique_ptr<BusyMachine> load;
    std::unique_ptr<OtherDisks> otherDisks;
    int pulls = 0;
    // By screen (0 the order screen, 1 the control screen, 2 the dish-out
    // screen): what it showed as it first said something false.
    QMap<qsizetype, QString> falselyShown;
};

// Six times, ten seconds apart, as a kitchen runs through a busy hour.
TEST_F(StoreDiskPluggedBackProgramTest, PluggedBackASecondLaterSixTimesEveryProgramTakesItUpAndNoneSaysOtherwise)
{
    dropEvery(700);
    for (int pull = 0; pull < 6; ++pull) {
        ASSERT_NO_FATAL_FAILURE(pulledAndPluggedBack());
        watchScreensFor(9000);
    }
    everyOrderOnceAndNothingFalseSaid();
}

// Twenty times in a row, each as soon as every program holds the store again.
TEST_F(StoreDiskPluggedBackProgramTest, PluggedBackASecondLaterTwentyTimesInARowEveryProgramTakesItUp)
{
    dropEvery(700);
    for (int pull = 0; pull < 20; ++pull) {
        ASSERT_NO_FATAL_FAILURE(pulledAndPluggedBack());
        // Held, and still held a few seconds later: right after the very
        // disk is mounted back, a program that has not seen it leave yet
        // still holds its files through the mount it opened them on, and
        // lets go of them as it sees it (each looks every second).
        const QDeadlineTimer heldAgain(60000);
        bool held = false;
        do {
            watchScreensFor(500);
            held = everyoneHoldsTheStore();
            if (held) {
                watchScreensFor(2500);
                held = everyoneHoldsTheStore();
            }
        } while (!held && !heldAgain.hasExpired());
        ASSERT_TRUE(held) << "pull " << pull << ": not every program took the store up again: " << holdings() << "\n"
                          << (logs() << stationLog(kDishOutStation)).join(u'\n').toStdString();
    }
    everyOrderOnceAndNothingFalseSaid();
}

}  // namespace
}  // namespace testsupport
