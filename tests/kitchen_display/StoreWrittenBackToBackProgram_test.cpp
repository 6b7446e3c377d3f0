// A script of the store's IT person that writes the store and checkpoints it
// back to back (`sqlite3 STORE.db "UPDATE xxPARAM ...; PRAGMA
// wal_checkpoint;"` in a loop, every 0.05, 0.1 or 0.2 s) beside the real
// kitchen as it runs, as its import is killed and started again beside the
// screens, and as every program is killed and the import starts alone, with
// every core of the machine kept busy by another load. Such a client writes
// the store only as SQLite does: no program is refused for good or marks the
// store put over, none says words that send a person to restore a backup or
// move a log, no print file waits long for its order, every print file is an
// order once, and no running number is given twice.
#include "WholeKitchen.h"

#include <BusyMachine.h>
#include <GuardedStore.h>
#include <OutsideWriter.h>
#include <SqliteFileWatch.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace testsupport {
namespace {

struct WriterCase {
    const char* name;
    int pauseMs;
};

void PrintTo(const WriterCase& c, std::ostream* out)
{
    *out << c.name;
}

// The longest a print file in LOG waited from its drop (its modification
// time, kept by the renames) to its filing (its change time, the rename
// into LOG).
qint64 longestWaitMs(const QString& logFolder)
{
    qint64 longest = 0;
    for (const QFileInfo& filed : QDir(logFolder).entryInfoList(QDir::Files)) {
        struct stat info {};
        if (::stat(QFile::encodeName(filed.filePath()).constData(), &info) != 0)
            continue;
        const qint64 waited = (qint64(info.st_ctim.tv_sec) - info.st_mtim.tv_sec) * 1000 +
                              (info.st_ctim.tv_nsec - info.st_mtim.tv_nsec) / 1000000;
        longest = qMax(longest, waited);
    }
    return longest;
}

class StoreWrittenBackToBackTest : public WholeKitchenTest, public ::testing::WithParamInterface<WriterCase> {
protected:
    void killImport()
    {
        const qint64 service = lockHolder(file(QStringLiteral(".ZAN_PF.lock")));
        ASSERT_GT(service, 0);
        ::kill(pid_t(service), SIGKILL);
        // Gone, or a zombie its parent has not reaped yet: it holds nothing.
        const auto gone = [&] {
            QFile state(QStringLiteral("/proc/%1/stat").arg(service));
            return !state.open(QIODevice::ReadOnly) || state.readAll().contains(") Z ");
        };
        ASSERT_TRUE(waitFor(gone, 30000));
    }
};

TEST_P(StoreWrittenBackToBackTest, NoProgramIsKeptOutAndEveryPrintFileIsAnOrderOnce)
{
    const BusyMachine load;
    ASSERT_TRUE(load.busy()) << "stress-ng did not start";
    OutsideWriter writer(storeFile(),
                         {QStringLiteral("UPDATE xxPARAM SET Remark = hex(randomblob(4));"),
                          QStringLiteral("PRAGMA wal_checkpoint;")},
                         GetParam().pauseMs);
    startKitchen();
    ASSERT_FALSE(HasFatalFailure()) << logs().join(u'\n').toStdString() << stationLog(kDishOutStation).toStdString();
    OrderSightings sightings(storeFile());
    sightings.start();
    dropEvery(400);
    QThread::msleep(8000);

    // The import killed and started again beside the running screens.
    ASSERT_NO_FATAL_FAILURE(killImport());
    startImporting();
    QThread::msleep(8000);

    // Every program killed; the import starts alone beside the writer.
    ASSERT_NO_FATAL_FAILURE(killImport());
    for (QProcess* screen : {orderScreen, controlScreen, dishOutScreen}) {
        screen->kill();
        screen->waitForFinished(30000);
    }
    startImporting();
    QThread::msleep(8000);
    stopDropping();

    ASSERT_TRUE(allImported(60000)) << logs().join(u'\n').toStdString();
    const int runs = writer.runs();
    writer.stop();
    sightings.stop();
    EXPECT_GT(runs, 30);

    noneSaysToAct();
    EXPECT_FALSE(markedPutOver(storeFile())) << "the store was marked put over";
    // The kills' own gaps included (a program started again on a busy
    // machine), no file waits longer than a few of the import's pauses.
    EXPECT_LT(longestWaitMs(file(QStringLiteral("LOG"))), 15000) << serviceLog().toStdString();
    EXPECT_TRUE(noNumberTwice(sightings.seen()));
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH;")).toInt(), dropped);
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM ORDERH;")).toInt(), dropped);
    EXPECT_EQ(storeSays(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Writers, StoreWrittenBackToBackTest,
                         ::testing::Values(WriterCase{"Every50ms", 50}, WriterCase{"Every100ms", 100},
                                           WriterCase{"Every200ms", 200}),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testsupport
