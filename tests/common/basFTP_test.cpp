#include "FtpServer.h"
#include "TestSupport.h"

#include <Cp950.h>
#include <SettingsStore.h>
#include <basFTP.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using testsupport::FtpServer;

class FtpTransfers : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        saved = basFTP::gConnection;
        basFTP::gConnection.connectTimeoutMs = 5000;
        basFTP::gConnection.responseTimeoutMs = 5000;
        setPassiveMode(QStringLiteral("Y"));
    }
    void TearDown() override
    {
        basFTP::gConnection = saved;
        platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode"));
        ProgramFolderTest::TearDown();
    }

    static void setPassiveMode(const QString& value)
    {
        if (value.isNull())
            platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode"));
        else
            platform::SettingsStore::save(QStringLiteral("Harbex"), QStringLiteral("Vanlow"), QStringLiteral("chkPassiveMode"), value);
    }

    void useServer(const FtpServer& server)
    {
        ASSERT_TRUE(server.isRunning());
        basFTP::gConnection.controlPort = server.port();
    }

    bool put(const QString& localName, const QString& remoteName, const QString& remoteDir, QString& message,
             const QString& password = FtpServer::password())
    {
        return basFTP::FTP_put(path(localName), remoteName, FtpServer::host(), FtpServer::user(), password, remoteDir,
                               message);
    }

    bool getDir(const QString& pattern, const QString& remoteDir, QStringList& names, QString& message)
    {
        QDir(folder.path()).mkpath(QStringLiteral("IN"));
        skipped.clear();
        return basFTP::FTP_GetDir(path(QStringLiteral("IN")), pattern, names, skipped, FtpServer::host(),
                                  FtpServer::user(), FtpServer::password(), remoteDir, message);
    }
    QStringList skipped;

    bool putToHost(const QString& host, QString& message)
    {
        return basFTP::FTP_put(path(QStringLiteral("a.txt")), QStringLiteral("a.txt"), host, FtpServer::user(),
                               FtpServer::password(), QString(), message);
    }

    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    basFTP::Connection saved;
    const QByteArray dayEnd = platform::Cp950::encode(QStringLiteral("日結 ZANLOG 240305\r\n"));
};

TEST_F(FtpTransfers, UploadGoesIntoAnExistingFolderAndLeavesTheMessageAlone)
{
    FtpServer server;
    useServer(server);
    QDir(server.root()).mkdir(QStringLiteral("upload"));
    writeBytes(QStringLiteral("ZANLOG240305_001.txt"), dayEnd);

    QString message = QStringLiteral("as the caller set it");
    EXPECT_TRUE(put(QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("ZANLOG240305_001.txt"),
                    QStringLiteral("upload"), message));
    EXPECT_EQ(message, QStringLiteral("as the caller set it"));
    EXPECT_EQ(fileBytes(server.path(QStringLiteral("upload/ZANLOG240305_001.txt"))), dayEnd);

    // An empty folder stores in the login folder; a Chinese name goes out as
    // code-page-950 bytes.
    EXPECT_TRUE(put(QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("日結.txt"), QString(), message));
    EXPECT_TRUE(server.rawNameExists(platform::Cp950::encode(QStringLiteral("日結.txt")))) << server.log().toStdString();
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")), QString());
}

// A file lies under its name on the server only once it is whole: it goes
// up under a temporary name and is renamed then; a server that refuses
// renames gets it under its name as before, without the temporary copy.
TEST_F(FtpTransfers, AnUploadTakesItsNameOnlyWhenComplete)
{
    writeBytes(QStringLiteral("ZANLOG240305_001.txt"), dayEnd);
    for (bool refuseRename : {false, true}) {
        SCOPED_TRACE(refuseRename ? "server refuses renames" : "server renames");
        FtpServer server(FtpServer::BothModes, {.refuseRename = refuseRename, .uploadBytesPerSecond = 0});
        useServer(server);
        ASSERT_TRUE(server.writeRawName("ZANLOG240305_001.txt", "an older copy"));
        QString message;
        EXPECT_TRUE(put(QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("ZANLOG240305_001.txt"), QString(), message));
        EXPECT_EQ(message, QString());
        EXPECT_EQ(fileBytes(server.path(QStringLiteral("ZANLOG240305_001.txt"))), dayEnd);
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ZANLOG240305_001.txt")});
        const QByteArray log = server.log();
        EXPECT_TRUE(log.contains("STOR .ZANLOG240305_001.txt.part")) << log.toStdString();
        EXPECT_EQ(log.contains("RNTO ZANLOG240305_001.txt"), !refuseRename);
    }
}

