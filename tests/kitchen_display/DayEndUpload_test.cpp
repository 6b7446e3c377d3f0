// The day-end file's upload against a real FTP server on 127.0.0.1: the
// settings of Tolvix.ini, a missing remote folder, a server that is down,
// and the files still waiting sent at the next start. The transfers run off
// the window's thread; the tests wait for them as the window does.
#include <Cp950.h>
#include <DayEndFile.h>
#include <DayEndUpload.h>
#include <FormActions.h>
#include <FtpServer.h>
#include <TestSupport.h>
#include <basFTP.h>
#include "kitchen_display/SureBoxWithOption.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kNotice = QStringLiteral("\r\n【網路不通無法上傳，明日ZAN開機後程式會自動上傳，謝謝】");
// Under a failure after which the export stays for the next start, and no
// network fault was had.
const QString kStaysForTheNextStart = QStringLiteral("\r\n【日結檔留在本機，下次ZAN開機時程式會自動上傳，謝謝】");
// An entry of the activity log, as its line reads after the time, and where
// the tests' exports go: the name, the server and its folder (never the
// user or the password).
const QString kLogged = QStringLiteral(" => ");
const QString kCrLf = QStringLiteral("\r\n");
const QString kWhere = QStringLiteral("ZANLOG240305_A01.txt, FTP主機:127.0.0.1, 上傳目錄:upload");

class DayEndUploadTest : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ZAN::frmSure::instance().Unload();
    }
    void TearDown() override
    {
        ZAN::DayEndUpload::WaitForTransfers();
        basFTP::gConnection = basFTP::Connection();
        ProgramFolderTest::TearDown();
    }
    // The day-end's upload; its box comes once the transfer ended.
    void sendWithBoxes(const QString& file)
    {
        const qsizetype before = asked.size();
        ZAN::DayEndUpload::SendWithBoxes(file, &screen, {});
        EXPECT_TRUE(testsupport::runEventsUntil([&] { return asked.size() > before; }, 60000)) << "no box";
    }
    static int sendWaitingFiles() { return ZAN::DayEndUpload::SendWaitingFiles().result(); }
    void writeTolvixIni(const QByteArray& paramLines)
    {
        writeBytes(QStringLiteral("Tolvix.ini"), "[PARAM]\r\n" + paramLines);
    }
    // Tolvix.ini names the server, which takes uploads into its folder "upload".
    void uploadTo(const testsupport::FtpServer& server)
    {
        ASSERT_TRUE(server.isRunning());
        ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
        basFTP::gConnection.controlPort = server.port();
        writeTolvixIni("FTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n");
    }
    // A whole export: the heading, then the given lines.
    static QByteArray dayFile(const QByteArray& lines = QByteArray())
    {
        return platform::Cp950::encode(ZAN::DayEndFile::Heading()) + "\r\n" + lines;
    }
    QString writeDayFile(const QString& name, const QByteArray& bytes = dayFile())
    {
        writeBytes(name, bytes);
        return path(name);
    }
    // A port nobody listens on.
    static int closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const int port = probe.serverPort();
        probe.close();
        return port;
    }
    QStringList asked;
    QObject screen;  // what the upload reports back to
};

TEST_F(DayEndUploadTest, SettingsComeFromTolvixIniWithUploadAsTheDefaultFolder)
{
    EXPECT_EQ(ZAN::DayEndUpload::ReadSettings().host, QString()) << "no file: no host";
    writeTolvixIni("FTPHost=ftp.example\r\nFTPUser=shop\r\nFTPPwd=pw\r\n");
    ZAN::DayEndUpload::FtpSettings settings = ZAN::DayEndUpload::ReadSettings();
    EXPECT_EQ(settings.host, QStringLiteral("ftp.example"));
    EXPECT_EQ(settings.user, QStringLiteral("shop"));
    EXPECT_EQ(settings.password, QStringLiteral("pw"));
    EXPECT_EQ(settings.folder, QStringLiteral("upload"));
    writeTolvixIni("FTPHost=ftp.example\r\nFTPSendDir=daily/in\r\n");
    EXPECT_EQ(ZAN::DayEndUpload::ReadSettings().folder, QStringLiteral("daily/in"));
}

