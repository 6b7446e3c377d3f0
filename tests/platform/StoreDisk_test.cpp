// A store on a disk of its own: the store's folder copied onto a disk that
// is mounted over it, with an older copy of the folder under the mount, or
// nothing. The disk mounted so while no program had the store open is the
// store's place from then on. When it comes loose while a program has the
// store open, the program lets its file go as a store that is away (not as
// one put over), and no program takes up what lies under the mount, reads
// it or makes anything there, until the disk is plugged back, maybe under
// another device: then the store is taken up with every row, those only its
// log held among them; a clone of the disk whose log lacks rows the program
// read is not the disk, in its place. A disk mounted over the folder of a
// store a program has open is away as well, until it is unmounted. Moved off its disk on
// purpose while every program was stopped (its folder copied back with its
// times), the store is taken up where it lies.
#include "StoreFileFixture.h"

#include <AdoRecordset.h>
#include <AppError.h>
#include <LoopDisk.h>
#include <SqliteFileWatch.h>
#include <StoreDisk.h>
#include <StoreFileIdentity.h>
#include <StoreRestore.h>
#include <TestSupport.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

using platform::AdoConnection;
using platform::SqliteFileWatch;
using namespace storefile;

namespace {

const QString kCreate = QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
const QString kAfterwards = QStringLiteral("INSERT INTO t (v) VALUES ('afterwards')");
const QString kCount = QStringLiteral("SELECT COUNT(*) FROM t;");

class StoreOnItsOwnDiskTest : public StoreFileTest, public ::testing::WithParamInterface<bool> {
protected:
    QString storeFolder() const { return folder.filePath(QStringLiteral("store")); }
    QString onDisk() const { return storeIn(storeFolder()); }

    // restore-store.sh --new-disk of the store onto itself, as its words
    // name it: every row kept, and the next row numbered after them, the
    // `rows`th.
    void takenUpByTheNewDiskStepWith(int rows)
    {
        platform::StoreRestore::Request restore{onDisk(), onDisk(), {QStringLiteral("t")}};
        restore.newDisk = true;
        QStringList notes;
        QString failure;
        ASSERT_TRUE(platform::StoreRestore::run(restore, notes, failure)) << failure.toStdString();
        ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
        EXPECT_EQ(countSeenByAnotherProgram(onDisk()), QString::number(rows));
        EXPECT_EQ(commandOnStore({QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards';")}, onDisk()).output.trimmed(),
                  QString::number(rows))
            << "a running number was given again";
    }

    // What a session refuses the store with, or "" when it opens.
    QString refusal() const
    {
        try {
            openSession(onDisk());
        } catch (const platform::AppError& error) {
            return error.description();
        }
        return QString();
    }

    // The store made in its folder on the system disk, with five rows; the
    // folder copied onto a disk then mounted over it, the copy under the
    // mount left (olderCopy) or not.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("store")));
        ASSERT_EQ(programOnStore({kCreate, insertRows(5, QStringLiteral("older"))}, onDisk()), 0);
        ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp -a store copy")).ok);
        if (!olderCopy()) {
            ASSERT_TRUE(shell(storeFolder(), QStringLiteral("rm -f STORE.db*")).ok);
        }
        underTheMount = testsupport::LoopDisk::filesIn(storeFolder());
        disk = std::make_unique<testsupport::LoopDisk>(folder.filePath(QStringLiteral("disk.img")), storeFolder());
        if (!disk->isMounted())
            GTEST_SKIP() << disk->skipReason().toStdString();
        ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp -a copy/. store/ && rm -rf store/lost+found")).ok);
    }
    void TearDown() override { disk.reset(); }

    // Two rows written on the disk, then a program with three more in its
    // log when the disk comes loose under it: it lets the store go as away.
    void comesLooseUnderAProgramWithRowsInItsLog()
    {
        ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("on the disk"))}, onDisk()), 0);
        AdoConnection session = openSession(onDisk());
        session.execute(insertRows(3, QStringLiteral("in the log")));
        ASSERT_TRUE(disk->comeLoose());
        EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Away);
    }
    // The disk mounted on another folder, and the store there read or
    // written with sqlite3 (the last statement says `said`), which, as the
    // last to close it, copies its log into the file and removes the log.
    QString elsewhere() const { return folder.filePath(QStringLiteral("elsewhere")); }
    void usedElsewhere(testsupport::LoopDisk& used, const QStringList& statements, const QString& said)
    {
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        QString why;
        ASSERT_TRUE(used.plugInAt(elsewhere(), 10000, why)) << why.toStdString();
        EXPECT_EQ(commandOnStore(statements, storeIn(elsewhere())).output.trimmed(), said);
        EXPECT_FALSE(QFileInfo::exists(storeIn(elsewhere()) + QStringLiteral("-wal"))) << "sqlite3 left the log";
    }
    // Read so, then unmounted again.
    void readElsewhere(testsupport::LoopDisk& read, const QString& rowsSeen)
    {
        ASSERT_NO_FATAL_FAILURE(usedElsewhere(read, {kCount}, rowsSeen));
        ASSERT_TRUE(read.comeLoose());
    }
    // The rows are there once each, numbered 1 to `rows` with none given
    // twice or skipped.
    void expectRowsNumberedOnce(int rows)
    {
        EXPECT_EQ(commandOnStore({QStringLiteral("SELECT COUNT(*), MAX(RNo) FROM t;")}, onDisk()).output.trimmed(),
                  QStringLiteral("%1|%1").arg(rows));
    }

    bool olderCopy() const { return GetParam(); }
    // The older copy, or nothing, under the mount: as it was left.
    void expectNothingUnderTheMountChanged() const
    {
        EXPECT_EQ(testsupport::LoopDisk::filesIn(storeFolder()), underTheMount) << "what lies under the mount was changed";
    }

    std::unique_ptr<testsupport::LoopDisk> disk;
    QMap<QString, QByteArray> underTheMount;
};

