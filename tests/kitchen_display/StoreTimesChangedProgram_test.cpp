// The store file changed in place beside the whole kitchen while it runs:
// its times alone, not a byte of it (`touch`, python3 putting the times back
// as it read them, a float's round trip off, Perl's utime of whole
// seconds), or its own bytes written over it as they were. Each with the
// log copied into the file (an idle kitchen after a checkpoint, which every
// screen took up) and with frames in the log (the kitchen in service). No
// program stops or marks the store, none says words that send a person
// anywhere or that it is looking again, and the print files dropped after it
// are orders within seconds, each once. A file put over in place with the
// store's own first and last pages (one byte of a page in its middle
// changed) is refused by every program as before, and the print files wait.
// The store's own bytes written into a new file in its place (tar c, then
// tar x) are let go and opened again by every program, with no words that
// send a person to a backup.
#include "WholeKitchen.h"

#include <GuardedStore.h>
#include <InPlaceChanges.h>
#include <SqliteFileWatch.h>

#include <QFileInfo>

#include <sys/stat.h>

namespace testsupport {
namespace {

using platform::SqliteFileWatch;

using Param = std::tuple<InPlaceChange, bool>;  // the case, and whether the log was copied into the file

std::pair<qint64, qint64> stampOf(const QString& file)
{
    struct stat info {};
    ::stat(QFile::encodeName(file).constData(), &info);
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

class StoreTimesChangedProgramTest : public WholeKitchenTest, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override
    {
        WholeKitchenTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(startKitchen());
        store = SqliteFileWatch::realPath(storeFile());
    }

    QString store;
};

TEST_P(StoreTimesChangedProgramTest, NoProgramStopsAndEveryPrintFileAfterIsAnOrderOnceUnlessABytePutOver)
{
    const auto& [change, logCopied] = GetParam();
    if (logCopied) {
        ASSERT_NO_FATAL_FAILURE(logCopiedIntoTheFileAndTakenUp());
    } else {
        ASSERT_GT(framesInLog(store), 0);
    }
    const auto before = stampOf(store);
    const CommandResult changed =
        runCommand(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && ") + change.command,
                                            QFileInfo(store).path()});
    ASSERT_TRUE(changed.ok) << changed.output.toStdString();
    ASSERT_NE(stampOf(store), before) << "the file's time did not move";
    const QStringList dropped = {dropNext(), dropNext(), dropNext()};

    if (change.byteChanged) {
        const QString refused = SqliteFileWatch::describe(SqliteFileWatch::Change::ChangedInPlace, store);
        EXPECT_TRUE(waitFor([&] { return everyLogSays(refused); }, 20000)) << logs().join(u'\n').toStdString();
        EXPECT_TRUE(markedPutOver(store));
        // Longer than the programs' longest pause between tries.
        EXPECT_FALSE(waitFor([&] { return !QFileInfo::exists(posFolder(1) + u'/' + dropped.last()); }, 12000))
            << "a print file was imported into the file put over";
        EXPECT_TRUE(kitchenRuns());
        return;
    }
    // Within a few of the import's scans, on a busy machine.
    ASSERT_TRUE(allImported(20000)) << logs().join(u'\n').toStdString();
    expectEachFileAnOrderOnce(dropped, 3);
    EXPECT_FALSE(markedPutOver(store)) << "the store was marked put over";
    noneSaysToAct();
    const QString lookingAgain = SqliteFileWatch::describe(SqliteFileWatch::Change::Unsettled, store);
    const QStringList all = logs() << stationLog(kDishOutStation);
    for (const QString& log : all)
        EXPECT_FALSE(log.contains(lookingAgain)) << log.toStdString();
    EXPECT_TRUE(kitchenRuns());
}

class StoreWrittenAnewProgramTest : public WholeKitchenTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        WholeKitchenTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(startKitchen());
    }
};

// tar c of the store, then tar x in its folder while the kitchen runs and a
// print file arrives: tar removes the file and writes the same bytes into a
// new one. Every program lets its old file go (it would be written where
// nobody reads it) and takes the new one up by itself; no program marks it,
// names a restore or says words a person would act on, and every print file
// is an order once within seconds. With frames in the log, and with the
// log copied into the file.
TEST_P(StoreWrittenAnewProgramTest, EveryProgramTakesTheNewFileUpAndNoneNamesARestore)
{
    const QString store = SqliteFileWatch::realPath(storeFile());
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(logCopiedIntoTheFileAndTakenUp());
    } else {
        ASSERT_GT(framesInLog(store), 0);
    }
    const qint64 lastRow = highest(QStringLiteral("RNo")), lastSequence = highest(QStringLiteral("TblSeq"));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &before), 0);
    QStringList dropped = {dropNext()};
    const CommandResult tarred = runCommand(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && tar cf own.tar STORE.db && tar xf own.tar"), QFileInfo(store).path()});
    ASSERT_TRUE(tarred.ok) << tarred.output.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &after), 0);
    ASSERT_NE(after.st_ino, before.st_ino) << "tar wrote into the store's own file";
    dropped << dropNext() << dropNext();

    const QString rewritten = SqliteFileWatch::describe(SqliteFileWatch::Change::Rewritten, store);
    EXPECT_TRUE(waitFor([&] { return everyLogSays(rewritten); }, 20000)) << logs().join(u'\n').toStdString();
    ASSERT_TRUE(allImported(30000)) << logs().join(u'\n').toStdString();
    expectEachFileAnOrderOnce(dropped, 3);
    // None keeps the old file; the dish-out screen opens the new one at its
    // next touch, the others by themselves.
    EXPECT_TRUE(waitFor([&] { return everyoneHolds([](int files) { return files == 0; }, true); }, 20000))
        << "a program still holds the old file: " << holdings(true);
    EXPECT_TRUE(waitFor([&] { return kitchen().size() == 4 && storeFilesOpen(kitchen()[0], false) > 0 &&
                                     storeFilesOpen(kitchen()[1], false) > 0 && storeFilesOpen(kitchen()[3], false) > 0; },
                        20000))
        << "a program did not take the new file up: " << holdings();
    EXPECT_FALSE(markedPutOver(store)) << "the store was marked put over";
    noneSaysToAct();
    const QStringList all = logs() << stationLog(kDishOutStation);
    for (const QString& log : all)
        EXPECT_FALSE(log.contains(QStringLiteral("restore-store.sh"))) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(nextOrdersGoOnAbove(lastRow, lastSequence));
    EXPECT_TRUE(kitchenRuns());
}

INSTANTIATE_TEST_SUITE_P(Log, StoreWrittenAnewProgramTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "CopiedIntoTheFile" : "HoldingOrders");
});

INSTANTIATE_TEST_SUITE_P(Changes, StoreTimesChangedProgramTest,
                         ::testing::Combine(::testing::ValuesIn(inPlaceChanges()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithTheLogCopiedIntoTheFile" : "WithFramesInTheLog");
                         });

}  // namespace
}  // namespace testsupport