// The day-end's export of 3 MB to a server that reads each data connection
// at 40 KB/s: the sockets on the way take most of it at once, and the
// server goes on reading it, silent, for a minute or so after the last byte
// went. The upload waits for its answer as long as the export's size
// allows: the kitchen is told it went, and it arrives once, whole, in one
// try, and leaves ZAN's folder.
TEST_F(DayEndUploadTest, ABigExportReachesASlowServerInOneTry)
{
    testsupport::FtpServer server(testsupport::FtpServer::BothModes,
                                  {.uploadBytesPerSecond = 40 * 1024, .hotFolder = "ZANLOG*"});
    uploadTo(server);
    QByteArray lines;
    for (int record = 0; lines.size() < 3 * 1024 * 1024; ++record)
        lines += "0305,A" + QByteArray::number(100000 + record) + ",120\r\n";
    const QByteArray exported = dayFile(lines);
    const QString file = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"), exported);

    windowActions.push_back(testsupport::answerConfirmBox(asked));
    ZAN::DayEndUpload::SendWithBoxes(file, &screen, {});
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return !asked.isEmpty(); }, 300000)) << "no box";
    EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送檔案OK，檔名:ZANLOG240305_A01.txt")});
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("upload/ZANLOG240305_A01.txt")),
              QStringList{testsupport::FtpServer::wholeOf(exported)});
    EXPECT_EQ(server.temporaryStores("ZANLOG240305_A01.txt"), 1) << "one try";
}

TEST_F(DayEndUploadTest, AMissingRemoteFolderKeepsTheFileUntilTheNextStartSendsIt)
{
    testsupport::FtpServer server;
    ASSERT_TRUE(server.isRunning());
    basFTP::gConnection.controlPort = server.port();
    writeTolvixIni("FTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n");
    const QString file = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"));

    windowActions.push_back(testsupport::answerConfirmBox(asked));
    sendWithBoxes(file);
    EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送失敗: 無法CD到上傳目錄:upload") + kNotice});
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("無法CD到上傳目錄:upload")));

    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
    EXPECT_EQ(sendWaitingFiles(), 1);
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("upload/ZANLOG240305_A01.txt"))));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("s3cret")));
}

TEST_F(DayEndUploadTest, AServerThatIsDownKeepsEveryFileAndTheNextStartSendsThemAll)
{
    basFTP::gConnection.controlPort = closedPort();
    basFTP::gConnection.connectTimeoutMs = 3000;
    writeTolvixIni("FTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n");
    const QString older = writeDayFile(QStringLiteral("zanlog240304_A01.TXT"), dayFile("older\r\n"));
    const QString today = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"), dayFile("today\r\n"));
    writeDayFile(QStringLiteral("ZANLOG240303_A01.txt.bak"));

    windowActions.push_back(testsupport::answerConfirmBox(asked));
    sendWithBoxes(today);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("FTP傳送失敗: FTP主機不接受連線(主機上沒有FTP服務,或被擋住):127.0.0.1")))
        << asked.first().toStdString();
    EXPECT_TRUE(asked.first().endsWith(kNotice));
    EXPECT_TRUE(QFile::exists(today));
    EXPECT_EQ(sendWaitingFiles(), 0) << "still down: nothing sent, nothing lost";
    EXPECT_TRUE(QFile::exists(older));

    testsupport::FtpServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(QDir(server.root()).mkdir(QStringLiteral("upload")));
    basFTP::gConnection.controlPort = server.port();
    EXPECT_EQ(ZAN::DayEndUpload::WaitingFiles(), (QStringList{older, today})) << "day files only, in name order";
    EXPECT_EQ(sendWaitingFiles(), 2);
    QFile sent(server.path(QStringLiteral("upload/zanlog240304_A01.TXT")));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), dayFile("older\r\n"));
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("upload/ZANLOG240305_A01.txt"))));
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_FALSE(QFile::exists(today));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ZANLOG240303_A01.txt.bak"))));
    EXPECT_EQ(asked.size(), 1) << "the start sends without boxes";
}

