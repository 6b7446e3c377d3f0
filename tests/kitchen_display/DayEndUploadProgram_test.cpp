// The real ZAN sending its waiting day-end export at its start, against
// servers that behave as real ones do, judged by what the server closed
// under which name (size and digest): head office's import takes each file
// the moment it is closed under its own name, the server takes uploads in
// each of the ways servers do, the link is cut mid-transfer, and a power cut
// ends ZAN after the server's rename, before or after its answer came back.
// Every way, the export reaches head office once and whole, never a short
// file under its final name, and leaves ZAN's folder.
#include "ZanInstall.h"

#include <Cp950.h>
#include <DayEndFile.h>
#include <FreePort.h>
#include <FtpServer.h>
#include <IniFile.h>
#include <TcpRelay.h>
#include <basFTP.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace testsupport {
namespace {

const QString kExport = QStringLiteral("ZANLOG240305_A01.txt");
const QString kArrived = QStringLiteral("upload/") + kExport;

class DayEndUploadProgramTest : public ZanInstallTest {
protected:
    void SetUp() override
    {
        ZanInstallTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(installStoreAndService(10));
    }
    // Tolvix.ini naming the server (which takes uploads into its folder
    // "upload"), and the export waiting.
    void prepare(const FtpServer& server, const QByteArray& exported)
    {
        ASSERT_TRUE(server.isRunning());
        ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
        QFile settings(file(QStringLiteral("Tolvix.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[PARAM]\r\nFTPHost=%1\r\nFTPUser=%2\r\nFTPPwd=%3\r\nFTPSendDir=upload\r\n")
                           .arg(FtpServer::host(), FtpServer::user(), FtpServer::password())
                           .toLatin1());
        settings.close();
        QFile waiting(file(kExport));
        ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
        waiting.write(exported);
        waiting.close();
    }
    QProcess& startOn(int port)
    {
        return startZan({{QStringLiteral("ZAN_FTP_PORT"), QString::number(port)}});
    }
    // The start's round has ended with the export sent, or not.
    bool roundEnded(const char* how) const
    {
        return zanLog().contains(QString::fromUtf8(how) + kExport);
    }

    // The next start, the server answering, finds the export delivered by
    // a rename whose answer never came, and deletes it without sending it
    // again: head office holds it once.
    void nextStartFindsItDelivered(const FtpServer& server)
    {
        startOn(server.port());
        ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(file(kExport)); }, 60000))
            << zanLog().toStdString() << server.log().toStdString();
        EXPECT_TRUE(zanLog().contains(QStringLiteral("日結檔前次已送達, 伺服器已有此檔, 不再傳送:") + kExport))
            << zanLog().toStdString();
        EXPECT_EQ(server.arrivalsUnder(kArrived), QStringList{FtpServer::wholeOf(dayEnd)});
        EXPECT_EQ(server.temporaryStores(kExport.toLatin1()), 1) << "sent twice";
    }

    const QByteArray dayEnd = platform::Cp950::encode(ZAN::DayEndFile::Heading()) + "\r\n0305,A01,120\r\n";
};

