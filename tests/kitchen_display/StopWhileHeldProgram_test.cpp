// The system's stop heard by the real ZAN_PF while its window thread is held
// by a wait it can meet as a kitchen runs: the store locked by another client
// of SQLite (a manager's sqlite3 shell left in a transaction), the LOG folder
// on a disk that stalls, a POS folder that does not answer (a share whose
// server stalls). In each, SIGTERM ends it within a few seconds, with
// "收到系統結束訊號" in its activity log, once; where the wait holds the
// window thread on, the line that says it did not wait longer follows. Once
// the wait is over and ZAN_PF started again, the print file it was busy with
// is an order once: nothing is lost. Beside a load that keeps every core
// busy.
#include "ImportingStore.h"

#include <BusyMachine.h>
#include <StallingFolder.h>

#include <TermSignals.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <functional>

namespace testsupport {
namespace {

enum class Wait { StoreLocked, LogFolderStalls, PosFolderStalls };

class StopWhileHeldTest : public ImportingStoreTest, public ::testing::WithParamInterface<Wait> {
protected:
    // The window thread of the process seen waiting in a wait channel that
    // passes `held`, twice in a row; false (and where it was) when not
    // within the time.
    ::testing::AssertionResult windowThreadHeld(qint64 process, const std::function<bool(const QString&)>& held)
    {
        QString seen;
        int inARow = 0;
        const bool found = waitFor(
            [&] {
                seen = waitChannel(process, process);
                inARow = held(seen) ? inARow + 1 : 0;
                return inARow >= 2;
            },
            30000);
        if (found)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window thread waits in \"" << seen.toStdString() << "\"\n"
                                             << serviceLog().toStdString();
    }
    // The next print file written into the folder whole, as a POS writes it
    // (into the share's own folder where POS1 is a share that stalls).
    QString dropInto(const QString& folder)
    {
        const QString name = QStringLiteral("POS20240501A%1.PRT").arg(++dropped, 5, 10, QChar(u'0'));
        QFile out(folder + QStringLiteral("/.") + name);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(printFile) == printFile.size() && out.flush());
        out.close();
        EXPECT_TRUE(QFile::rename(out.fileName(), folder + u'/' + name));
        return name;
    }
    void stallAt(const QString& place, const QString& backing)
    {
        QString why;
        ASSERT_TRUE(QDir().mkpath(place));
        ASSERT_TRUE(stalling.mountAt(place, backing, why)) << why.toStdString();
    }

    StallingFolder stalling;
    QProcess client;  // a sqlite3 shell on the store
};

bool inFuse(const QString& channel)
{
    return channel.contains(QStringLiteral("fuse")) || channel == u"request_wait_answer";
}

bool asleep(const QString& channel)
{
    return channel == u"hrtimer_nanosleep" || channel == u"do_nanosleep";
}

TEST_P(StopWhileHeldTest, TheSystemsStopEndsZanPfWithinSeconds)
{
    BusyMachine load;
    endWithParent(client);
    const QString share = file(QStringLiteral("POS1-share"));
    if (GetParam() == Wait::LogFolderStalls) {
        ASSERT_NO_FATAL_FAILURE(stallAt(file(QStringLiteral("LOG")), file(QStringLiteral("LOG-disk"))));
    } else if (GetParam() == Wait::PosFolderStalls) {
        ASSERT_NO_FATAL_FAILURE(stallAt(posFolder(1), share));
    }
    QProcess& service = startImporting();
    const qint64 pid = service.processId();

    QString name;
    bool heldOn = true;  // the wait holds the window thread until it is over
    switch (GetParam()) {
    case Wait::StoreLocked:
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("sqlite3"), {storeFile()});
        ASSERT_TRUE(client.waitForStarted(10000));
        client.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        ASSERT_TRUE(waitFor([&] { return client.waitForReadyRead(100) && client.readAll().contains("held"); }, 20000));
        name = dropNext();
        ASSERT_TRUE(windowThreadHeld(pid, asleep));
        heldOn = false;  // a lock wait of the store has a bound of its own
        break;
    case Wait::LogFolderStalls:
        stalling.stall();
        name = dropNext();
        ASSERT_TRUE(windowThreadHeld(pid, inFuse));
        break;
    case Wait::PosFolderStalls:
        stalling.stall();
        name = dropInto(share);
        ASSERT_TRUE(windowThreadHeld(pid, inFuse));
        break;
    }

    const qsizetype logged = serviceLog().size();
    QElapsedTimer stopped;
    stopped.start();
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(service.waitForFinished(platform::TermSignalWatcher::kEndWithinMs + 10000)) << "ZAN_PF did not end";
    EXPECT_LT(stopped.elapsed(), platform::TermSignalWatcher::kEndWithinMs + 5000);
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    const QString said = serviceLog().mid(logged);
    EXPECT_EQ(said.count(QStringLiteral("收到系統結束訊號:SIGTERM")), 1) << said.toStdString();
    if (heldOn) {
        EXPECT_TRUE(said.contains(QStringLiteral("不再等候, 程式結束"))) << said.toStdString();
    }

    // The wait over, ZAN_PF started again: the file is an order once.
    client.closeWriteChannel();
    endServer(client);
    stalling.unmount();
    QProcess& again = startImporting();
    EXPECT_TRUE(allImported(60000)) << name.toStdString();
    EXPECT_EQ(storeSays(QStringLiteral("SELECT COUNT(*) FROM ORDERH WHERE Remark = '%1';").arg(name)), QStringLiteral("1"));
    stopService(again);
}

INSTANTIATE_TEST_SUITE_P(Waits, StopWhileHeldTest,
                         ::testing::Values(Wait::StoreLocked, Wait::LogFolderStalls, Wait::PosFolderStalls),
                         [](const ::testing::TestParamInfo<Wait>& wait) {
                             switch (wait.param) {
                             case Wait::StoreLocked: return std::string("StoreLockedByAnotherClient");
                             case Wait::LogFolderStalls: return std::string("LogFolderOnADiskThatStalls");
                             case Wait::PosFolderStalls: return std::string("PosFolderThatDoesNotAnswer");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace testsupport
