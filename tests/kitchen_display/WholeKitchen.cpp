// The whole kitchen on one embedded store (see WholeKitchen.h).
#include "WholeKitchen.h"

#include <Databases.h>
#include <GuardedStore.h>
#include <IniFile.h>
#include <SqliteFileWatch.h>
#include <basADODB.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <csignal>
#include <sys/stat.h>

namespace testsupport {

// Runs three screens and the import service on one store file, and lets a test look at them from
// outside: through their logs, their shown text, the store's rows and the descriptors they hold
// open. startKitchen comes first, because it sets the three screen pointers that kitchen and
// kitchenRuns dereference. kitchen then gives the process ids from which storeFilesOpen,
// everyoneHolds and holdings work. The checks on orders read the store itself, matching an order
// to its print file by Remark.
const QString WholeKitchenTest::kControlStation = QStringLiteral("KC01");
const QString WholeKitchenTest::kDishOutStation = QStringLiteral("ITEMOUT");

// Returns with three orders already imported, which callers count on: a test that drops three more
// passes 3 as ordersBefore and expects 6 in all.
void WholeKitchenTest::startKitchen()
{
    using platform::IniFile::write;
    // The control station gets the store as a connection text under GCNT, the dish-out station as
    // a bare path under DataSource, so both ways of naming the store are in use.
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
    // The service comes up through the order screen's cmdStart and not as a process of the test,
    // so its log tells when it is ready, and kitchen finds it by its lock file.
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
    // The size is asked for as well because everyoneHolds judges just the programs kitchen lists;
    // with the service's lock not held it would be content with the three screens.
    ASSERT_TRUE(waitFor([&] { return kitchen().size() == 4 && everyoneHolds([](int files) { return files > 0; }); },
                        30000))
        << "not every program opened the store: " << holdings() << logs().join(u'\n').toStdString();
    storeKey = storeSays(QStringLiteral("SELECT StoreKey FROM xxSTOREKEY;"));
    ASSERT_FALSE(storeKey.isEmpty());
}

// Copies the folder aside, mounts a new disk over it and copies the contents back onto that disk.
// Without a mount it returns with no failure, so the caller must ask disk->isMounted() before
// going on.
void WholeKitchenTest::folderOntoItsOwnDisk(const QString& name, bool leaveUnderneath, std::unique_ptr<LoopDisk>& disk,
                                            QMap<QString, QByteArray>* underneath, int megabytes)
{
    ASSERT_TRUE(inInstall(QStringLiteral("cp -a \"$0\" \"$0-copy\"").replace(QStringLiteral("$0"), name)).ok);
    if (!leaveUnderneath) {
        ASSERT_TRUE(inInstall(QStringLiteral("rm -rf \"%1\"/*").arg(name)).ok);
    }
    // Read before the mount, which hides these files from every path under the folder. With
    // leaveUnderneath they are the old copy of the folder's files.
    if (underneath)
        *underneath = LoopDisk::filesIn(file(name));
    disk = std::make_unique<LoopDisk>(file(name + QStringLiteral(".img")), file(name), megabytes);
    if (!disk->isMounted())
        return;
    // The "/." copies what is in the folder, hidden files too, and not the folder itself into the
    // mounted one. Without lost+found the folder holds just what it held before.
    ASSERT_TRUE(inInstall(QStringLiteral("cp -a \"%1-copy/.\" \"%1/\" && rm -rf \"%1/lost+found\"").arg(name)).ok);
}

// The process ids are taken once, before the first kill: the service is found by the lock it
// holds, and a dead service could no longer be found to wait for. All are signalled before any is
// waited for.
void WholeKitchenTest::killKitchen()
{
    const QList<qint64> programs = kitchen();
    ASSERT_EQ(programs.size(), 4);
    for (const qint64 program : programs)
        ::kill(pid_t(program), SIGKILL);
    // Gone, or a zombie its parent has not reaped yet: it holds nothing.
    const auto gone = [](qint64 program) {
        QFile state(QStringLiteral("/proc/%1/stat").arg(program));
        // The state letter follows the program's name in brackets: "4711 (ZAN_PF) Z 4700 ..." is a
        // zombie. A file that does not open means the process is gone.
        return !state.open(QIODevice::ReadOnly) || state.readAll().contains(") Z ");
    };
    for (const qint64 program : programs)
        ASSERT_TRUE(waitFor([&] { return gone(program); }, 30000)) << program;
}

// The order is fixed, and tests index it: order screen, control screen, dish-out screen, then the
// service. The service is left out while nobody holds its lock, so a size of 4 says that it runs.
QList<qint64> WholeKitchenTest::kitchen() const
{
    QList<qint64> programs = {orderScreen->processId(), controlScreen->processId(), dishOutScreen->processId()};
    if (const qint64 service = lockHolder(file(QStringLiteral(".ZAN_PF.lock"))); service > 0)
        programs.append(service);
    return programs;
}

// The screens are asked for their state one by one because kitchen lists all three whether or not
// they still run; its size speaks for the service alone.
bool WholeKitchenTest::kitchenRuns() const
{
    for (QProcess* screen : {orderScreen, controlScreen, dishOutScreen})
        if (screen->state() != QProcess::Running)
            return false;
    return kitchen().size() == 4;
}

// Counts descriptors, not distinct files: one file opened twice counts as two. With gone set, it
// counts just those on the store's main file after that was removed. A process that has ended has
// no descriptors to list and gives 0.
int WholeKitchenTest::storeFilesOpen(qint64 program, bool gone) const
{
    const QString store = platform::SqliteFileWatch::realPath(storeFile());
    // A program that held the store's disk while it was unmounted and
    // mounted again at once holds the very files through the mount it
    // opened them on, which no longer shows the store's path.
    QSet<QPair<dev_t, ino_t>> storesFiles;
    for (const char* side : {"", "-wal", "-shm", "-sessions"}) {
        struct stat file {};
        if (::stat(QFile::encodeName(store + QLatin1String(side)).constData(), &file) == 0)
            storesFiles.insert({file.st_dev, file.st_ino});
    }
    int open = 0;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(program));
    for (const QString& descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(descriptor));
        struct stat file {};
        // stat follows the /proc link to the open file itself, so device and inode match even
        // where the link's text no longer begins with the store's path.
        const bool theStoresFile = !gone && ::stat(QFile::encodeName(descriptors.filePath(descriptor)).constData(), &file) == 0 &&
                                   storesFiles.contains({file.st_dev, file.st_ino});
        // The prefix takes in STORE.db-wal and the other side files as well as STORE.db. With
        // gone, the text must be exactly "<store> (deleted)", so a removed log still held open
        // does not count.
        if ((target.startsWith(store) && (!gone || target == store + QStringLiteral(" (deleted)"))) || theStoresFile)
            ++open;
    }
    return open;
}