// The upload runs in active mode (no passive-mode entry). Another local
// account that connects first to its data port (the server is 30 ms
// farther away) is closed before a byte of the export goes and costs
// nothing: the day-end's file and, at the next start, the files waiting are
// sent, and the log names the other account's address once an upload.
TEST_F(DayEndUploadTest, AnotherAccountFirstAtTheDataPortCostsNoUpload)
{
    testsupport::FtpServer server(testsupport::FtpServer::ActiveOnly,
                                  {.activeConnectDelayMs = 30, .otherAccountFirst = true});
    ASSERT_NO_FATAL_FAILURE(uploadTo(server));
    testsupport::DataPortRacer otherAccount(server);
    const QString today = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"), dayFile("today\r\n"));

    windowActions.push_back(testsupport::answerConfirmBox(asked));
    sendWithBoxes(today);
    EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送檔案OK，檔名:ZANLOG240305_A01.txt")});
    writeDayFile(QStringLiteral("ZANLOG240306_A01.txt"), dayFile("next\r\n"));
    writeDayFile(QStringLiteral("ZANLOG240307_A01.txt"), dayFile("after\r\n"));
    EXPECT_EQ(sendWaitingFiles(), 2);

    for (const char* name : {"ZANLOG240305_A01.txt", "ZANLOG240306_A01.txt", "ZANLOG240307_A01.txt"}) {
        EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("upload/") + QLatin1String(name)))) << name;
        EXPECT_FALSE(QFile::exists(path(QLatin1String(name)))) << name;
    }
    const qsizetype ports = server.activePorts().size();
    EXPECT_GE(ports, 3);
    EXPECT_EQ(otherAccount.connections(), ports) << "it was first at every port";
    EXPECT_EQ(otherAccount.received(), QByteArray());
    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("資料連線不是來自FTP伺服器,已拒絕:127.0.0.2")), 3) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("日結檔補傳失敗")));
}

// The transfer may end while the screen runs a step of its own or shows
// another box: the upload's box waits until the screen is free, and a
// screen that went meanwhile takes the box with it.
TEST_F(DayEndUploadTest, TheUploadsBoxWaitsUntilTheScreenIsFree)
{
    testsupport::FtpServer server;
    ASSERT_NO_FATAL_FAILURE(uploadTo(server));
    const QString file = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"));

    bool screenBusy = true;
    int askedWhileBusy = 0;
    windowActions.push_back(testsupport::answerConfirmBox(asked));
    ZAN::DayEndUpload::SendWithBoxes(file, &screen, [&] {
        askedWhileBusy += screenBusy ? 1 : 0;
        return !screenBusy;
    });
    ASSERT_TRUE(testsupport::runEventsUntil([&] { return askedWhileBusy >= 2; }, 60000));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(file)) << "sent meanwhile";
    screenBusy = false;
    ASSERT_TRUE(testsupport::runEventsUntil([&] { return !asked.isEmpty(); }, 10000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送檔案OK，檔名:ZANLOG240305_A01.txt")});

    const QString next = writeDayFile(QStringLiteral("ZANLOG240306_A01.txt"));
    auto gone = std::make_unique<QObject>();
    ZAN::DayEndUpload::SendWithBoxes(next, gone.get(), {});
    gone.reset();
    ZAN::DayEndUpload::WaitForTransfers();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked.size(), 1) << "no box for a screen that went";
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("upload/ZANLOG240306_A01.txt"))));
}

