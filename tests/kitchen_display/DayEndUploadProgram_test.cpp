// The real ZAN sending its waiting day-end export at its start, against
// servers that behave as real ones do: head office's import takes each file
// the moment it appears under its name, and a power cut ends ZAN after the
// server renamed the export and before its answer came back. Either way
// the export arrives once and leaves ZAN's folder.
#include "ZanInstall.h"

#include <Cp950.h>
#include <DayEndFile.h>
#include <FtpServer.h>
#include <IniFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace testsupport {
namespace {

const QString kExport = QStringLiteral("ZANLOG240305_A01.txt");

class DayEndUploadProgramTest : public ZanInstallTest {
protected:
    // The store and its service, Tolvix.ini naming the server (which takes
    // uploads into its folder "upload"), and the export waiting.
    void prepare(const FtpServer& server)
    {
        ASSERT_TRUE(server.isRunning());
        ASSERT_NO_FATAL_FAILURE(installStoreAndService(10));
        ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
        QFile settings(file(QStringLiteral("Tolvix.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[PARAM]\r\nFTPHost=%1\r\nFTPUser=%2\r\nFTPPwd=%3\r\nFTPSendDir=upload\r\n")
                           .arg(FtpServer::host(), FtpServer::user(), FtpServer::password())
                           .toLatin1());
        settings.close();
        QFile waiting(file(kExport));
        ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
        waiting.write(dayEnd);
        waiting.close();
    }
    QProcess& startWith(const FtpServer& server)
    {
        return startZan({{QStringLiteral("ZAN_FTP_PORT"), QString::number(server.port())}});
    }

    const QByteArray dayEnd = platform::Cp950::encode(ZAN::DayEndFile::Heading()) + "\r\n0305,A01,120\r\n";
};

TEST_F(DayEndUploadProgramTest, AnExportHeadOfficeTakesAtOnceArrivesOnceAndLeavesTheFolder)
{
    FtpServer server(FtpServer::BothModes, {.dropRenamedFiles = true});
    ASSERT_NO_FATAL_FAILURE(prepare(server));
    QProcess& zan = startWith(server);
    ASSERT_TRUE(waitFor([&] { return zanLog().contains(QStringLiteral("日結檔補傳OK:") + kExport); }, 60000))
        << zanLog().toStdString() << server.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(kExport))) << "kept to be sent again";
    ASSERT_NO_FATAL_FAILURE(stop(zan, "after the export went"));
    startWith(server);
    ASSERT_TRUE(shows(QStringLiteral("cmdStart\t"), 30000));
    EXPECT_EQ(server.log().count("RNTO " + kExport.toLatin1()), 1) << server.log().toStdString();
}

// ZAN killed after the server renamed the export, its answer held back:
// the export stays (no answer said it arrived), and the next start finds
// the server holding it whole, deletes it and does not send it again.
TEST_F(DayEndUploadProgramTest, AnExportWhoseRenameWentUnansweredIsSentOnceAcrossAPowerCut)
{
    FtpServer server(FtpServer::BothModes, {.holdFirstRenameAnswer = true});
    ASSERT_NO_FATAL_FAILURE(prepare(server));
    QProcess& first = startWith(server);
    ASSERT_TRUE(waitFor([&] { return server.renameHeld(); }, 60000)) << server.log().toStdString();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    server.releaseHeld();
    ASSERT_TRUE(QFileInfo::exists(file(kExport))) << "deleted though no answer said it arrived";

    startWith(server);
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(file(kExport)); }, 60000))
        << zanLog().toStdString() << server.log().toStdString();
    EXPECT_TRUE(zanLog().contains(QStringLiteral("日結檔前次已送達, 伺服器已有此檔, 不再傳送:") + kExport))
        << zanLog().toStdString();
    QFile arrived(server.path(QStringLiteral("upload/") + kExport));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), dayEnd);
    EXPECT_EQ(server.log().count("STOR ." + kExport.toLatin1() + ".part"), 1) << "sent twice";
}

}  // namespace
}  // namespace testsupport
