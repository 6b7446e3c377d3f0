// A store on a disk of its own, with the whole kitchen running on it: the
// store's folder was copied onto a disk that is mounted over it (no setting
// changes), leaving an older copy of the store under the mount, or nothing.
// The disk comes loose (lazily unmounted) while print files arrive: every
// program lets the disk go and says the store's disk is away, the print
// files wait, nothing is imported into what lies under the mount nor made
// there, and the README's restore is refused with its words. The disk
// plugged back, every print file becomes an order once in the disk's store,
// with no number given twice. A clone of the disk whose log lacks orders the
// programs read is no store in the disk's place.
#include "WholeKitchen.h"

#include <GuardedStore.h>
#include <LoopDisk.h>
#include <SqliteFileWatch.h>
#include <StoreDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

namespace testsupport {
namespace {

class StoreOnItsOwnDiskProgramTest : public KitchenOnItsOwnDiskTest, public ::testing::WithParamInterface<bool> {
protected:
    // The store's folder copied onto the disk with the copy under the mount
    // left, or not.
    void SetUp() override { startOnItsOwnDisk(GetParam()); }

    // The disk comes loose (lazily unmounted) while `count` print files
    // arrive, added to `dropped`: every program says the store's disk is
    // away (the words, returned) and lets the disk go.
    QString comesLooseWhilePrintFilesArrive(int count, QStringList& dropped)
    {
        EXPECT_TRUE(disk->comeLoose());
        for (int n = 0; n < count; ++n) {
            dropped << dropNext();
            QThread::msleep(300);
        }
        const QString away = platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::Away,
                                                                 platform::SqliteFileWatch::realPath(storeFile()));
        EXPECT_TRUE(waitFor([&] { return everyLogSays(away); }, 20000)) << logs().join(u'\n').toStdString();
        EXPECT_TRUE(waitFor([&] { return disk->released(); }, 20000))
            << "a program still holds the disk that came loose: " << holdings(true);
        return away;
    }
    // What lies under the mount is as it was left: no order imported into
    // it, no file made there.
    ::testing::AssertionResult nothingUnderTheMountChanged() const
    {
        const QMap<QString, QByteArray> now = LoopDisk::filesIn(storeFolder());
        if (now == underTheMount)
            return ::testing::AssertionSuccess();
        // Each file made, removed or written, with its sizes before and now.
        QSet<QString> names(now.keyBegin(), now.keyEnd());
        names.unite(QSet<QString>(underTheMount.keyBegin(), underTheMount.keyEnd()));
        const auto size = [](const QMap<QString, QByteArray>& files, const QString& name) {
            return files.contains(name) ? QString::number(files.value(name).size()) : QStringLiteral("none");
        };
        QStringList changed;
        for (const QString& name : names) {
            if (!now.contains(name) || !underTheMount.contains(name) || now.value(name) != underTheMount.value(name))
                changed << QStringLiteral("%1 (bytes %2 -> %3)").arg(name, size(underTheMount, name), size(now, name));
        }
        return ::testing::AssertionFailure() << "what lies under the mount was changed: " << changed.join(u' ').toStdString();
    }

};

TEST_P(StoreOnItsOwnDiskProgramTest, ComesLooseWhilePrintFilesArriveAndEveryOneIsAnOrderOnceItIsBack)
{
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    const auto backupBytes = [&] {
        QFile file(backup());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray lastGoodBackup = backupBytes();
    QStringList dropped = {dropNext(), dropNext()};
    // Every program lets the disk go and says the store's disk is away.
    const QString away = comesLooseWhilePrintFilesArrive(3, dropped);
    EXPECT_TRUE(waitFor([&] { return shownTexts().contains(QStringLiteral("elaHead\t資料庫連線中斷:") + away) &&
                                     stationShown(kControlStation).contains(away); },
                        20000))
        << shownTexts().toStdString() << stationShown(kControlStation).toStdString();
    EXPECT_TRUE(QFileInfo::exists(posFolder(1) + u'/' + dropped.last())) << "a print file was imported meanwhile";

    // The README's restore writes nothing where the disk is not.
    const CommandResult refused = restore();
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("restore-store.sh: the store's disk looks away")))
        << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("Mount the store's disk at ") +
                                        QFileInfo(storeFolder()).canonicalFilePath()))
        << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("restore-store.sh --new-disk ") +
                                        platform::SqliteFileWatch::realPath(storeFile())))
        << refused.output.toStdString();
    // The README's nightly backup reads nothing there either: the last good
    // backup stays as it was, not put over by an older copy.
    const CommandResult notBackedUp = backUp();
    EXPECT_FALSE(notBackedUp.ok);
    EXPECT_TRUE(notBackedUp.output.startsWith(QStringLiteral("backup-store.sh: the store's disk looks away")))
        << notBackedUp.output.toStdString();
    EXPECT_EQ(backupBytes(), lastGoodBackup);
    // For longer than the programs' longest pause between tries.
    EXPECT_FALSE(waitFor([&] { return !nothingUnderTheMountChanged() ||
                                      !QFileInfo::exists(posFolder(1) + u'/' + dropped.last()); },
                         12000))
        << "a print file was imported, or what lies under the mount changed";
    EXPECT_TRUE(nothingUnderTheMountChanged());
    EXPECT_FALSE(logs().join(u'\n').contains(QStringLiteral("已照現狀接手"))) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(kitchenRuns());

    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    // Every print file an order once, with numbers of its own.
    expectEachFileAnOrderOnce(dropped, 5);
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
    ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
    EXPECT_TRUE(disk->comeLoose() && waitFor([&] { return disk->released(); }, 20000));
    EXPECT_TRUE(nothingUnderTheMountChanged()) << (logs() << stationLog(kDishOutStation)).join(u'\n').toStdString();
    EXPECT_TRUE(kitchenRuns());
}