TEST_F(FtpTransfers, PassiveOnlyForTheExactSettingY)
{
    struct Case {
        QString setting;
        FtpServer::DataModes server;
        bool stored;
    } cases[] = {
        {QStringLiteral("Y"), FtpServer::PassiveOnly, true},
        {QStringLiteral("N"), FtpServer::ActiveOnly, true},
        {QStringLiteral("y"), FtpServer::ActiveOnly, true},
        {QStringLiteral("y"), FtpServer::PassiveOnly, false},
        {QString(), FtpServer::ActiveOnly, true},
        {QString(), FtpServer::PassiveOnly, false},
    };
    writeBytes(QStringLiteral("a.txt"), dayEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString() + (c.server == FtpServer::PassiveOnly ? " passive server" : " active server"));
        FtpServer server(c.server);
        useServer(server);
        setPassiveMode(c.setting);
        QString message;
        EXPECT_EQ(put(QStringLiteral("a.txt"), QStringLiteral("a.txt"), QString(), message), c.stored);
        EXPECT_EQ(message, c.stored ? QString() : QStringLiteral("無法存取檔案"));
        EXPECT_EQ(QFileInfo::exists(server.path(QStringLiteral("a.txt"))), c.stored);
    }
}

TEST_F(FtpTransfers, TheUpdateServiceUploadsInActiveModeWhateverTheSetting)
{
    FtpServer server(FtpServer::ActiveOnly);
    useServer(server);
    setPassiveMode(QStringLiteral("Y"));
    writeBytes(QStringLiteral("a.txt"), dayEnd);
    QString message;
    EXPECT_TRUE(basFTP::PutFileInMode(false, path(QStringLiteral("a.txt")), QStringLiteral("a.txt"), FtpServer::host(),
                                      FtpServer::user(), FtpServer::password(), QString(), message))
        << server.log().toStdString();
}

TEST_F(FtpTransfers, UploadFailuresGiveTheirMessagesInTheLog)
{
    FtpServer server;
    useServer(server);
    writeBytes(QStringLiteral("a.txt"), dayEnd);

    QString message;
    EXPECT_FALSE(put(QStringLiteral("a.txt"), QStringLiteral("a.txt"), QStringLiteral("upload"), message));
    EXPECT_EQ(message, QStringLiteral("無法CD到上傳目錄:upload"));
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("upload")))) << "a missing folder is not created";

    EXPECT_FALSE(put(QStringLiteral("a.txt"), QStringLiteral("a.txt"), QString(), message, QStringLiteral("wrong")));
    EXPECT_EQ(message, QStringLiteral("無法登入FTP"));

    EXPECT_FALSE(put(QStringLiteral("missing.txt"), QStringLiteral("a.txt"), QString(), message));
    EXPECT_EQ(message, QStringLiteral("無法存取檔案"));

    const QString log = readText(QStringLiteral("ZAN.LOG"));
    EXPECT_EQ(log, QStringLiteral("2024-03-05 14:05:09 => 無法CD到上傳目錄:upload\r\n"
                                  "2024-03-05 14:05:09 => 無法登入FTP\r\n"
                                  "2024-03-05 14:05:09 => 無法存取檔案\r\n"));
}