TEST_P(StoreOnItsOwnDiskTest, ComesLooseIsAwayAndIsTakenUpWithEveryRowOnceItIsBack)
{
    // Put onto its disk while no program had it open: taken up there.
    ASSERT_NO_FATAL_FAILURE(comesLooseUnderAProgramWithRowsInItsLog());
    EXPECT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000))
        << "the program still holds the disk that came loose";

    // No program takes up, reads or writes what lies under the mount, and
    // each says the store's disk is away and what to do.
    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "what lay under the mount was taken up";
    EXPECT_EQ(refusal(), awayText(onDisk()));
    expectNothingUnderTheMountChanged();

    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    EXPECT_EQ(refusal(), QString());
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    EXPECT_EQ(countSeenByAnotherProgram(onDisk()), QStringLiteral("11"));
    EXPECT_EQ(commandOnStore({QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards';")}, onDisk()).output.trimmed(),
              QStringLiteral("11"))
        << "a running number was given again";
}

// The store's own disk comes loose under a program with rows in the log; a
// manager mounts it on another folder and reads the store there with
// sqlite3, which, the last to close it, copies the log into the file and
// removes it; the disk is mounted back at its place. The store on it holds
// every page as the program read it: taken up with every row, with no step
// of a person's, the numbers going on above every one given.
TEST_P(StoreOnItsOwnDiskTest, ReadOnAnotherFolderBySqlite3AndMountedBackIsTakenUpWithEveryRow)
{
    ASSERT_NO_FATAL_FAILURE(comesLooseUnderAProgramWithRowsInItsLog());
    ASSERT_NO_FATAL_FAILURE(readElsewhere(*disk, QStringLiteral("10")));
    EXPECT_EQ(refusal(), awayText(onDisk()));

    QString why;
    ASSERT_TRUE(disk->plugInAt(storeFolder(), 10000, why)) << why.toStdString();
    EXPECT_EQ(refusal(), QString());
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    expectRowsNumberedOnce(11);
}

// A clone of the store's disk (a backup disk made as the kitchen ran) taken
// while rows were only in the store's log, mounted in the store's place
// once its own disk came loose under a running program that wrote more:
// as it was taken (its file the very file the program had, its log short
// of the rows the program read), or read on another folder by sqlite3 first
// (its log copied into its file and removed). It lacks the rows the program
// read: away, nothing there taken up or written, and its words say that the
// disk in the store's place is not the store's. The store's own disk back,
// every row is there once.
TEST_P(StoreOnItsOwnDiskTest, ACloneTakenWhileRowsWereOnlyInTheLogIsAwayInItsPlace)
{
    ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("on the disk"))}, onDisk()), 0);
    const struct {
        const char* what;
        bool readElsewhere;
    } clones[] = {{"as it was taken", false}, {"read on another folder by sqlite3", true}};
    int rows = 7;
    for (const auto& way : clones) {
        SCOPED_TRACE(way.what);
        AdoConnection session = openSession(onDisk());
        session.execute(insertRows(3, QStringLiteral("in the log")));
        std::unique_ptr<testsupport::LoopDisk> clone =
            disk->copyFor(folder.filePath(QStringLiteral("clone-%1.img").arg(rows)), storeFolder());
        ASSERT_TRUE(clone->skipReason().isEmpty()) << clone->skipReason().toStdString();
        session.execute(insertRows(3, QStringLiteral("after the clone")));

        ASSERT_TRUE(disk->comeLoose());
        EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
        EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Away);
        session.close();
        if (way.readElsewhere) {
            ASSERT_NO_FATAL_FAILURE(readElsewhere(*clone, QString::number(rows + 3)));
        }
        QString why;
        ASSERT_TRUE(clone->plugInAt(storeFolder(), 10000, why)) << why.toStdString();
        const QMap<QString, QByteArray> onTheClone = testsupport::LoopDisk::filesIn(storeFolder());
        EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "the clone was taken up";
        EXPECT_EQ(refusal(), otherDiskInItsPlaceText(onDisk()));
        EXPECT_EQ(testsupport::LoopDisk::filesIn(storeFolder()), onTheClone) << "the clone was written";

        ASSERT_TRUE(clone->comeLoose());
        ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
        ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
        rows += 7;
        expectRowsNumberedOnce(rows);
    }
}

