// The real Tolvix, running throughout, against outages around its uploads,
// with a head office that takes each sales file the moment it has its name:
// the answer to the final rename lost with the link, which then refuses
// connections a while, or with the server, which goes down and is started
// again; and a program folder whose disk fills while the rename's answer is
// on its way, beside a backup folder that cannot take the file. Head office
// gets the file once, whole, by the server's own log.
#include "ProgramFixture.h"
#include "SmallDisk.h"
#include "TcpRelay.h"

#include <Cp950.h>
#include <DiskRoom.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

using testsupport::contentsOf;
using testsupport::filesBeneath;
using testsupport::FtpServer;
using testsupport::RealProgram;

const QByteArray kSales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";

// The cycles the server saw, by the built-in rule's look at its update
// folder (one a cycle): what the program's log says cannot be written on a
// full disk.
qsizetype updateLooks(const FtpServer& server)
{
    return server.log().count("CWD UPDATE");
}

// Head office took the sales file once, whole, and the backup folder holds it.
void expectDeliveredOnceAndFiled(const FtpServer& server, const QString& backup)
{
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(kSales)})
        << server.log().toStdString();
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), kSales);
}

// The server renamed the whole sales file, head office took it at once, and
// the rename's answer never reached Tolvix: the link dropped with it and
// refused connections for 2 s, or 20 s, or the server went down with it and
// was started again 20 s later. Tolvix asks at once (nothing answers), keeps
// in the file's mark that the server took the rename up, asks again at each
// cycle while nothing answers, and once something does, finds neither name
// on the server: the file was delivered. It is filed away, never sent again.
TEST_F(RealProgram, ARenameWhoseAnswerWasLostWithTheLinkOrTheServerIsDeliveredOnce)
{
    const struct {
        const char* label;
        bool serverGoesDown;  // else the link drops and stays down
        int downMs;
    } cases[] = {
        {"the link down 2 s", false, 2000},
        {"the link down 20 s", false, 20000},
        {"the server down 20 s", true, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*",
                                                .dropConnectionAt = c.serverGoesDown ? "RNTO" : "",
                                                .endAtDrop = c.serverGoesDown});
        ASSERT_TRUE(server.isRunning());
        testsupport::TcpRelay link(FtpServer::host(), quint16(server.port()));
        link.setDownAfterLoss(c.downMs);
        QString error;
        ASSERT_TRUE(link.start(testsupport::TcpRelay::Mode::LoseRenameAnswer, &error)) << error.toStdString();
        const QString backup = filePath(QStringLiteral("BACKUP"));
        QDir(backup).removeRecursively();
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        const QString out = uploadOut(backup);
        write(QStringLiteral("OUT/SALE_0305.txt"), kSales);

        QProcess process;
        start(process, c.serverGoesDown ? server.port() : link.port());
        if (c.serverGoesDown) {
            ASSERT_TRUE(server.waitForEnd(60000)) << server.log().toStdString();
            QThread::msleep(c.downMs);
            ASSERT_TRUE(server.startAgain());
        } else {
            ASSERT_TRUE(waitFor([&] { return link.answerLost(); }, 60000)) << server.log().toStdString();
        }
        EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")); }, 120000))
            << text(QStringLiteral("Tolvix.LOG")).toStdString();
        const int done = cyclesDone();
        EXPECT_TRUE(waitFor([&] { return cyclesDone() >= done + 2; }, 60000));
        stop(process);

        expectDeliveredOnceAndFiled(server, backup);
        const QString log = text(QStringLiteral("Tolvix.LOG"));
        const QString file = QStringLiteral(",檔名:%1/SALE_0305.txt").arg(out);
        // Within 2 s a busy machine may ask only once the link is back.
        EXPECT_EQ(log.count(QStringLiteral("前次已成功上傳,伺服器已有此檔,不再傳送") + file) +
                      log.count(QStringLiteral("成功上傳") + file),
                  1)
            << log.toStdString();
        if (c.downMs >= 20000) {
            EXPECT_TRUE(log.contains(QStringLiteral("FTP主機不接受連線(主機上沒有FTP服務,或被擋住):127.0.0.1") + file))
                << "asked again while nothing answered: " << log.toStdString();
        }
    }
}