TEST_F(FtpTransfers, NamesAndHostsCannotSmuggleCommands)
{
    FtpServer server;
    useServer(server);
    writeBytes(QStringLiteral("a.txt"), dayEnd);
    writeBytes(QStringLiteral("keep.txt"), "keep");
    ASSERT_TRUE(server.writeRawName("keep.txt", "keep"));

    QString message;
    EXPECT_FALSE(put(QStringLiteral("a.txt"), QStringLiteral("a.txt\r\nDELE keep.txt"), QString(), message));
    EXPECT_FALSE(put(QStringLiteral("a.txt"), QStringLiteral("a.txt"), QStringLiteral("x\r\nDELE keep.txt"), message));
    EXPECT_TRUE(server.rawNameExists("keep.txt"));
    EXPECT_FALSE(server.log().contains("DELE")) << server.log().toStdString();

    for (const QString& host : {QStringLiteral("127.0.0.1/upload"), QStringLiteral("kitchen@127.0.0.1"), QString()}) {
        EXPECT_FALSE(putToHost(host, message)) << host.toStdString();
        EXPECT_EQ(message, QStringLiteral("無法登入FTP"));
    }
}

TEST_F(FtpTransfers, AServerThatNeverAnswersEndsWithinTheTimeOut)
{
    testsupport::SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    basFTP::gConnection = {silent.port(), 1000, 1000};
    writeBytes(QStringLiteral("a.txt"), dayEnd);

    QElapsedTimer clock;
    clock.start();
    QString message;
    QStringList names;
    EXPECT_FALSE(put(QStringLiteral("a.txt"), QStringLiteral("a.txt"), QStringLiteral("upload"), message));
    EXPECT_EQ(message, QStringLiteral("無法登入FTP"));
    EXPECT_FALSE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message));
    EXPECT_EQ(message, QStringLiteral("無法登入FTP"));
    EXPECT_LT(clock.elapsed(), 6000);
}

TEST_F(FtpTransfers, GetDirFetchesTheMatchingFilesWithoutRegardToCase)
{
    FtpServer server;
    useServer(server);
    QDir(server.root()).mkdir(QStringLiteral("UPDATE"));
    for (const char* name : {"UPDATE/UPD1.exe", "UPDATE/other.txt", "UPDATE/upd2.EXE"}) {
        QFile file(server.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("new ") + name);
    }
    QDir(folder.path()).mkpath(QStringLiteral("IN"));
    writeBytes(QStringLiteral("IN/UPD1.exe"), "old");

    QStringList names{QStringLiteral("earlier.exe")};
    QString message = QStringLiteral("untouched");
    EXPECT_TRUE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message));
    EXPECT_EQ(names, (QStringList{QStringLiteral("earlier.exe"), QStringLiteral("UPD1.exe"), QStringLiteral("upd2.EXE")}));
    EXPECT_EQ(message, QStringLiteral("untouched"));
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD1.exe")), QByteArray("new UPDATE/UPD1.exe"));
    EXPECT_EQ(readBytes(QStringLiteral("IN/upd2.EXE")), QByteArray("new UPDATE/upd2.EXE"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("IN/other.txt"))));
}

TEST_F(FtpTransfers, GetDirFailures)
{
    FtpServer server;
    useServer(server);
    QStringList names;
    QString message;
    EXPECT_FALSE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message));
    EXPECT_EQ(message, QStringLiteral("無法CD到下載目錄:UPDATE"));

    QDir(server.root()).mkdir(QStringLiteral("UPDATE"));
    EXPECT_FALSE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message));
    EXPECT_EQ(message, QStringLiteral("沒有下載檔案.."));
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(FtpTransfers, AFailedDownloadKeepsWhatCameBefore)
{
    FtpServer server;
    useServer(server);
    QDir(server.root()).mkpath(QStringLiteral("UPDATE/UPD2.exe"));  // a folder: its fetch fails
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe", "one"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD3.exe", "three"));
    QDir(folder.path()).mkpath(QStringLiteral("IN"));
    writeBytes(QStringLiteral("IN/UPD2.exe"), "kept");

    QStringList names;
    QString message;
    EXPECT_FALSE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message));
    EXPECT_EQ(message, QStringLiteral("無法存取檔案"));
    EXPECT_EQ(names, QStringList{QStringLiteral("UPD1.exe")});
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD1.exe")), QByteArray("one"));
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD2.exe")), QByteArray("kept")) << "a failed fetch leaves the local file";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("IN/UPD3.exe"))));
}