// A disk mounted over the folder of the store a program has open is no
// place to take the store up from, while the program runs or once it let
// the store go; unmounted, the store is there again with every row.
TEST_P(StoreOnItsOwnDiskTest, AnotherDiskMountedOverTheFolderOfTheRunningStoreIsAway)
{
    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000));
    if (!olderCopy()) {
        ASSERT_TRUE(shell(folder.path(), QStringLiteral("cp -a copy/. store/")).ok);
    }
    AdoConnection session = openSession(onDisk());
    session.execute(insertRows(3, QStringLiteral("in the log")));

    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Away);
    session.close();
    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "the disk mounted over the running store was taken up";
    EXPECT_EQ(refusal(), coveredText(onDisk()));

    ASSERT_TRUE(disk->comeLoose());
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    EXPECT_EQ(countSeenByAnotherProgram(onDisk()), QStringLiteral("9"));
}

// With every program stopped, the disk unmounted: what lay under the mount
// (an older copy, or nothing) is no store, the programs' letting go or not;
// the store's own folder copied off the disk into its place with its times
// (a store moved off its disk on purpose) is taken up with every row.
TEST_P(StoreOnItsOwnDiskTest, MovedOffItsDiskWhileStoppedIsTakenUpWhereAnOlderCopyIsNot)
{
    ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("on the disk"))}, onDisk()), 0);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("mkdir off && cp -a store/STORE.db* off/")).ok);
    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000));
    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "what lay under the mount was taken up";
    EXPECT_EQ(refusal(), awayText(onDisk()));
    expectNothingUnderTheMountChanged();

    ASSERT_TRUE(shell(folder.path(), QStringLiteral("rm -f store/STORE.db* && cp -a off/. store/")).ok);
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    EXPECT_EQ(countSeenByAnotherProgram(onDisk()), QStringLiteral("8"));
}