// For failure messages, in kitchen's order, such as "4711: 3 open, 4712: 0 open".
std::string WholeKitchenTest::holdings(bool gone) const
{
    QStringList said;
    for (const qint64 program : kitchen())
        said << QStringLiteral("%1: %2 open").arg(program).arg(storeFilesOpen(program, gone));
    return said.join(QStringLiteral(", ")).toStdString();
}

// The condition must hold for each program by itself, not for their sum: files == 0 with gone set
// means that no listed program still has the removed store file open.
bool WholeKitchenTest::everyoneHolds(const std::function<bool(int)>& files, bool gone) const
{
    for (const qint64 program : kitchen())
        if (!files(storeFilesOpen(program, gone)))
            return false;
    return true;
}

// Hands back the result unjudged, so that a test can also expect a refusal; makeBackup is for
// tests that need the backup to succeed.
CommandResult WholeKitchenTest::backUp() const
{
    return runCommand(QStringLiteral(BUILD_ROOT "/tools/backup-store.sh"), {storeFile(), backup()}, 120000);
}

void WholeKitchenTest::makeBackup()
{
    const CommandResult made = backUp();
    ASSERT_TRUE(made.ok) << made.output.toStdString();
}

CommandResult WholeKitchenTest::restore(const QStringList& options) const
{
    return runCommand(QStringLiteral(BUILD_ROOT "/tools/restore-store.sh"), options + QStringList{storeFile(), backup()},
                      120000);
}

QString WholeKitchenTest::stationShown(const QString& station) const
{
    return readFile(stationFile(station, QStringLiteral("shown.txt")), false);
}

// The dish-out screen's log is not among these, so everyLogSays does not wait for it. Checks that
// no program said something add it with stationLog.
QStringList WholeKitchenTest::logs() const
{
    return {zanLog(), serviceLog(), readFile(stationFile(kControlStation, QStringLiteral("ZAN.LOG")), true)};
}

bool WholeKitchenTest::everyLogSays(const QString& text) const
{
    const QStringList all = logs();
    return std::all_of(all.cbegin(), all.cend(), [&](const QString& log) { return log.contains(text); });
}

QString WholeKitchenTest::stationLog(const QString& station) const
{
    return readFile(stationFile(station, QStringLiteral("ZAN.LOG")), true);
}

// The words come from describe with the store's resolved path, so they match only messages that
// name the store that way. Unsettled and Rewritten are not in the list; a test that cares about
// them looks for them itself.
void WholeKitchenTest::noneSaysToAct() const
{
    using Change = platform::SqliteFileWatch::Change;
    const QStringList all = logs() << stationLog(kDishOutStation);
    for (const Change change : {Change::Moved, Change::ChangedInPlace, Change::ForeignLog, Change::LogNotItsOwn,
                                Change::UncheckedCopy, Change::ReplacedWhileRunning}) {
        const QString words =
            platform::SqliteFileWatch::describe(change, platform::SqliteFileWatch::realPath(storeFile()));
        for (const QString& log : all)
            EXPECT_FALSE(log.contains(words)) << words.toStdString() << "\n" << log.toStdString();
    }
    for (const QString& log : all)
        EXPECT_FALSE(log.contains(QStringLiteral("資料庫檔案需要人工處理"))) << log.toStdString();
}