// What a server lists is its word only: a name that could leave the folder
// (listed by a hostile server or one on a hostile path) or that holds a path
// part, a CR or an LF is never asked for, and the plain names listed after
// it still come, each name whole (a comma is part of a name).
TEST_F(FtpTransfers, OnlyPlainListedNamesAreAskedForAndTheOthersGoOn)
{
    FtpServer server;
    useServer(server);
    QDir(server.root()).mkpath(QStringLiteral("HQ/.sub"));
    ASSERT_TRUE(server.writeRawName("secret.exe", "outside the folder"));
    ASSERT_TRUE(server.writeRawName("HQ/.sub/x.exe", "in a hidden folder"));
    ASSERT_TRUE(server.listAlso(QStringLiteral("HQ"), "../secret.exe"));
    ASSERT_TRUE(server.listAlso(QStringLiteral("HQ"), ".sub/x.exe"));
    const QList<QByteArray> hostile = {"UPD\\..\\x.exe", "UPD\r.exe", "UPD\n.exe", "UPD\tbell.exe"};
    for (const QByteArray& name : hostile)
        ASSERT_TRUE(server.writeRawName("HQ/" + name, "hostile"));
    ASSERT_TRUE(server.writeRawName("HQ/a,UPD1.exe", "comma"));
    ASSERT_TRUE(server.writeRawName("HQ/" + platform::Cp950::encode(QStringLiteral("UPD新版.exe")), "big5"));
    ASSERT_TRUE(server.writeRawName("HQ/z.exe", "last"));
    QDir(folder.path()).mkpath(QStringLiteral("IN"));
    writeBytes(QStringLiteral("IN/UPD1.exe"), "stale");

    QStringList names;
    QString message;
    EXPECT_TRUE(getDir(QStringLiteral("*.exe"), QStringLiteral("HQ"), names, message)) << message.toStdString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("UPD新版.exe"), QStringLiteral("a,UPD1.exe"), QStringLiteral("z.exe")}));
    EXPECT_EQ(skipped, (QStringList{QStringLiteral("../secret.exe"), QStringLiteral(".sub/x.exe"),
                                    QStringLiteral("UPD\tbell.exe"), QStringLiteral("UPD\n.exe"),
                                    QStringLiteral("UPD\r.exe"), QStringLiteral("UPD\\..\\x.exe")}));
    QStringList local = QDir(path(QStringLiteral("IN"))).entryList(QDir::Files);
    local.sort();
    EXPECT_EQ(local, (QStringList{QStringLiteral("UPD1.exe"), QStringLiteral("UPD新版.exe"), QStringLiteral("a,UPD1.exe"),
                                  QStringLiteral("z.exe")}));
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD1.exe")), QByteArray("stale"));
    EXPECT_EQ(readBytes(QStringLiteral("IN/z.exe")), QByteArray("last"));
    const QByteArray log = server.log();
    EXPECT_FALSE(log.contains("RETR ../") || log.contains("RETR .sub") || log.contains("RETR UPD\\..")) << log.toStdString();

    // Only hostile names match: nothing to fetch, and they are still named.
    names.clear();
    EXPECT_FALSE(getDir(QStringLiteral("UPD?.exe"), QStringLiteral("HQ"), names, message));
    EXPECT_EQ(message, QStringLiteral("沒有下載檔案.."));
    EXPECT_EQ(skipped, (QStringList{QStringLiteral("UPD\n.exe"), QStringLiteral("UPD\r.exe")}));
}

TEST(FtpNames, ShownNamesCannotBreakALogLine)
{
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("UPD\r\n2024-01-01 => x\t.exe")),
              QStringLiteral("UPD<0D><0A>2024-01-01 => x<09>.exe"));
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("日結.txt")), QStringLiteral("日結.txt"));
}

TEST_F(FtpTransfers, ConnectTcpAsksTheSocketToConnect)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTcpSocket socket;
    EXPECT_TRUE(basFTP::ConnectTCP(QStringLiteral("127.0.0.1"), listener.serverPort(), &socket));
    EXPECT_NE(socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(socket.peerPort(), listener.serverPort());

    EXPECT_FALSE(basFTP::ConnectTCP(QStringLiteral("127.0.0.1"), 1, nullptr));
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("fmQMSQ_ConnectTCP")));
}

}  // namespace