// Moved off its disk while every program was stopped, but copied without
// its times (cp -r): nothing tells it from an older copy under the mount,
// and it is refused as away; the words name the one step that takes it up
// where it lies, which an older copy's never do. The step keeps every row,
// and the numbers go on above every one given.
TEST_P(StoreOnItsOwnDiskTest, CopiedOffItsDiskWithoutItsTimesIsTakenUpByTheStepItsWordsName)
{
    ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("on the disk"))}, onDisk()), 0);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("mkdir off && cp -a store/STORE.db* off/")).ok);
    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000));
    const platform::StoreDisk storeDisk(SqliteFileWatch::realPath(onDisk()));
    EXPECT_EQ(storeDisk.takeUpWhereItLiesWords(storeDisk.judge(), onDisk()), QString()) << "an older copy was named as the store itself";

    ASSERT_TRUE(shell(folder.path(), QStringLiteral("rm -f store/STORE.db* && cp -r off/. store/")).ok);
    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "a copy that may be an older one was taken up";
    EXPECT_EQ(refusal(), awayText(onDisk()));
    const QString words = storeDisk.takeUpWhereItLiesWords(storeDisk.judge(), onDisk());
    const QString step = QStringLiteral("restore-store.sh --new-disk ") + onDisk() + u' ' + onDisk();
    ASSERT_TRUE(words.endsWith(step)) << words.toStdString();

    ASSERT_NO_FATAL_FAILURE(takenUpByTheNewDiskStepWith(8));
}

// Copied off its disk after a power cut (the program killed with rows in
// its log, the folder copied with cp -r, its log and record with it): the
// programs' own words name first the step that keeps every order, those of
// its log too, and the step does.
TEST_P(StoreOnItsOwnDiskTest, CopiedOffItsDiskAfterAKillIsTakenUpWithItsLogByTheStepItsWordsName)
{
    ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("on the disk"))}, onDisk()), 0);
    ASSERT_TRUE(killedProgramOnStore({insertRows(3, QStringLiteral("in the log"))}, onDisk()));
    ASSERT_GT(QFileInfo(onDisk() + QStringLiteral("-wal")).size(), 0);
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("mkdir off && cp -r store/. off/ && rm -rf off/lost+found")).ok);
    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000));
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("rm -f store/STORE.db* && cp -r off/. store/")).ok);

    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "a copy that may be an older one was taken up";
    const QString step = QStringLiteral("restore-store.sh --new-disk ") + onDisk() + u' ' + onDisk();
    const QString said = refusal();
    EXPECT_TRUE(said.startsWith(awayText(onDisk()).section(u';', 0, 0))) << said.toStdString();
    EXPECT_TRUE(said.contains(step)) << said.toStdString();
    const platform::StoreDisk storeDisk(SqliteFileWatch::realPath(onDisk()));
    EXPECT_TRUE(storeDisk.takeUpWhereItLiesWords(storeDisk.judge(), onDisk()).endsWith(step));

    ASSERT_NO_FATAL_FAILURE(takenUpByTheNewDiskStepWith(11));
}

// The store's own disk came loose under a program with rows in the log, was
// mounted on another folder and read there by sqlite3 (its log copied into
// the file), and its folder copied off it with cp -r into the store's place
// (the disk no longer mounted there). The file holds every page as the
// program last read it: away, but the programs' words name first the step
// that takes it up where it lies, which keeps every row, and the scripts'
// name it too.
TEST_P(StoreOnItsOwnDiskTest, CopiedOffItsDiskAfterItWasReadElsewhereIsTakenUpByTheStepItsWordsName)
{
    ASSERT_NO_FATAL_FAILURE(comesLooseUnderAProgramWithRowsInItsLog());
    ASSERT_NO_FATAL_FAILURE(usedElsewhere(*disk, {kCount}, QStringLiteral("10")));
    ASSERT_TRUE(shell(folder.path(), QStringLiteral("rm -f store/STORE.db* && cp -r elsewhere/STORE.db* store/")).ok);
    ASSERT_TRUE(disk->comeLoose());

    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "a copy off the disk was taken up without a step";
    const QString step = QStringLiteral("restore-store.sh --new-disk ") + onDisk() + u' ' + onDisk();
    EXPECT_EQ(refusal(), SqliteFileWatch::describeAway(platform::StoreDisk::Away::ReadCopy, onDisk()));
    EXPECT_TRUE(refusal().contains(step));
    const platform::StoreDisk storeDisk(SqliteFileWatch::realPath(onDisk()));
    EXPECT_TRUE(storeDisk.takeUpWhereItLiesWords(storeDisk.judge(), onDisk()).endsWith(step));
    // The scripts' first line says what lies there as the third does.
    const QString firstLine = storeDisk.awayWords(storeDisk.judge(), onDisk());
    EXPECT_TRUE(firstLine.endsWith(QStringLiteral("(a copy of the store as the programs last read it)")))
        << firstLine.toStdString();

    ASSERT_NO_FATAL_FAILURE(takenUpByTheNewDiskStepWith(11));
}