void WholeKitchenTest::logCopiedIntoTheFileAndTakenUp()
{
    const QString store = platform::SqliteFileWatch::realPath(storeFile());
    // Read before the checkpoint, or a screen quick to take it up would already be in the count
    // and the wait below would never be met.
    const quint64 before = recordGeneration(store);
    const CommandResult copied = runCommand(QStringLiteral("sqlite3"), {store, QStringLiteral("PRAGMA wal_checkpoint;")});
    ASSERT_TRUE(copied.ok) << copied.output.toStdString();
    const QStringList counts = copied.output.trimmed().split(u'|');  // busy|frames|copied
    ASSERT_EQ(counts.size(), 3) << copied.output.toStdString();
    // A plain wal_checkpoint copies what it can and does not wait for readers, so success alone
    // proves little: "0|12|12" passes, "0|12|9" has three frames still in the log.
    ASSERT_EQ(counts[1], counts[2]) << "the checkpoint left frames to copy";
    // One step of the record for each of the three screens: from generation 7, the wait ends at
    // 10.
    ASSERT_TRUE(waitFor([&] { return recordGeneration(store) >= before + 3; }, 30000))
        << "not every screen took the checkpoint up";
}

void WholeKitchenTest::importTwoOrdersThenStop()
{
    QProcess& service = startImporting();
    dropNext();
    dropNext();
    ASSERT_TRUE(allImported(60000));
    ASSERT_NO_FATAL_FAILURE(stopService(service));
}

// ordersBefore is the number of orders in the store that do not come from the files in dropped.
// The total catches an order no file accounts for, and the distinct counts catch a number given
// twice or left NULL, which COUNT(DISTINCT) passes over.
void WholeKitchenTest::expectEachFileAnOrderOnce(const QStringList& dropped, int ordersBefore)
{
    for (const QString& printFile : dropped)
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1';").arg(printFile)),
                  QStringLiteral("1"))
            << printFile.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")), QString::number(dropped.size() + ordersBefore));
    for (const char* column : {"RNo", "TblSeq", "OrderPID"})
        EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM ORDERH;").arg(QLatin1String(column))),
                  storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")))
            << column << " given twice";
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

// Both limits must be read before the event under test. Each new order is held against them, not
// against the order before it.
void WholeKitchenTest::nextOrdersGoOnAbove(qint64 lastRow, qint64 lastSequence)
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
        // A file with no order gives an empty answer, which splits into one part and stops here
        // instead of being read as number 0.
        ASSERT_EQ(numbers.size(), 2);
        EXPECT_GT(numbers[0].toLongLong(), lastRow);
        EXPECT_GT(numbers[1].toLongLong(), lastSequence);
    }
}

// Two orders are imported and the service stopped before the folder is copied, so nothing writes
// the store meanwhile. startKitchen then adds its three, and a test begins with five orders.
void KitchenOnItsOwnDiskTest::startOnItsOwnDisk(bool leaveUnderneath, int storeMegabytes)
{
    storeName = QStringLiteral("store/STORE.db");
    ASSERT_TRUE(QDir(install.path()).mkpath(QStringLiteral("store")));
    WholeKitchenTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(importTwoOrdersThenStop());
    // Rows of about 2 kB each.
    if (storeMegabytes > 0) {
        // hex doubles 1000 random bytes to 2000 characters, so 500 rows make about 1 MB:
        // storeMegabytes 50 gives 25000 rows, and below a disk of 100 MB. Small stores still get
        // 64 MB.
        ASSERT_EQ(runStoreProgram(storeFile(), {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                                               "FROM n WHERE i < %1) INSERT INTO xxAPLOG (LogMsg) "
                                                               "SELECT hex(randomblob(1000)) FROM n")
                                                    .arg(storeMegabytes * 500)}),
                  0);
    }
    ASSERT_NO_FATAL_FAILURE(folderOntoItsOwnDisk(QStringLiteral("store"), leaveUnderneath, disk, &underTheMount,
                                                 std::max(64, storeMegabytes * 2)));
    // The skip leaves this function only; a caller has to see for itself that the kitchen was not
    // started.
    if (!disk->isMounted())
        GTEST_SKIP() << disk->skipReason().toStdString();
    ASSERT_NO_FATAL_FAILURE(startKitchen());
}

// The disk goes last, since a file system cannot be unmounted in the ordinary way while a program
// has a file open on it.
void KitchenOnItsOwnDiskTest::TearDown()
{
    WholeKitchenTest::TearDown();
    disk.reset();
}

}  // namespace testsupport