// Head office takes each file the moment it is closed under its own name,
// and the server renames, refuses names beginning with ".", has no rename
// command (the export goes under its own name and its 226 is the delivery),
// or answers the first upload with a refusal for now (a 451, a 425: the
// start says the round failed, the export stays, the next start sends it
// the usual way), or renames and drops the connection before its 250
// (asked at once, the temporary name gone: renamed), refuses the first
// rename with a 550 (renamed a moment later), or the three renames of a
// start while its scanner holds each new file (RNFR answered 350: the start
// says the round failed in the server's words, and the next start renames
// the copy without sending the export again), drops the connection right
// after its 350 (RNFR again in a new login), or renames and answers 550.
// The export arrives once, whole, never a part of it under its name, and
// leaves ZAN's folder; no copy is left on the server.
TEST_F(DayEndUploadProgramTest, AnExportReachesAHotHeadOfficeOnceWhateverNameTheServerTakes)
{
    const QByteArray kInUse = "550 The process cannot access the file because it is being used by another process.";
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        bool ownName;             // the export goes under its own name
        QByteArray firstRefusal = {};  // the server's words that fail the first start's round ("": it goes)
        QString firstWords = QStringLiteral("無法存取檔案");  // what the round says before them
    } servers[] = {
        {"renames", {.hotFolder = "ZANLOG*"}, false},
        {"no dot names", {.hotFolder = "ZANLOG*", .refuseDotNames = true}, false},
        {"has no rename command", {.hotFolder = "ZANLOG*", .renameUnsupported = true}, true},
        {"a passing 451", {.hotFolder = "ZANLOG*", .firstStorAnswer = "451 Local error in processing."}, false,
         "451 Local error in processing."},
        {"a 425", {.hotFolder = "ZANLOG*", .firstStorAnswer = "425 Can't open data connection."}, false,
         "425 Can't open data connection."},
        {"renames, then drops the connection before its 250", {.hotFolder = "ZANLOG*", .dropConnectionAt = "RNTO"},
         false},
        {"refuses the first rename, a file in use", {.hotFolder = "ZANLOG*", .firstRenameAnswer = kInUse}, false},
        {"refuses the first three renames, a file in use",
         {.hotFolder = "ZANLOG*", .firstRenameAnswer = kInUse, .renameAnswerTimes = 3}, false, kInUse, basFTP::kRenameRefusedForNow},
        {"drops the connection after the 350", {.hotFolder = "ZANLOG*", .dropConnectionAt = "350"}, false},
        {"renames, and answers 550", {.hotFolder = "ZANLOG*", .firstRenameAnswer = kInUse, .firstRenameDone = true},
         false},
    };
    for (const auto& each : servers) {
        SCOPED_TRACE(each.label);
        QFile::remove(file(QStringLiteral("ZAN.LOG")));
        FtpServer server(FtpServer::BothModes, each.behaviour);
        ASSERT_NO_FATAL_FAILURE(prepare(server, dayEnd));
        if (!each.firstRefusal.isEmpty()) {
            QProcess& first = startOn(server.port());
            ASSERT_TRUE(waitFor([&] { return roundEnded("日結檔補傳失敗, 下次開機再傳:"); }, 60000))
                << zanLog().toStdString() << server.log().toStdString();
            EXPECT_TRUE(zanLog().contains(each.firstWords + QStringLiteral("(伺服器回應:") +
                                          QString::fromLatin1(each.firstRefusal) + u')'))
                << zanLog().toStdString();
            EXPECT_TRUE(QFileInfo::exists(file(kExport)));
            ASSERT_NO_FATAL_FAILURE(stop(first, "after the round failed"));
        }
        QProcess& zan = startOn(server.port());
        ASSERT_TRUE(waitFor([&] { return roundEnded("日結檔補傳OK:"); }, 60000))
            << zanLog().toStdString() << server.log().toStdString();
        ASSERT_NO_FATAL_FAILURE(stop(zan, "after the export went"));

        EXPECT_FALSE(QFileInfo::exists(file(kExport))) << "kept to be sent again";
        EXPECT_EQ(server.arrivalsUnder(kArrived), QStringList{FtpServer::wholeOf(dayEnd)}) << server.log().toStdString();
        EXPECT_EQ(server.log().contains("STOR " + kExport.toLatin1()), each.ownName) << server.log().toStdString();
        EXPECT_EQ(QDir(server.path(QStringLiteral("upload"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(zanLog().count(basFTP::kSentUnderOwnName), each.ownName ? 1 : 0) << zanLog().toStdString();
    }
}

// The link to the server cut while 65,536 bytes of an export of 155,070
// have gone: the start says the round failed and keeps the export, and what
// the server got lies under the temporary name only, never under the final
// one; the next start, with the link back, sends the export whole, once.
TEST_F(DayEndUploadProgramTest, ALinkCutMidTransferLeavesNoShortExportUnderItsName)
{
    FtpServer server(FtpServer::BothModes, {.uploadBytesPerSecond = 32 * 1024, .hotFolder = "ZANLOG*"});
    QByteArray exported = platform::Cp950::encode(ZAN::DayEndFile::Heading()) + "\r\n";
    for (int record = 0; exported.size() < 155070 - 40; ++record)
        exported += "0305,A" + QByteArray::number(100000 + record) + ",120\r\n";
    ASSERT_NO_FATAL_FAILURE(prepare(server, exported));
    TcpRelay link(FtpServer::host(), quint16(server.port()));
    QString error;
    ASSERT_TRUE(link.start(TcpRelay::Mode::Forward, &error)) << error.toStdString();

    QProcess& first = startOn(link.port());
    const auto partialSize = [&] {
        const QStringList partial = server.temporariesOf(QStringLiteral("upload"), kExport);
        return partial.isEmpty() ? -1 : QFileInfo(server.path(partial.first())).size();
    };
    ASSERT_TRUE(waitFor([&] { return partialSize() >= 65536; }, 60000)) << server.log().toStdString();
    link.setMode(TcpRelay::Mode::Closed);
    ASSERT_TRUE(waitFor([&] { return roundEnded("日結檔補傳失敗, 下次開機再傳:"); }, 60000)) << zanLog().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(first, "after the cut"));
    ASSERT_TRUE(QFileInfo::exists(file(kExport)));

    link.setMode(TcpRelay::Mode::Forward);
    QProcess& second = startOn(link.port());
    ASSERT_TRUE(waitFor([&] { return roundEnded("日結檔補傳OK:"); }, 90000))
        << zanLog().toStdString() << server.log().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(second, "after the export went"));

    EXPECT_FALSE(QFileInfo::exists(file(kExport)));
    EXPECT_EQ(server.arrivalsUnder(kArrived), QStringList{FtpServer::wholeOf(exported)});
    QStringList cut;
    for (const FtpServer::Closing& closing : server.closings())
        if (closing.event == "cut")
            cut.append(QFile::decodeName(closing.name));
    ASSERT_EQ(cut.size(), 1) << cut.join(u' ').toStdString();
    EXPECT_TRUE(cut.first().startsWith(QStringLiteral("upload/.")) && FtpServer::isTemporaryOf(cut.first(), kExport))
        << cut.first().toStdString();
}

// ZAN killed after the server renamed the export, its answer held back:
// the export stays (no answer said it arrived), and the next start finds
// the server holding it whole, deletes it and does not send it again.
TEST_F(DayEndUploadProgramTest, AnExportWhoseRenameWentUnansweredIsSentOnceAcrossAPowerCut)
{
    FtpServer server(FtpServer::BothModes, {.holdFirstRenameAnswer = true});
    ASSERT_NO_FATAL_FAILURE(prepare(server, dayEnd));
    QProcess& first = startOn(server.port());
    ASSERT_TRUE(waitFor([&] { return server.renameHeld(); }, 60000)) << server.log().toStdString();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    server.releaseHeld();
    ASSERT_TRUE(QFileInfo::exists(file(kExport))) << "deleted though no answer said it arrived";

    ASSERT_NO_FATAL_FAILURE(nextStartFindsItDelivered(server));
}

// The server renamed the export (head office took it at once) and went
// down with the rename's answer: the start, asking at once, finds nothing
// that answers and keeps the export; the next start, the server back, finds
// neither name on the server after the server had taken the rename up: it
// deletes the export and does not send it again.
TEST_F(DayEndUploadProgramTest, AnExportWhoseRenameAnswerWentDownWithTheServerIsSentOnce)
{
    FtpServer server(FtpServer::BothModes, {.hotFolder = "ZANLOG*", .dropConnectionAt = "RNTO", .endAtDrop = true});
    ASSERT_NO_FATAL_FAILURE(prepare(server, dayEnd));
    QProcess& first = startOn(server.port());
    ASSERT_TRUE(server.waitForEnd(60000)) << server.log().toStdString();
    ASSERT_TRUE(waitFor([&] { return roundEnded("日結檔補傳失敗, 下次開機再傳:"); }, 60000)) << zanLog().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(first, "after its round"));
    ASSERT_TRUE(QFileInfo::exists(file(kExport))) << "deleted though no answer said it arrived";

    ASSERT_TRUE(server.startAgain());
    ASSERT_NO_FATAL_FAILURE(nextStartFindsItDelivered(server));
}