// The store's own disk came loose under a program with rows in the log, was
// mounted on another folder and written there with sqlite3 (a row added;
// the last to close the store, it copies the log into the file and removes
// it), and mounted back at its place. Its store no longer reads as the
// program last read it, as a clone's that lacks rows does not: away, never
// taken up by itself. Its words name, for a clone or an older copy, the own
// disk mounted in its place, and for the store's own disk written elsewhere
// the step that takes it up where it lies; that step keeps every row, the
// one written elsewhere too, and the numbers go on above every one given.
TEST_P(StoreOnItsOwnDiskTest, WrittenOnAnotherFolderAndMountedBackIsTakenUpByTheStepItsWordsName)
{
    ASSERT_NO_FATAL_FAILURE(comesLooseUnderAProgramWithRowsInItsLog());
    ASSERT_NO_FATAL_FAILURE(
        usedElsewhere(*disk, {QStringLiteral("INSERT INTO t (v) VALUES ('written elsewhere');"), kCount},
                      QStringLiteral("11")));
    ASSERT_TRUE(disk->comeLoose());
    QString why;
    ASSERT_TRUE(disk->plugInAt(storeFolder(), 10000, why)) << why.toStdString();

    EXPECT_EQ(programOnStore({kAfterwards}, onDisk()), 2) << "a disk that differs from what the programs read was taken up";
    EXPECT_EQ(refusal(), otherDiskInItsPlaceText(onDisk()));
    const platform::StoreDisk storeDisk(SqliteFileWatch::realPath(onDisk()));
    const QString step = QStringLiteral("restore-store.sh --new-disk ") + onDisk() + u' ' + onDisk();
    EXPECT_TRUE(storeDisk.awayWords(storeDisk.judge(), onDisk()).contains(QStringLiteral("the store's own disk written to while it was "
                                                                      "mounted elsewhere")));
    EXPECT_TRUE(storeDisk.mountAgainWords(storeDisk.judge()).startsWith(QStringLiteral("If it is another disk or a copy")));
    EXPECT_TRUE(storeDisk.takeUpWhereItLiesWords(storeDisk.judge(), onDisk()).endsWith(step));

    ASSERT_NO_FATAL_FAILURE(takenUpByTheNewDiskStepWith(12));
    expectRowsNumberedOnce(12);
    EXPECT_EQ(commandOnStore({QStringLiteral("SELECT COUNT(*) FROM t WHERE v = 'written elsewhere';")}, onDisk())
                  .output.trimmed(),
              QStringLiteral("1"));
}