// Tolvix's program folder lies on a disk that fills while the server holds
// back its answer to the sales file's rename (head office takes the file the
// moment it has its name): the delivery's record cannot be written, nor a
// line of the log, and the backup folder cannot take the file (on a second
// full disk, or a link). For cycle after cycle the file stays in its folder
// and is not sent again; nor once the program's disk has room; and once the
// backup folder can take it, it is filed away.
TEST_F(RealProgram, AFullProgramDiskSendsAFileOnce)
{
    testsupport::SmallDisk programDisk(QFileInfo(program).size() + platform::DiskRoom::kMarginBytes +
                                      16 * 1024 * 1024);
    if (!programDisk.isMounted())
        GTEST_SKIP() << programDisk.skipReason().toStdString();
    moveProgramTo(programDisk.path());
    testsupport::SmallDisk backupDisk(1024 * 1024);
    ASSERT_TRUE(backupDisk.isMounted());
    const struct {
        const char* label;
        bool onASecondDisk;  // else a link
    } cases[] = {{"the backup folder on a second full disk", true}, {"the backup folder a link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, {.holdFirstRenameAnswer = true, .hotFolder = "SALE_*"});
        ASSERT_TRUE(server.isRunning());
        const QString backup = c.onASecondDisk ? backupDisk.path() + QStringLiteral("/BACKUP")
                                               : storePath(QStringLiteral("BACKUP"));
        if (c.onASecondDisk) {
            ASSERT_TRUE(QDir().mkpath(backup));
            ASSERT_TRUE(backupDisk.fill());
        } else {
            ASSERT_TRUE(QDir().mkpath(storePath(QStringLiteral("BACKUP.elsewhere"))));
            ASSERT_TRUE(QFile::link(storePath(QStringLiteral("BACKUP.elsewhere")), backup));
        }
        const QString out = storePath(QStringLiteral("OUT"));
        ASSERT_TRUE(QDir().mkpath(out));
        writeIni(QStringLiteral("BackupDir=%1\r\n").arg(backup));
        write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(out)));
        QFile sales(out + QStringLiteral("/SALE_0305.txt"));
        ASSERT_TRUE(sales.open(QIODevice::WriteOnly));
        ASSERT_EQ(sales.write(kSales), kSales.size());
        sales.close();

        QProcess process;
        start(process, server.port());
        ASSERT_TRUE(waitFor([&] { return server.renameHeld(); }, 60000)) << server.log().toStdString();
        ASSERT_TRUE(programDisk.fill());
        server.releaseHeld();
        const qsizetype looked = updateLooks(server);
        EXPECT_TRUE(waitFor([&] { return updateLooks(server) >= looked + 6; }, 120000)) << server.log().toStdString();
        EXPECT_EQ(contentsOf(out + QStringLiteral("/SALE_0305.txt")), kSales) << "the backup folder cannot take it";

        ASSERT_TRUE(programDisk.makeRoom());
        const int done = cyclesDone();
        EXPECT_TRUE(waitFor([&] { return cyclesDone() >= done + 2; }, 60000));
        EXPECT_EQ(contentsOf(out + QStringLiteral("/SALE_0305.txt")), kSales);
        if (c.onASecondDisk) {
            ASSERT_TRUE(backupDisk.makeRoom());
        } else {
            ASSERT_TRUE(QFile::remove(backup));
            ASSERT_TRUE(QDir().mkpath(backup));
        }
        EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")); }, 60000))
            << text(QStringLiteral("Tolvix.LOG")).toStdString();
        stop(process);

        expectDeliveredOnceAndFiled(server, backup);
        QDir(backup).removeRecursively();
        QFile::remove(backup);
        QDir(storePath(QStringLiteral("BACKUP.elsewhere"))).removeRecursively();
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
    }
}

}  // namespace