// ZAN killed after the server's rename was answered (head office took the
// export at once; the server leaves the session's goodbye unanswered), and
// the next start finds no server: the answer was recorded, so the export is
// deleted without sending it again, server or not.
TEST_F(DayEndUploadProgramTest, AnExportTheServerTookIsNotSentAgainAfterAKillAlsoWithoutTheServer)
{
    FtpServer server(FtpServer::BothModes, {.hotFolder = "ZANLOG*", .holdQuitAfterRename = true});
    ASSERT_NO_FATAL_FAILURE(prepare(server, dayEnd));
    QProcess& first = startOn(server.port());
    ASSERT_TRUE(waitFor([&] { return server.quitHeldAfterARename(); }, 60000)) << server.log().toStdString();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(file(kExport))) << "killed before it was deleted";

    QProcess& second = startOn(freeLocalPort());
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(file(kExport)); }, 60000)) << zanLog().toStdString();
    EXPECT_TRUE(zanLog().contains(QStringLiteral("日結檔前次已送達, 伺服器已確認收到, 不再傳送:") + kExport))
        << zanLog().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop(second, "after the export was deleted"));
    EXPECT_EQ(server.arrivalsUnder(kArrived), QStringList{FtpServer::wholeOf(dayEnd)});
    EXPECT_EQ(server.temporaryStores(kExport.toLatin1()), 1) << "sent twice";
}

}  // namespace
}  // namespace testsupport