// A screen's session read the store before the last rows came (it looks
// only every second) and a writer's session wrote them; the disk comes
// loose and each lets it go, the screen first or last; a manager reads it
// on another folder with sqlite3 and mounts it back. The disk holds every
// row any program read or wrote: every program takes it up, the screen as
// well, each time.
TEST_P(StoreOnItsOwnDiskTest, AScreenThatHadNotReadTheLastRowsTakesTheDiskUpOnceItIsBack)
{
    int rows = 5;
    for (const bool screenFirst : {true, false, true}) {
        SCOPED_TRACE(screenFirst ? "the screen let go first" : "the writer let go first");
        AdoConnection screen = openSession(onDisk());
        EXPECT_EQ(valueOf(screen, QStringLiteral("SELECT COUNT(*) FROM t")), QString::number(rows));
        AdoConnection writer = openSession(onDisk());
        writer.execute(insertRows(3, QStringLiteral("last rows")));
        rows += 3;
        ASSERT_TRUE(disk->comeLoose());
        for (AdoConnection* session : screenFirst ? QList<AdoConnection*>{&screen, &writer}
                                                  : QList<AdoConnection*>{&writer, &screen}) {
            EXPECT_EQ(session->fileWatch()->check(), SqliteFileWatch::Change::Away);
            session->close();
        }
        ASSERT_NO_FATAL_FAILURE(readElsewhere(*disk, QString::number(rows)));
        QString why;
        ASSERT_TRUE(disk->plugInAt(storeFolder(), 10000, why)) << why.toStdString();
        EXPECT_EQ(refusal(), QString());
        ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
        ++rows;
        expectRowsNumberedOnce(rows);
    }
}

// The store's own disk unmounted and at once mounted again while a writer's
// session still holds it (the system mounts the very disk again, with what
// the writer holds open on it): a screen's session had let the store go
// as away; the writer goes on, and a client of SQLite copies the writer's
// rows into the file. The disk holds more than the screen last read, and
// is the store's all the same: taken up while the writer still has it, and
// once the writer ended (its commits on the very disk told so).
TEST_P(StoreOnItsOwnDiskTest, MountedBackAtOnceUnderAWriterThatWentOnIsTakenUp)
{
    int rows = 5;
    for (const bool writerEnded : {false, true}) {
        SCOPED_TRACE(writerEnded ? "once the writer ended" : "while the writer has it");
        AdoConnection writer = openSession(onDisk());
        {
            AdoConnection screen = openSession(onDisk());
            writer.execute(insertRows(3, QStringLiteral("in the log")));
            ASSERT_TRUE(disk->comeLoose());
            EXPECT_EQ(screen.fileWatch()->check(), SqliteFileWatch::Change::Away);
        }
        QString why;
        ASSERT_TRUE(disk->plugInAtWhileHeld(storeFolder(), why)) << why.toStdString();
        writer.execute(insertRows(3, QStringLiteral("after it was back")));
        ASSERT_TRUE(commandOnStore({QStringLiteral("PRAGMA wal_checkpoint;")}, onDisk()).ok);
        if (writerEnded)
            writer.close();
        EXPECT_EQ(refusal(), QString());
        rows += 6;
        expectRowsNumberedOnce(rows);
    }
}

// A program that took the store up as its disk came loose (the take-up of a
// store of some hundred megabytes takes a while) records no other place for
// it: the disk is away, then the store's once it is back, never a disk
// mounted over the store's own.
TEST_P(StoreOnItsOwnDiskTest, ATakeUpEndingAsTheDiskLeavesRecordsNoOtherPlace)
{
    platform::StoreFileIdentity takenUp;
    ASSERT_TRUE(platform::StoreFileIdentity::of(onDisk(), takenUp));
    AdoConnection session = openSession(onDisk());
    session.execute(insertRows(1, QStringLiteral("in the log")));
    ASSERT_TRUE(disk->comeLoose());
    platform::StoreDisk(SqliteFileWatch::realPath(onDisk())).takenUp(takenUp, {}, false);
    EXPECT_EQ(session.fileWatch()->check(), SqliteFileWatch::Change::Away);
    session.close();
    EXPECT_EQ(refusal(), awayText(onDisk()));

    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    EXPECT_EQ(refusal(), QString());
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    expectRowsNumberedOnce(7);
}