// Servers that answer 226 and 250 without holding the export whole under
// its name: one out of room keeps part of it, one drops it right after the
// rename (and then answers SIZE with 550, having told the size of the
// temporary name a moment before). ZAN keeps its only copy, the box and the
// log say why, the start's round does not take it for sent, and no cut
// export lies on the server under its name; the next start sends it whole
// to a server that keeps it.
TEST_F(DayEndUploadTest, AServerThatDoesNotHoldTheExportWholeIsNoDelivery)
{
    const QString today = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"), dayFile("today\r\n"));
    for (const auto& each : testsupport::uploadLosingServers()) {
        SCOPED_TRACE(each.label);
        testsupport::FtpServer server(testsupport::FtpServer::BothModes, each.behaviour);
        ASSERT_NO_FATAL_FAILURE(uploadTo(server));
        asked.clear();
        windowActions.push_back(testsupport::answerConfirmBox(asked));
        sendWithBoxes(today);
        // Said as it is: no network fault, and the file goes at the next start.
        EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送失敗: ") + each.why +
                                     QStringLiteral("\r\n【伺服器未確認收到完整的日結檔，檔案留在本機，下次ZAN開機時程式會自動重新上傳，謝謝】")});
        EXPECT_EQ(readBytes(QStringLiteral("ZANLOG240305_A01.txt")), dayFile("today\r\n"));
        EXPECT_EQ(sendWaitingFiles(), 0);
        EXPECT_TRUE(QFile::exists(today));
        EXPECT_EQ(QDir(server.path(QStringLiteral("upload"))).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "nothing cut lies on the server";
        const QString log = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_TRUE(log.contains(kLogged + QStringLiteral("日結轉FTP傳送失敗:") + kWhere + QStringLiteral(", 原因:") +
                                 each.why + kCrLf))
            << log.toStdString();
        EXPECT_TRUE(log.contains(kLogged + QStringLiteral("日結檔補傳失敗, 下次開機再傳:") + kWhere +
                                 QStringLiteral(", 原因:") + each.why + kCrLf))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("日結檔補傳OK")));
    }
    testsupport::FtpServer server;
    ASSERT_NO_FATAL_FAILURE(uploadTo(server));
    EXPECT_EQ(sendWaitingFiles(), 1);
    QFile sent(server.path(QStringLiteral("upload/ZANLOG240305_A01.txt")));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), dayFile("today\r\n"));
    EXPECT_FALSE(QFile::exists(today));
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG"))
                    .contains(kLogged + QStringLiteral("日結檔補傳OK:") + kWhere +
                              QStringLiteral(", 大小:%1位元組").arg(dayFile("today\r\n").size()) + kCrLf));
}