// The store's own disk comes loose (lazily unmounted) while print files
// arrive, with orders only in its log; a manager mounts it on another folder
// and counts the orders there with sqlite3, which, the last to close the
// store, copies the log into the file and removes it; the disk is unmounted
// and mounted back at its place. The store on it holds every order the
// programs took: every program takes it up by itself, every print file
// becomes an order once within a minute, no screen is left refusing it, and
// the nightly backup reads it again.
TEST_P(StoreOnItsOwnDiskProgramTest, ReadOnAnotherFolderWhileAwayAndMountedBackEveryPrintFileIsAnOrderOnce)
{
    QStringList dropped = {dropNext(), dropNext()};
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    ASSERT_GT(framesInLog(storeFile()), 0);
    const QString orders = storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;"));
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
    const QString away = comesLooseWhilePrintFilesArrive(2, dropped);
    ASSERT_FALSE(HasFailure());

    const QString elsewhere = file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    QString why;
    ASSERT_TRUE(disk->plugInAt(elsewhere, 10000, why)) << why.toStdString();
    const CommandResult counted =
        runCommand(QStringLiteral("sqlite3"), {elsewhere + QStringLiteral("/STORE.db"), QStringLiteral("select count(*) from ORDERH")});
    EXPECT_EQ(counted.output.trimmed(), orders);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/STORE.db-wal"))) << "sqlite3 left the log";
    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(disk->plugInAt(storeFolder(), 10000, why)) << why.toStdString();

    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    expectEachFileAnOrderOnce(dropped, 5);
    EXPECT_TRUE(waitFor([&] { return !shownTexts().contains(away) && !stationShown(kControlStation).contains(away); },
                        20000))
        << shownTexts().toStdString() << stationShown(kControlStation).toStdString();
    const CommandResult backedUp = backUp();
    EXPECT_TRUE(backedUp.ok) << backedUp.output.toStdString();
    ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
    EXPECT_TRUE(kitchenRuns());
}

// A clone of the store's disk (a backup disk made as the kitchen ran) taken
// while orders were only in the store's log; six more orders imported; the
// disk comes loose and the clone is mounted in its place: its file is the
// very file the programs had, its log lacks the orders they read. Nothing is
// imported into it and nothing there is written; the store's own disk back,
// every print file is an order once.
TEST_P(StoreOnItsOwnDiskProgramTest, ACloneTakenWhileOrdersWereOnlyInTheLogIsAwayInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(makeBackup());
    QStringList dropped = {dropNext(), dropNext()};
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    ASSERT_GT(framesInLog(storeFile()), 0);
    std::unique_ptr<LoopDisk> clone = disk->copyFor(file(QStringLiteral("clone.img")), storeFolder());
    ASSERT_TRUE(clone->skipReason().isEmpty()) << clone->skipReason().toStdString();
    for (int n = 0; n < 6; ++n)
        dropped << dropNext();
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();

    ASSERT_TRUE(disk->comeLoose());
    const QString away = platform::SqliteFileWatch::describe(platform::SqliteFileWatch::Change::Away,
                                                             platform::SqliteFileWatch::realPath(storeFile()));
    dropped << dropNext();
    EXPECT_TRUE(waitFor([&] { return everyLogSays(away); }, 20000)) << logs().join(u'\n').toStdString();
    QString why;
    ASSERT_TRUE(clone->plugBack(10000, why)) << why.toStdString();
    const QMap<QString, QByteArray> onTheClone = LoopDisk::filesIn(storeFolder());
    for (int n = 0; n < 4; ++n) {
        dropped << dropNext();
        QThread::msleep(300);
    }
    // For longer than the programs' longest pause between tries.
    EXPECT_FALSE(waitFor([&] { return LoopDisk::filesIn(storeFolder()) != onTheClone ||
                                      !QFileInfo::exists(posFolder(1) + u'/' + dropped.last()); },
                         12000))
        << "a print file was imported into the clone, or the clone was written";
    EXPECT_EQ(LoopDisk::filesIn(storeFolder()), onTheClone) << "the clone was written";
    EXPECT_FALSE(logs().join(u'\n').contains(QStringLiteral("已照現狀接手"))) << logs().join(u'\n').toStdString();
    EXPECT_TRUE(kitchenRuns());
    // Every program says a disk lies in the store's place that is not the
    // store's, and so does the restore, whose first step mounts the store's
    // own disk there.
    const QString other = platform::SqliteFileWatch::describeAway(platform::StoreDisk::Away::OtherInItsPlace,
                                                                  platform::SqliteFileWatch::realPath(storeFile()));
    EXPECT_TRUE(waitFor([&] { return everyLogSays(other); }, 20000)) << logs().join(u'\n').toStdString();
    const QString step = QStringLiteral("mount the store's own disk at %1 in place of it")
                             .arg(QFileInfo(storeFolder()).canonicalFilePath());
    for (const CommandResult& refused : {restore(), backUp()}) {
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.output.contains(step)) << refused.output.toStdString();
        EXPECT_FALSE(refused.output.contains(QStringLiteral("not mounted there"))) << refused.output.toStdString();
    }
    EXPECT_EQ(LoopDisk::filesIn(storeFolder()), onTheClone) << "the clone was written";

    ASSERT_TRUE(clone->comeLoose());
    ASSERT_TRUE(disk->plugBack(20000, why)) << why.toStdString();
    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    expectEachFileAnOrderOnce(dropped, 5);
    EXPECT_TRUE(kitchenRuns());
}

INSTANTIATE_TEST_SUITE_P(UnderTheMount, StoreOnItsOwnDiskProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnOlderCopy" : "Nothing");
                         });

}  // namespace
}  // namespace testsupport