// The disk comes loose between a program's look at it and its open of the
// store: what lies under the mount is what SQLite opens, and it is never
// taken up, read as the store or written; the program says the disk is
// away.
TEST_P(StoreOnItsOwnDiskTest, ADiskThatLeavesBetweenTheLookAndTheOpenLeavesWhatLiesUnderTheMount)
{
    const QString real = SqliteFileWatch::realPath(onDisk());
    {
        SqliteFileWatch watch(real);
        bool mayCreate = false;
        ASSERT_TRUE(watch.beforeOpen(mayCreate));
        ASSERT_TRUE(disk->comeLoose());
        QSqlDatabase session = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("between"));
        session.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        session.setDatabaseName(QStringLiteral("file:") + real + QStringLiteral("?mode=rw"));
        // With nothing under the mount there is nothing to open.
        if (session.open()) {
            EXPECT_FALSE(watch.admit(session));
            EXPECT_EQ(watch.change(), SqliteFileWatch::Change::Away);
            EXPECT_EQ(watch.changeText(), awayText(onDisk()));
            session.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("between"));
    expectNothingUnderTheMountChanged();
}

// The disk comes loose while a program's commit is written, after the look
// at the store that came before it: the commit lands in the disk's log and
// nothing of it is recorded under the mount; the program then says the
// store is away. The disk back, the row is there once.
TEST_P(StoreOnItsOwnDiskTest, ComesLooseAsACommitIsWrittenAndNothingOfItLandsUnderTheMount)
{
    AdoConnection session = openSession(onDisk());
    session.beginTrans();
    session.execute(insertRows(1, QStringLiteral("in the commit")));
    sqlite3* handle = nullptr;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase open = QSqlDatabase::database(name, false);
        if (open.isOpen() && open.databaseName().contains(QStringLiteral("STORE.db")))
            handle = *static_cast<sqlite3* const*>(open.driver()->handle().data());
    }
    ASSERT_NE(handle, nullptr);
    // Inside the COMMIT, before SQLite writes it.
    sqlite3_commit_hook(
        handle, [](void* loose) { return static_cast<testsupport::LoopDisk*>(loose)->comeLoose() ? 0 : 1; }, disk.get());
    EXPECT_NO_THROW(session.commitTrans());
    sqlite3_commit_hook(handle, nullptr, nullptr);
    EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Away);
    session.close();
    expectNothingUnderTheMountChanged();

    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    expectRowsNumberedOnce(7);
}

// The store's disk comes loose under a program; the PC starts again with the
// disk mounted on another folder, reached through a link put at the store's
// folder, and the programs go on with the store there: rows added, then
// every program ends there, or the disk leaves that folder too under a
// program with rows in its log. Mounted at its own folder again, the store
// is the one the programs used: taken up with every row, each time. A copy
// of the disk as it left its own folder, mounted there in its place, lacks
// the rows written at the other folder: away, nothing written.
TEST_P(StoreOnItsOwnDiskTest, UsedThroughALinkOnAnotherFolderThenMountedBackAtItsOwnIsTakenUpWithEveryRow)
{
    ASSERT_NO_FATAL_FAILURE(comesLooseUnderAProgramWithRowsInItsLog());
    ASSERT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000));
    std::unique_ptr<testsupport::LoopDisk> asItLeft = disk->copyFor(folder.filePath(QStringLiteral("as-it-left.img")), storeFolder());
    ASSERT_TRUE(asItLeft->skipReason().isEmpty()) << asItLeft->skipReason().toStdString();
    int rows = 10;
    const struct {
        const char* what;
        bool leavesThereUnderAProgram;
    } ways[] = {{"every program ended there", false}, {"its disk left there under a program", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        QString why;
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        ASSERT_TRUE(disk->plugInAt(elsewhere(), 10000, why)) << why.toStdString();
        ASSERT_TRUE(shell(folder.path(), QStringLiteral("mv store store-underneath && ln -s elsewhere store")).ok);
        ASSERT_EQ(programOnStore({insertRows(3, QStringLiteral("elsewhere"))}, onDisk()), 0);
        rows += 3;
        if (way.leavesThereUnderAProgram) {
            AdoConnection session = openSession(onDisk());
            session.execute(insertRows(2, QStringLiteral("in the log elsewhere")));
            rows += 2;
            ASSERT_TRUE(disk->comeLoose());
            EXPECT_EQ(session.fileWatch()->check(), SqliteFileWatch::Change::Away);
            session.close();
        } else {
            ASSERT_TRUE(disk->comeLoose());
        }
        ASSERT_TRUE(shell(folder.path(), QStringLiteral("rm store && mv store-underneath store")).ok);
        if (asItLeft) {
            ASSERT_TRUE(asItLeft->plugBack(10000, why)) << why.toStdString();
            const QMap<QString, QByteArray> onTheCopy = testsupport::LoopDisk::filesIn(storeFolder());
            EXPECT_EQ(refusal(), otherDiskInItsPlaceText(onDisk()));
            EXPECT_EQ(testsupport::LoopDisk::filesIn(storeFolder()), onTheCopy) << "the copy was written";
            ASSERT_TRUE(asItLeft->comeLoose());
            asItLeft.reset();
        }
        ASSERT_TRUE(disk->plugInAt(storeFolder(), 10000, why)) << why.toStdString();
        EXPECT_EQ(refusal(), QString());
        ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
        ++rows;
        expectRowsNumberedOnce(rows);

        // Loose again under a program, for the next way.
        AdoConnection session = openSession(onDisk());
        session.execute(insertRows(1, QStringLiteral("in the log")));
        ++rows;
        ASSERT_TRUE(disk->comeLoose());
        EXPECT_EQ(session.fileWatch()->check(), SqliteFileWatch::Change::Away);
        session.close();
    }
}

