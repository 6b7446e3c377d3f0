// The real Tolvix ended at the moments where a start or an upload is half
// done, as a power cut, the out-of-memory killer or the system's stop leave
// it: an admitted update program runs after the restart, once, wherever the
// kill fell in its start; and a file whose final rename the server did but
// whose answer never came is not sent a second time.
#include "FreePort.h"
#include "ProgramFixture.h"

#include <Cp950.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {

using testsupport::FtpServer;
using testsupport::RealProgram;

const QString kStrace = QStringLiteral("/usr/bin/strace");

// strace kills the program as it enters the first call of that name in its
// main thread, where the cycle runs: "clone" is the fork that makes the
// update program's process (the family's version is recorded by then),
// "wait4" the wait for it once it is made.
TEST_F(RealProgram, AnAdmittedUpdateRunsOnceWhereverAKillFallsInItsStart)
{
    if (!QFileInfo(kStrace).isExecutable())
        GTEST_SKIP() << "the kill is made by strace (Debian strace), which is not installed";
    const struct {
        const char* label;
        const char* call;
        bool ranBeforeTheRestart;
    } cases[] = {
        {"killed before the program's process is made", "clone", false},
        {"killed once the program's process is made", "wait4", true},
    };
    const QString runs = filePath(QStringLiteral("update.runs"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(folder.filePath(QStringLiteral("settings.ini")));
        QDir(filePath(QStringLiteral(".Tolvix.run"))).removeRecursively();
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        QFile::remove(runs);
        FtpServer server;
        ASSERT_TRUE(server.isRunning());
        testsupport::SigningKey key;
        ASSERT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
        const QByteArray update = "#!/bin/sh\necho ran >> '" + QFile::encodeName(runs) + "'\n";
        QDir(server.root()).mkpath(QStringLiteral("UPDATE"));
        ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe", update));
        ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe.manifest", key.manifest(QStringLiteral("UPD1.exe"), update, 1)));
        writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));

        QProcess killed;
        const QString call = QString::fromLatin1(c.call);
        start(killed, server.port(),
              {kStrace, QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
               QStringLiteral("trace=") + call, QStringLiteral("-e"),
               QStringLiteral("inject=%1:signal=KILL:when=1").arg(call)});
        ASSERT_TRUE(killed.waitForFinished(60000));
        const QString log = text(QStringLiteral("Tolvix.LOG"));
        // Where threads are made by clone too (clone3 refused), the kill
        // falls at the first thread instead.
        if (!log.contains(QStringLiteral("成功下載UPD1.exe,")))
            GTEST_SKIP() << "the program's main thread called " << c.call << " before the update's start";
        ASSERT_FALSE(log.contains(QStringLiteral("執行更新程式:")));
        if (c.ranBeforeTheRestart) {
            EXPECT_TRUE(waitFor([&] { return QFileInfo(runs).size() > 0; }));
        } else {
            EXPECT_FALSE(QFileInfo::exists(runs));
        }

        runCycles(server.port(), 2);
        EXPECT_TRUE(waitFor([&] { return QFileInfo(runs).size() > 0; }));
        EXPECT_EQ(bytes(QStringLiteral("update.runs")), QByteArray("ran\n")) << text(QStringLiteral("Tolvix.LOG")).toStdString();
    }
}

// The server renamed the sent file to its name and its answer never came
// back: Tolvix killed, or stopped by the system, while it waits (the server
// holds the answer until Tolvix has ended). The file stays in its folder;
// the next run finds no server (the router comes back after the PC) and
// keeps what the file's mark knew; the run after it finds the server
// holding the file whole, or, where head office took the file the moment it
// had its name, neither name on the server after the server took the
// rename up: it files the file away and does not send it again.
TEST_F(RealProgram, AFileWhoseRenameWentUnansweredIsDeliveredOnce)
{
    const struct {
        const char* label;
        int signal;
        QByteArray hotFolder;
    } cases[] = {{"killed", SIGKILL, {}},
                 {"stopped", SIGTERM, {}},
                 {"killed, head office takes it at once", SIGKILL, "SALE_*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, {.holdFirstRenameAnswer = true, .hotFolder = c.hotFolder});
        ASSERT_TRUE(server.isRunning());
        const QString backup = filePath(QStringLiteral("BACKUP"));
        QDir(backup).removeRecursively();
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
        write(QStringLiteral("OUT/SALE_0305.txt"), sales);
        writeIni(QStringLiteral("BackupDir=%1\r\n").arg(backup));
        write(QStringLiteral("FileSetting.csv"),
              platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(filePath(QStringLiteral("OUT")))));

        QProcess process;
        start(process, server.port());
        ASSERT_TRUE(waitFor([&] { return server.renameHeld(); }, 30000)) << server.log().toStdString();
        ASSERT_EQ(::kill(pid_t(process.processId()), c.signal), 0);
        const bool ended = process.waitForFinished(90000);
        if (!ended)
            process.kill();
        EXPECT_TRUE(ended);
        server.releaseHeld();
        ASSERT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales) << "not filed: no answer said it arrived";

        runCycles(testsupport::freeLocalPort(), cyclesDone() + 1);
        ASSERT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales) << "not filed: nothing said it arrived";
        runCycles(server.port(), cyclesDone() + 1);
        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
        EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
        EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("OUT/SALE_0305.txt"))));
        QStringList filed;
        QDirIterator each(backup, {QStringLiteral("SALE_0305.txt")}, QDir::Files, QDirIterator::Subdirectories);
        while (each.hasNext())
            filed.append(each.next());
        ASSERT_EQ(filed.size(), 1);
        QFile kept(filed.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), sales);
        EXPECT_TRUE(text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("前次已成功上傳,伺服器已有此檔,不再傳送")));
    }
}

// The server renamed the sent file, head office took it at once, and the
// rename's 250 reached Tolvix, which was killed before it filed the file
// away (the server leaves the session's goodbye unanswered). The next run
// finds no server (the router comes back after the PC) and files the file
// away all the same: the server's answer was recorded; and once the server
// is back, nothing is sent again.
TEST_F(RealProgram, AFileTheServerTookIsFiledAwayAfterAKillAlsoWithoutTheServer)
{
    FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*", .holdQuitAfterRename = true});
    ASSERT_TRUE(server.isRunning());
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(waitFor([&] { return server.quitHeldAfterARename(); }, 60000)) << server.log().toStdString();
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGKILL), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales) << "killed before it was filed away";

    runCycles(testsupport::freeLocalPort(), cyclesDone() + 1);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")));
    EXPECT_TRUE(text(QStringLiteral("Tolvix.LOG"))
                    .contains(QStringLiteral("前次已成功上傳,伺服器已確認收到,不再傳送,檔名:%1/SALE_0305.txt").arg(out)))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    const QStringList filed = testsupport::filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(testsupport::contentsOf(backup + u'/' + filed.first()), sales);

    runCycles(server.port(), cyclesDone() + 2);
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
}

}  // namespace