// Head office takes each export the moment it has its name, and the
// server's virus scanner holds each new file for 25 seconds (RNFR answered
// 350, RNTO refused meanwhile; longer than the day-end's three tries take
// on a busy machine), or as long already at RNFR, or another store's file
// of the same name and size lies under the name after the day-end's
// upload was refused (a 425), or the server confirms each
// file (its 226) only after the wait for it ran out, or it tells no size
// and lists no name beginning with "." (the copy's absence from its listing
// says nothing), and refuses the first rename or drops the link at the
// first RNTO with nothing renamed. The day-end's box says how it went, in
// the server's words where it refused (a refused rename is no network
// fault: the box says the export stays for the next start); the export
// goes at a later start where it did not go at once, kept until then, and
// head office takes this store's own export, once and whole, never
// anything of it under its name before the rename.
TEST_F(DayEndUploadTest, HeadOfficeTakesThisStoresOwnWholeExportOnce)
{
    // The wait for a store's 226 ends 10 seconds after the store began, as
    // the day-end's ends two minutes after the last byte.
    basFTP::gConnection.connectTimeoutMs = 5000;
    basFTP::gConnection.responseTimeoutMs = 5000;
    basFTP::gConnection.confirmationWaitMs = 3000;
    const QString name = QStringLiteral("ZANLOG240305_A01.txt");
    const QByteArray exported = dayFile("0305,A01,120\r\n0305,A02,80\r\n");
    const QString inUse =
        QStringLiteral("550 The process cannot access the file because it is being used by another process.");
    const struct {
        const char* label;
        testsupport::FtpServer::Behaviour behaviour;
        QString failure = {};      // the day-end's failure ("": it went at once)
        QString notice = {};       // the box's line under the failure
        QByteArray laidThen = {};  // another store's file under the name after it
    } cases[] = {
        {"its scanner holds each new file for 25 seconds", {.hotFolder = "ZANLOG*", .busyAfterClosingMs = 25000},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse), kStaysForTheNextStart},
        {"its scanner holds each new file for 25 seconds, already at RNFR",
         {.hotFolder = "ZANLOG*", .rnfrBusyAfterClosingMs = 25000},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse), kStaysForTheNextStart},
        {"no size told, no dot names listed, the first rename refused",
         {.refuseSize = true, .hotFolder = "ZANLOG*", .firstRenameAnswer = inUse.toLatin1(), .hideDotNames = true}},
        {"no size told, no dot names listed, the link dropped at RNTO",
         {.refuseSize = true, .hotFolder = "ZANLOG*", .dropConnectionAt = "RNTO-undone", .hideDotNames = true}},
        {"another store's export of the same size after a 425",
         {.hotFolder = "ZANLOG*", .firstStorAnswer = "425 Can't open data connection."},
         QStringLiteral("無法存取檔案(伺服器回應:425 Can't open data connection.)"), kNotice,
         QByteArray(exported.size(), 'B')},
        {"its 226 comes after the wait", {.hotFolder = "ZANLOG*", .confirmAfterMs = 12000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::FtpServer server(testsupport::FtpServer::BothModes, c.behaviour);
        ASSERT_NO_FATAL_FAILURE(uploadTo(server));
        const QString file = writeDayFile(name, exported);
        asked.clear();
        windowActions.push_back(testsupport::answerConfirmBox(asked));
        sendWithBoxes(file);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送檔案OK，檔名:") + name}) << server.log().toStdString();
        } else {
            EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送失敗: ") + c.failure + c.notice})
                << server.log().toStdString();
            EXPECT_TRUE(QFile::exists(file));
            if (!c.laidThen.isEmpty()) {
                ASSERT_TRUE(server.writeRawName("upload/" + name.toLatin1(), c.laidThen));
            }
            // Each start that cannot send it keeps it, head office having
            // taken nothing of it.
            for (int start = 0; start < 5 && sendWaitingFiles() == 0; ++start) {
                EXPECT_TRUE(QFile::exists(file));
                EXPECT_EQ(server.arrivalsUnder(QStringLiteral("upload/") + name), QStringList());
            }
        }
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("upload/") + name),
                  QStringList{testsupport::FtpServer::wholeOf(exported)})
            << server.log().toStdString();
        EXPECT_EQ(server.temporaryStores(name.toLatin1()), c.behaviour.firstStorAnswer.isEmpty() ? 1 : 2)
            << "sent once, the try the server refused aside";
        EXPECT_FALSE(server.log().contains("STOR " + name.toLatin1())) << "never under its own name";
        EXPECT_EQ(QDir(server.path(QStringLiteral("upload"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_FALSE(readText(QStringLiteral("ZAN.LOG")).contains(basFTP::kSentUnderOwnName));
    }
}

// A rename the server refuses leaves the export's whole copy there under
// its temporary name: an account that may not rename refuses every RNFR;
// a server that renamed the copy and answered 550 cannot show whether it
// did (it tells no size and lists no name beginning with "."), and RNFR no
// longer finds the copy. The day-end's box says so in the failure's own
// words, the server's answer after them, and adds no network fault: under
// the refusal, that the export stays for ZAN's next start; under the
// delivery not known, nothing, its words saying what to do. The log names
// the export, the server and its folder, and the failure as the box says
// it; so does the next start's round of its try, which sends nothing again
// where the delivery is not known.
TEST_F(DayEndUploadTest, ARefusedRenameIsSaidInItsOwnWordsWithoutTheNetworkNotice)
{
    const QString inUse =
        QStringLiteral("550 The process cannot access the file because it is being used by another process.");
    const struct {
        const char* label;
        testsupport::FtpServer::Behaviour behaviour;
        QString failure;
        QString notice;       // the box's line under the failure
        QString startsLead;   // the next start's line, before the export's name
    } cases[] = {
        {"an account that may not rename", {.refuseRename = true},
         basFTP::kRenameRefused + QStringLiteral("(伺服器回應:550 Not enough privileges.)"), kStaysForTheNextStart,
         QStringLiteral("日結檔補傳失敗, 下次開機再傳:")},
        {"renamed and answered 550, nothing shows it",
         {.refuseSize = true, .hotFolder = "ZANLOG*", .firstRenameAnswer = inUse.toLatin1(), .firstRenameDone = true,
          .hideDotNames = true},
         basFTP::kDeliveryUnknown, QString(), QStringLiteral("日結檔補傳失敗:")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::FtpServer server(testsupport::FtpServer::BothModes, c.behaviour);
        ASSERT_NO_FATAL_FAILURE(uploadTo(server));
        const QString file = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"), dayFile("0305,A01,120\r\n"));
        asked.clear();
        windowActions.push_back(testsupport::answerConfirmBox(asked));
        sendWithBoxes(file);
        EXPECT_EQ(asked, QStringList{QStringLiteral("FTP傳送失敗: ") + c.failure + c.notice}) << server.log().toStdString();
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(sendWaitingFiles(), 0);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(server.temporaryStores("ZANLOG240305_A01.txt"), 1) << "the export went once";
        const QString log = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_TRUE(log.contains(kLogged + QStringLiteral("日結轉FTP傳送失敗:") + kWhere + QStringLiteral(", 原因:") +
                                 c.failure + kCrLf))
            << log.toStdString();
        EXPECT_TRUE(log.contains(kLogged + c.startsLead + kWhere + QStringLiteral(", 原因:") + c.failure + kCrLf))
            << log.toStdString();
        // Moved out of the folder by the manager, as the words ask where
        // head office has it.
        ASSERT_TRUE(QFile::remove(file));
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

TEST_F(DayEndUploadTest, WithoutAnFtpHostTheFileStaysAndTheLogSaysSo)
{
    const QString file = writeDayFile(QStringLiteral("ZANLOG240305_A01.txt"));
    ZAN::DayEndUpload::SendWithBoxes(file, &screen, {});
    EXPECT_EQ(sendWaitingFiles(), 0);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(shownWindows.isEmpty());
    EXPECT_TRUE(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("沒有設定FTP主機, 不執行FTP傳檔.")));
}

TEST_F(DayEndUploadTest, TheStartSendsOnlyWholeExportsAndKeepsTheOthers)
{
    testsupport::FtpServer server;
    ASSERT_NO_FATAL_FAILURE(uploadTo(server));
    struct Waiting {
        const char* name;
        QByteArray bytes;
        bool sent;
        bool loggedNotWhole;
    };
    const Waiting files[] = {
        {"ZANLOG240301_A01.txt", QByteArray(), false, true},                    // empty
        {"ZANLOG240302_A01.txt", "內用1號,內用1號-1\r\n", false, true},      // no heading
        {"ZANLOG240303_A01.txt", dayFile("內用1號,內用1號-1,1"), false, true},  // cut short
        // Left by a stop: only the store can tell whether its day was closed,
        // and the program starts before it connects.
        {"ZANLOG240304_A01.txt.tmp", dayFile("a,b\r\n"), false, false},
        {"ZANLOG240305_A01.txt", dayFile("c,d\r\n"), true, false},
    };
    for (const Waiting& file : files)
        writeDayFile(QString::fromUtf8(file.name), file.bytes);

    EXPECT_EQ(sendWaitingFiles(), 1);
    for (const Waiting& file : files) {
        SCOPED_TRACE(file.name);
        const QString name = QString::fromUtf8(file.name);
        if (file.sent) {
            QFile sent(server.path(QStringLiteral("upload/") + name));
            ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
            EXPECT_EQ(sent.readAll(), file.bytes);
            EXPECT_FALSE(QFile::exists(path(name)));
        } else {
            EXPECT_EQ(readBytes(name), file.bytes);
            EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("upload/") + name)));
            EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("upload/") + name.section(u'.', 0, 1))));
        }
        EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).contains(QStringLiteral("日結檔不完整, 不傳送:") + name),
                  file.loggedNotWhole);
    }
}

}  // namespace