// The restore writes nothing where the store's disk is away, and says how
// to get the store back. A disk lost for good is given up only on asking
// for a new disk: the backup goes in where the path lies now, the numbers
// above every one given, and the old disk plugged back later is no place to
// take the store up from while a program runs on the new one.
TEST_P(StoreOnItsOwnDiskTest, TheRestoreWritesNothingWhereTheDiskIsAwayButOnAskingForANewDisk)
{
    ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("on the disk"))}, onDisk()), 0);
    ASSERT_TRUE(commandOnStore({QStringLiteral(".backup '%1'").arg(backup())}, onDisk()).ok);
    ASSERT_EQ(programOnStore({insertRows(2, QStringLiteral("after the backup"))}, onDisk()), 0);
    ASSERT_TRUE(disk->comeLoose());
    ASSERT_TRUE(testsupport::waitFor([&] { return disk->released(); }, 10000));

    platform::StoreRestore::Request restore{onDisk(), backup(), {QStringLiteral("t")}};
    QStringList notes;
    QString failure;
    EXPECT_FALSE(platform::StoreRestore::run(restore, notes, failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("the store's disk looks away: the programs took the store up on the "
                                                  "disk mounted at ") +
                                   storeFolder()))
        << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QStringLiteral("restore-store.sh --new-disk ") + onDisk() + u' ' + backup()))
        << failure.toStdString();
    expectNothingUnderTheMountChanged();

    restore.newDisk = true;
    ASSERT_TRUE(platform::StoreRestore::run(restore, notes, failure)) << failure.toStdString();
    ASSERT_EQ(programOnStore({kAfterwards}, onDisk()), 0);
    EXPECT_EQ(countSeenByAnotherProgram(onDisk()), QStringLiteral("8"));
    EXPECT_EQ(commandOnStore({QStringLiteral("SELECT MIN(RNo) FROM t WHERE v = 'afterwards';")}, onDisk()).output.trimmed(),
              QStringLiteral("10"))
        << "a running number was given again";

    AdoConnection session = openSession(onDisk());
    QString why;
    ASSERT_TRUE(disk->plugBack(10000, why)) << why.toStdString();
    EXPECT_THROW(session.execute(kAfterwards), platform::AppError);
    EXPECT_EQ(session.fileWatch()->change(), SqliteFileWatch::Change::Away);
}

INSTANTIATE_TEST_SUITE_P(UnderTheMount, StoreOnItsOwnDiskTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnOlderCopy" : "Nothing");
                         });

}  // namespace
