#include "FreePort.h"
#include "FtpServer.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <Clock.h>
#include <Cp950.h>
#include <SettingsStore.h>
#include <UploadMarks.h>
#include <basFTP.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <sys/stat.h>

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

    bool getDir(const QString& pattern, const QString& remoteDir, QStringList& names, QString& message,
                const basFTP::GetDirLimits& limits = {})
    {
        QDir(folder.path()).mkpath(QStringLiteral("IN"));
        report = {};
        return basFTP::FTP_GetDir(path(QStringLiteral("IN")), pattern, names, report, FtpServer::host(),
                                  FtpServer::user(), FtpServer::password(), remoteDir, message, limits);
    }
    basFTP::GetDirReport report;
    // The failed names of the last getDir as "name=why".
    QStringList failures() const
    {
        QStringList list;
        for (const auto& failed : report.failed)
            list.append(failed.name + u'=' + failed.why);
        return list;
    }
    // What the local folder holds, temporary files included.
    QStringList localNames() const
    {
        return QDir(path(QStringLiteral("IN"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot, QDir::Name);
    }

    bool putToHost(const QString& host, QString& message)
    {
        return basFTP::FTP_put(path(QStringLiteral("a.txt")), QStringLiteral("a.txt"), host, FtpServer::user(),
                               FtpServer::password(), QString(), message);
    }

    // The files the server took data for (whole or cut), under any name.
    static qsizetype storesOn(const FtpServer& server)
    {
        const QList<FtpServer::Closing> closings = server.closings();
        return std::count_if(closings.cbegin(), closings.cend(), [](const FtpServer::Closing& closing) {
            return closing.event == "stored" || closing.event == "cut";
        });
    }

    // An upload's failure for want of the server's confirmation, with the
    // seconds waited for it.
    static bool saysNotConfirmed(const QString& message)
    {
        const QString pattern = QRegularExpression::escape(basFTP::kNotConfirmed).replace(QStringLiteral("\\%1"), QStringLiteral("\\d+"));
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(message).hasMatch();
    }

    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // An upload in active mode into the login folder, its steps told to the
    // hooks.
    bool putWith(const QString& name, const basFTP::UploadHooks& hooks, QString& message)
    {
        return basFTP::PutFileInMode(false, path(name), name, FtpServer::host(), FtpServer::user(),
                                     FtpServer::password(), QString(), message, hooks);
    }

    // Hooks that keep in recorded what an upload's mark would: the copy's
    // record at each step, and the refusals of its rename.
    static void recordInto(platform::FtpClient::EarlierCopy& recorded, basFTP::UploadHooks& hooks)
    {
        hooks.recordCopy = [&recorded](const platform::FtpClient::EarlierCopy& copy) {
            recorded = copy;
            return true;
        };
        hooks.renameRefused = [&recorded](const platform::FtpClient::EarlierCopy& copy) {
            if (recorded.temporaryName == copy.temporaryName)
                recorded.refusals = copy.refusals;
        };
    }
    // A record hook that keeps the names whose rename was asked, as shown.
    static std::function<bool(const platform::FtpClient::EarlierCopy&)> renamesAskedInto(
        QList<QByteArray>& asked, std::function<QByteArray(const QByteArray&)> shown = {})
    {
        return [&asked, shown](const platform::FtpClient::EarlierCopy& copy) {
            if (copy.stage == platform::FtpClient::EarlierCopy::Stage::RenameAsked)
                asked.append(shown ? shown(copy.temporaryName) : copy.temporaryName);
            return true;
        };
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
// up under a temporary name and is renamed then, over yesterday's copy. A
// server whose rename does not replace a file of the name loses that file
// first; one that has no rename command gets the file under its name,
// without the temporary copy, and the log says once that a cut transfer
// can lie there. The log says that yesterday's copy was replaced, or
// deleted first.
TEST_F(FtpTransfers, AnUploadTakesItsNameOnlyWhenComplete)
{
    writeBytes(QStringLiteral("ZANLOG240305_001.txt"), dayEnd);
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        bool ownName;  // the file goes under its own name
        QString older = basFTP::kNameReplaced;  // what the log says of the older copy
    } cases[] = {
        {"renames", {}, false},
        {"its rename does not replace", {.renameDoesNotReplace = true}, false, basFTP::kNameDeleted},
        {"has no rename command", {.renameUnsupported = true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        ASSERT_TRUE(server.writeRawName("ZANLOG240305_001.txt", "an older copy"));
        QString message;
        EXPECT_TRUE(put(QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("ZANLOG240305_001.txt"), QString(), message));
        EXPECT_EQ(message, QString());
        EXPECT_EQ(fileBytes(server.path(QStringLiteral("ZANLOG240305_001.txt"))), dayEnd);
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("ZANLOG240305_001.txt")});
        const QByteArray log = server.log();
        EXPECT_EQ(server.temporaryStores("ZANLOG240305_001.txt"), 1) << log.toStdString();
        EXPECT_EQ(log.contains("STOR ZANLOG240305_001.txt"), c.ownName) << log.toStdString();
        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("ZANLOG240305_001.txt")), QStringList{FtpServer::wholeOf(dayEnd)});
        const QString said = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_EQ(said.count(basFTP::kSentUnderOwnName), c.ownName ? 1 : 0) << said.toStdString();
        EXPECT_EQ(said.count(c.older + QStringLiteral("127.0.0.1/ZANLOG240305_001.txt")), 1) << said.toStdString();
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// A server that takes no name beginning with "." refuses the temporary
// name: the file goes under the other one, "~<name>.part", and is renamed,
// never stored under its own name; the log says why once for the server's
// folder, with the server's answer, not at every file.
TEST_F(FtpTransfers, AServerThatRefusesDotNamesGetsTheFileUnderTheOtherTemporaryName)
{
    FtpServer server(FtpServer::BothModes, {.refuseDotNames = true});
    useServer(server);
    for (const char* name : {"ZANLOG240305_001.txt", "ZANLOG240306_001.txt"}) {
        writeBytes(QString::fromLatin1(name), dayEnd);
        QString message;
        EXPECT_TRUE(put(QString::fromLatin1(name), QString::fromLatin1(name), QString(), message)) << message.toStdString();
        EXPECT_EQ(server.arrivalsUnder(QString::fromLatin1(name)), QStringList{FtpServer::wholeOf(dayEnd)});
        const QRegularExpression tilde(QStringLiteral("STOR ~%1\\.[a-z0-9]{10}\\.part").arg(QRegularExpression::escape(QString::fromLatin1(name))));
        EXPECT_TRUE(tilde.match(QString::fromLatin1(server.log())).hasMatch()) << server.log().toStdString();
        EXPECT_FALSE(server.log().contains("STOR " + QByteArray(name))) << server.log().toStdString();
    }
    EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("ZANLOG240306_001.txt")}));
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")),
              QStringLiteral("2024-03-05 14:05:09 => ") + basFTP::kDotNameRefused +
                  QStringLiteral("127.0.0.1/(伺服器回應:553 Names beginning with a dot are not allowed.)\r\n"));
}

// A refusal for now of the temporary name (a 451, a 425 when the server
// cannot open the data connection) is a failed try, said with the server's
// own answer: the file is not sent under another name and nothing is left
// on the server. A transfer under the file's own name (a server that has
// no rename command) whose 226 never came is removed from the server.
TEST_F(FtpTransfers, ARefusalForNowIsAFailedTryAndACutTransferIsRemoved)
{
    basFTP::gConnection.responseTimeoutMs = 2000;
    basFTP::gConnection.confirmationWaitMs = 3000;
    writeBytes(QStringLiteral("ZANLOG240305_001.txt"), dayEnd);
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QString failure;
    } cases[] = {
        {"a passing 451",
         {.firstStorAnswer = "451 Local error in processing."},
         QStringLiteral("無法存取檔案(伺服器回應:451 Local error in processing.)")},
        {"a 425", {.firstStorAnswer = "425 Can't open data connection."},
         QStringLiteral("無法存取檔案(伺服器回應:425 Can't open data connection.)")},
        {"no rename command, its 226 under the file's own name never comes",
         {.withholdAnswerTo = "STOR ZANLOG240305_001.txt", .renameUnsupported = true}, basFTP::kNotConfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        QString message;
        EXPECT_FALSE(put(QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("ZANLOG240305_001.txt"), QString(),
                         message));
        if (c.failure == basFTP::kNotConfirmed) {
            EXPECT_TRUE(saysNotConfirmed(message)) << message.toStdString();
        } else {
            EXPECT_EQ(message, c.failure);
        }
        EXPECT_FALSE(server.log().contains("STOR ~")) << server.log().toStdString();
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << server.log().toStdString();
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// Logins that fail say what kept them: a server that refuses the connection
// (a 421 greeting) with its answer, at once; something on the port that is
// no FTP server (it closes at once, greets as a web server does, with its
// headers after its status line, or sends another service's banner and
// waits for the client's word), with the first line it sent, at once, not
// after the greeting's wait; "無法登入FTP" only for a refused user or
// password.
TEST_F(FtpTransfers, ALoginThatFailsSaysWhatKeptIt)
{
    writeBytes(QStringLiteral("a.txt"), dayEnd);
    using AfterTheLine = testsupport::OneLineServer::AfterTheLine;
    const QString notFtp = QStringLiteral("FTP主機沒有以FTP回應(該埠上可能不是FTP服務):127.0.0.1");
    const struct {
        QByteArray greeting;
        AfterTheLine after;
        QString said;
    } cases[] = {
        {"421 Too many connections (8) from this IP\r\n", AfterTheLine::Closes,
         QStringLiteral("FTP主機暫時不接受登入:127.0.0.1(伺服器回應:421 Too many connections (8) from this IP)")},
        {"", AfterTheLine::Closes, notFtp},
        {"HTTP/1.1 400 Bad Request\r\n", AfterTheLine::Closes,
         notFtp + QStringLiteral("(伺服器回應:HTTP/1.1 400 Bad Request)")},
        {"HTTP/1.1 400 Bad Request\r\nServer: nginx\r\nContent-Length: 0\r\n\r\n", AfterTheLine::Closes,
         notFtp + QStringLiteral("(伺服器回應:HTTP/1.1 400 Bad Request)")},
        {"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", AfterTheLine::Waits,
         notFtp + QStringLiteral("(伺服器回應:SSH-2.0-OpenSSH_9.2p1 Debian-2)")},
        // An FTP greeting of several lines, whose lines between its first
        // and its last are any text, that never ends: an FTP server that
        // does not answer, said after the greeting's wait.
        {"220-Welcome\r\nthe store's server\r\n", AfterTheLine::Waits, QStringLiteral("FTP主機沒有回應:127.0.0.1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.greeting.constData());
        testsupport::OneLineServer server(c.greeting, c.after);
        ASSERT_NE(server.port(), 0);
        basFTP::gConnection.controlPort = server.port();
        QElapsedTimer clock;
        clock.start();
        QString message;
        EXPECT_FALSE(putToHost(FtpServer::host(), message));
        EXPECT_EQ(message, c.said);
        if (c.said.contains(QStringLiteral("沒有回應"))) {
            EXPECT_GE(clock.elapsed(), basFTP::gConnection.connectTimeoutMs) << "an FTP server is given its time";
        } else {
            EXPECT_LT(clock.elapsed(), 4000) << "said at once, not after a time-out";
        }
    }
    FtpServer server;
    useServer(server);
    QString message;
    EXPECT_FALSE(put(QStringLiteral("a.txt"), QStringLiteral("a.txt"), QString(), message, QStringLiteral("wrong")));
    EXPECT_EQ(message, QStringLiteral("無法登入FTP"));
}

// A server out of room keeps part of the file and answers 226 all the same:
// the upload is no delivery when the server tells another size for its
// temporary name, and the cut copy is removed, never renamed (with or
// without renames, no cut file lies under the final name); a server that
// tells no size is held to the size its listing gives, also where it lists
// every name upper-cased. One that keeps nothing (550 to SIZE
// of the name just stored, and its listing names none) got nothing; one
// that answers 550 to SIZE of a file its listing holds is taken at its 226.
// A rename answered 250 after the temporary copy was confirmed whole is the
// delivery, also where head office's import takes the file away at once
// (the server drops it after the rename). A server that answers 550 to
// SIZE of the copy and refuses its listing confirms nothing: the copy goes
// and the upload fails. Under the file's own name (no rename command) the
// 226 is the delivery only where the name then holds the file's size: a
// server that kept part of it there had no delivery, and the cut file goes.
TEST_F(FtpTransfers, AnUploadCountsOnlyWhenTheServerHoldsItWhole)
{
    writeBytes(QStringLiteral("ZANLOG240305_001.txt"), dayEnd);
    const QString notWhole = QStringLiteral("伺服器上的檔案大小與上傳的不符");
    const QString lost = QStringLiteral("伺服器上沒有上傳的檔案");
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QString failure;  // "" when stored
        QStringList left;  // on the server afterwards
    } cases[] = {
        {"keeps part", {.keptUploadBytes = 5}, notWhole, {}},
        {"keeps part, refuses renames", {.refuseRename = true, .keptUploadBytes = 5}, notWhole, {}},
        {"keeps part, tells no size", {.refuseSize = true, .keptUploadBytes = 5}, notWhole, {}},
        {"keeps part, tells no size, lists names upper-cased",
         {.refuseSize = true, .keptUploadBytes = 5, .upperCaseListings = true},
         notWhole,
         {}},
        {"keeps it whole", {.keptUploadBytes = dayEnd.size()}, QString(), {QStringLiteral("ZANLOG240305_001.txt")}},
        {"keeps nothing", {.keepNothing = true}, lost, {}},
        {"keeps nothing, refuses renames", {.refuseRename = true, .keepNothing = true}, lost, {}},
        {"tells no size of a file its listing holds",
         {.announcedSizes = {{QStringLiteral(".ZANLOG240305_001.txt.*.part"), -1}}},
         QString(),
         {QStringLiteral("ZANLOG240305_001.txt")}},
        {"head office takes it at once", {.hotFolder = "ZANLOG*"}, QString(), {}},
        {"head office takes it at once, no size told", {.refuseSize = true, .hotFolder = "ZANLOG*"}, QString(), {}},
        {"tells no size of the copy and refuses its listing",
         {.announcedSizes = {{QStringLiteral(".ZANLOG240305_001.txt.*.part"), -1}},
          .listingReply = "550 Permission denied."},
         basFTP::kSizeNotTold,
         {}},
        {"keeps part under its own name, no rename command",
         {.keptUploadBytes = 5, .renameUnsupported = true, .keptUploadOf = "ZANLOG*"},
         notWhole,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        QString message;
        EXPECT_EQ(put(QStringLiteral("ZANLOG240305_001.txt"), QStringLiteral("ZANLOG240305_001.txt"), QString(), message),
                  c.failure.isEmpty());
        EXPECT_EQ(message, c.failure);
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), c.left);
        EXPECT_FALSE(server.log().contains("RNTO") && c.failure == notWhole) << "a cut copy is never renamed";
        const QString log = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_TRUE(c.failure.isEmpty() ? !log.contains(QStringLiteral("伺服器上")) : log.contains(c.failure));
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// The connection goes with the rename's answer owed: the server renamed the
// export and closed the connection (or fell silent) before its 250, or
// closed it at RNFR, before renaming anything, or right after its 350, so
// that RNTO went alone in a new login ("503 Bad sequence": no refusal of
// renames). The upload asks at once, in a new login: a temporary name gone
// just after the server took the rename up was renamed (also on a server
// that takes up any RNFR and looks at RNTO), one still there is renamed
// again, RNFR first, and so is one the server cannot show (it tells no
// size and lists no name beginning with "."), RNFR asking whether it is
// there. So is a copy whose every byte went and whose 226 never
// came, or came only after the wait for it ran out (a head office that
// scans each file first): the server holding it at the export's size, it
// is renamed, not sent again. The export arrives once, whole, also where
// head office takes it the moment it has its name, and the upload is a
// delivery; the rename was told before it was asked.
TEST_F(FtpTransfers, AnAnswerLostWithTheWholeCopyIsAskedAboutAtOnce)
{
    basFTP::gConnection.confirmationWaitMs = 3000;  // the wait ends 10 seconds after the store began
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        char first;        // the temporary name's first character
        QStringList left;  // on the server afterwards
        int asked = 1;     // the rename told asked (again once the server had taken it up)
    } cases[] = {
        {"renamed, then dropped; head office takes it at once",
         {.hotFolder = "ZANLOG*", .dropConnectionAt = "RNTO"}, '.', {}},
        {"renamed, then dropped; names beginning with \".\" refused",
         {.hotFolder = "ZANLOG*", .refuseDotNames = true, .dropConnectionAt = "RNTO"}, '~', {}},
        {"renamed, then dropped; kept under its name", {.dropConnectionAt = "RNTO"}, '.', {name}},
        {"renamed, its answer withheld", {.withholdAnswerTo = "RNTO", .hotFolder = "ZANLOG*"}, '.', {}},
        {"dropped at RNFR, nothing renamed", {.hotFolder = "ZANLOG*", .dropConnectionAt = "RNFR"}, '.', {}},
        {"dropped after the 350, nothing renamed", {.hotFolder = "ZANLOG*", .dropConnectionAt = "350"}, '.', {}, 2},
        {"no size told, no dot names listed; dropped at RNTO, nothing renamed",
         {.refuseSize = true, .hotFolder = "ZANLOG*", .dropConnectionAt = "RNTO-undone", .hideDotNames = true},
         '.', {}},
        {"any RNFR taken up; renamed, then dropped",
         {.hotFolder = "ZANLOG*", .dropConnectionAt = "RNTO", .rnfrAlwaysTaken = true}, '.', {}},
        {"the copy's 226 never comes", {.withholdAnswerTo = "STOR", .hotFolder = "ZANLOG*"}, '.', {}},
        {"the copy's 226 comes after the wait", {.hotFolder = "ZANLOG*", .confirmAfterMs = 12000}, '.', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        QList<QByteArray> renamesAsked;
        QList<basFTP::Delivery> deliveries;
        basFTP::UploadHooks hooks;
        hooks.recordCopy = renamesAskedInto(renamesAsked);
        hooks.delivered = [&](basFTP::Delivery how) { deliveries.append(how); };
        QString message;
        EXPECT_TRUE(putWith(name, hooks, message))
            << message.toStdString() << server.log().toStdString();
        EXPECT_EQ(message, QString());
        EXPECT_EQ(server.arrivalsUnder(name), QStringList{FtpServer::wholeOf(dayEnd)}) << server.log().toStdString();
        EXPECT_EQ(storesOn(server), 1) << "sent once";
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), c.left);
        ASSERT_EQ(renamesAsked.size(), c.asked) << "RNFR again in the new login";
        EXPECT_TRUE(renamesAsked.first().startsWith(c.first) &&
                    FtpServer::isTemporaryOf(QString::fromLatin1(renamesAsked.first()), name))
            << renamesAsked.first().toStdString();
        EXPECT_EQ(renamesAsked.count(renamesAsked.first()), c.asked) << "one copy";
        EXPECT_EQ(deliveries, QList<basFTP::Delivery>{basFTP::Delivery::Answered});
        EXPECT_FALSE(server.log().contains("STOR " + name.toLatin1())) << "never under its own name";
    }
}

// A rename the server refuses leaves the whole copy under its temporary
// name, renamed a few seconds later, RNFR first: refused once (a file a
// virus scanner holds), the export arrives once, whole, and nothing is sent
// under its own name, also where the server tells no size and lists no
// name beginning with "." (the copy's absence from its listing would say
// nothing: RNFR asks whether it is there). A rename the server did but
// answered 550 is found done by the copy's absence: nothing under the name
// is deleted or sent again. Only a server that has no rename command (500)
// gets the file under its own name, at once. A server whose rename does not
// replace a file of the name loses that file, once the copy is known not
// renamed.
TEST_F(FtpTransfers, ARefusedRenameSendsTheFileUnderItsOwnNameOnlyWhereRenamesAreRefusedAsSuch)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    const QByteArray inUse = "550 The process cannot access the file because it is being used by another process.";
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        bool ownName;    // the file goes under its own name
        int renames;     // RNTOs asked
        QByteArray older = {};  // under the name before
    } cases[] = {
        {"refused once, a file in use", {.hotFolder = "ZANLOG*", .firstRenameAnswer = inUse}, false, 2},
        {"refused once, no size told, no dot names listed",
         {.refuseSize = true, .hotFolder = "ZANLOG*", .firstRenameAnswer = inUse, .hideDotNames = true}, false, 2},
        {"renamed, answered 550", {.hotFolder = "ZANLOG*", .firstRenameAnswer = inUse, .firstRenameDone = true},
         false, 1},
        {"renamed, answered 550, kept under its name", {.firstRenameAnswer = inUse, .firstRenameDone = true}, false, 1},
        {"no rename command", {.hotFolder = "ZANLOG*", .renameUnsupported = true}, true, 0},
        {"a rename that does not replace", {.renameDoesNotReplace = true}, false, 2, "yesterday's export"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        if (!c.older.isEmpty()) {
            ASSERT_TRUE(server.writeRawName(name.toLatin1(), c.older));
        }
        QElapsedTimer clock;
        clock.start();
        QString message;
        EXPECT_TRUE(put(name, name, QString(), message)) << message.toStdString() << server.log().toStdString();
        const QByteArray log = server.log();
        EXPECT_EQ(server.arrivalsUnder(name), QStringList{FtpServer::wholeOf(dayEnd)}) << log.toStdString();
        EXPECT_EQ(log.contains("STOR " + name.toLatin1()), c.ownName) << log.toStdString();
        EXPECT_EQ(log.count("RNTO " + name.toLatin1()), c.renames) << log.toStdString();
        EXPECT_FALSE(log.contains("DELE " + name.toLatin1()) && c.older.isEmpty()) << "nothing of head office's deleted";
        EXPECT_EQ(server.temporariesOf(QString(), name), QStringList()) << "no copy left behind";
        if (c.behaviour.renameUnsupported) {
            EXPECT_LT(clock.elapsed(), 4000) << "at once";
        }
        const QString said = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_EQ(said.count(basFTP::kSentUnderOwnName), c.ownName ? 1 : 0) << said.toStdString();
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// A rename the server took up (350 to RNFR) and refused at every try of a
// call leaves the whole copy under its temporary name, recorded as asked,
// however the refusal is worded (a 450; a 550 "being used by another
// process" of a server whose scanner holds each new file, also where it
// holds it for 20 seconds after the copy closed, past the call's three
// tries), or refused RNFR itself so (its scanner consulted already there):
// the call fails saying the rename was refused for now, with the server's
// answer, and the next try
// renames that copy, RNFR first, without sending the file again. Head
// office takes it once, whole, and nothing ever goes under its own name.
TEST_F(FtpTransfers, ACopyWhoseRenameWasRefusedIsRenamedAtTheNextTry)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    const QByteArray inUse = "550 The process cannot access the file because it is being used by another process.";
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QByteArray answer;
        QString words = basFTP::kRenameRefusedForNow;  // RNTO refused after the 350
    } cases[] = {
        {"refused for now", {.hotFolder = "ZANLOG*", .firstRenameAnswer = "450 File busy.", .renameAnswerTimes = 3},
         "450 File busy."},
        {"a file in use at every try", {.hotFolder = "ZANLOG*", .firstRenameAnswer = inUse, .renameAnswerTimes = 3},
         inUse},
        {"held for 20 seconds after it closed", {.hotFolder = "ZANLOG*", .busyAfterClosingMs = 20000}, inUse},
        {"RNFR refused for 20 seconds after it closed", {.hotFolder = "ZANLOG*", .rnfrBusyAfterClosingMs = 20000},
         inUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        platform::FtpClient::EarlierCopy recorded;
        basFTP::UploadHooks hooks;
        recordInto(recorded, hooks);
        QString message;
        EXPECT_FALSE(putWith(name, hooks, message));
        QElapsedTimer sinceStored;  // the copy was closed before the call ended
        sinceStored.start();
        EXPECT_EQ(message, c.words + QStringLiteral("(伺服器回應:%1)").arg(QString::fromLatin1(c.answer)))
            << server.log().toStdString();
        // The next try comes once the scanner let go of the copy.
        const int holdMs = std::max(c.behaviour.busyAfterClosingMs, c.behaviour.rnfrBusyAfterClosingMs);
        QThread::msleep(ulong(std::max<qint64>(0, holdMs + 1000 - sinceStored.elapsed())));
        EXPECT_EQ(recorded.stage, platform::FtpClient::EarlierCopy::Stage::RenameAsked)
            << "the copy is whole, not renamed";
        EXPECT_EQ(server.temporariesOf(QString(), name), QStringList{QString::fromLatin1(recorded.temporaryName)});
        EXPECT_EQ(server.arrivalsUnder(name), QStringList());

        QList<basFTP::Delivery> deliveries;
        hooks.earlier = recorded;
        hooks.delivered = [&](basFTP::Delivery how) { deliveries.append(how); };
        EXPECT_TRUE(putWith(name, hooks, message))
            << message.toStdString() << server.log().toStdString();
        EXPECT_EQ(deliveries, QList<basFTP::Delivery>{basFTP::Delivery::FoundOnServer});
        EXPECT_EQ(server.arrivalsUnder(name), QStringList{FtpServer::wholeOf(dayEnd)});
        EXPECT_EQ(storesOn(server), 1) << "sent once";
        EXPECT_FALSE(server.log().contains("STOR " + name.toLatin1())) << "never under its own name";
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(basFTP::kSentUnderOwnName), 0);
    }
}

// Where nothing shows that the export arrived, it is not sent again, nor
// under its own name: a server that refuses RNFR (an account without the
// right to rename, a first refusal) does not get it yet, the whole copy
// waiting under its temporary name, recorded as asked, the call saying the
// rename was refused and what to do; and a copy the server cannot show (it
// tells no size and lists no name beginning with ".") whose rename an
// earlier try saw taken up, and that RNFR no longer finds, may have been
// renamed and taken by head office at once: the call asks RNFR once, fails
// saying the delivery is not known (not the server's "No such file"), the
// record still saying the rename was taken up, and nothing is stored.
TEST_F(FtpTransfers, NothingGoesAgainWhereNothingShowsTheExportArrived)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    using Stage = platform::FtpClient::EarlierCopy::Stage;
    const QByteArray dotted = ".ZANLOG240305_001.txt.k2v9q4m1x7.part";
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        platform::FtpClient::EarlierCopy earlier;
        QString message;
        Stage recorded;   // the record afterwards
        int stores;       // the copies stored
        int copiesLeft;   // under a temporary name afterwards
        int renamesAsked;
    } cases[] = {
        {"every RNFR refused", {.refuseRename = true, .hotFolder = "ZANLOG*"}, {},
         basFTP::kRenameRefused + QStringLiteral("(伺服器回應:550 Not enough privileges.)"), Stage::RenameAsked, 1, 1, 3},
        {"taken up, not shown, and gone", {.refuseSize = true, .hotFolder = "ZANLOG*", .hideDotNames = true},
         {dotted, Stage::RenameTakenUp}, basFTP::kDeliveryUnknown, Stage::RenameTakenUp, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        platform::FtpClient::EarlierCopy recorded = c.earlier;
        basFTP::UploadHooks hooks;
        hooks.earlier = c.earlier;
        recordInto(recorded, hooks);
        QString message;
        EXPECT_FALSE(putWith(name, hooks, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(recorded.stage, c.recorded);
        EXPECT_EQ(storesOn(server), c.stores) << server.log().toStdString();
        EXPECT_EQ(server.log().count("RNFR "), c.renamesAsked) << server.log().toStdString();
        EXPECT_EQ(server.temporariesOf(QString(), name).size(), c.copiesLeft);
        EXPECT_EQ(server.arrivalsUnder(name), QStringList());
        EXPECT_FALSE(server.log().contains("STOR " + name.toLatin1())) << "never under its own name";
        EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(basFTP::kSentUnderOwnName), 0);
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// An account that may store but not rename refuses RNFR of every copy for
// good: once it has refused the very copy for some minutes of a run's
// steady clock, across tries, or in a run before this one and again now
// (a restart between), the export goes under its own name, the copy
// removed first, and the log says once for the folder that renames were
// refused and what to do. A scanner that refuses RNFR of each new file for
// 20 seconds still waits, the tries a minute or so apart, and also where
// the PC's clock is set forward four minutes between them (that is no
// refusal's minutes): its copy is renamed. Each time head office takes the
// export once, whole, and nothing is delivered before it.
TEST_F(FtpTransfers, AnAccountThatMayNotRenameGetsTheFileUnderItsOwnNameOnceTheRefusalLasts)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    const QString inUse =
        QStringLiteral("550 The process cannot access the file because it is being used by another process.");
    const QString noRight = QStringLiteral("550 Not enough privileges.");
    enum class Between { Waited, Restarted, ClockSetForward };
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QString refusal;
        QString words;  // of each refusal, as the server gave it
        bool ownName;
        Between between;
        qint64 betweenTriesMs;
        int tries;  // the calls until the export is delivered (0: as the server's scanner lets go)
    } cases[] = {
        {"an account that may not rename", {.refuseRename = true, .hotFolder = "ZANLOG*"}, noRight,
         basFTP::kRenameRefused, true, Between::Waited, 100000, 3},
        {"an account that may not rename, restarted between", {.refuseRename = true, .hotFolder = "ZANLOG*"},
         noRight, basFTP::kRenameRefused, true, Between::Restarted, 1000, 2},
        {"a scanner that refuses RNFR for 20 seconds", {.hotFolder = "ZANLOG*", .rnfrBusyAfterClosingMs = 20000},
         inUse, basFTP::kRenameRefusedForNow, false, Between::Waited, 70000, 0},
        {"a scanner, the PC's clock set forward between",
         {.hotFolder = "ZANLOG*", .rnfrBusyAfterClosingMs = 20000}, inUse, basFTP::kRenameRefusedForNow, false,
         Between::ClockSetForward, 4 * 60 * 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        platform::FtpClient::EarlierCopy recorded;
        basFTP::UploadHooks hooks;
        recordInto(recorded, hooks);
        bool delivered = false;
        int tries = 0;
        while (tries < 5 && !delivered) {
            hooks.earlier = recorded;
            QString message;
            delivered = putWith(name, hooks, message);
            ++tries;
            if (!delivered) {
                EXPECT_EQ(message, c.words + QStringLiteral("(伺服器回應:%1)").arg(c.refusal));
                EXPECT_EQ(server.arrivalsUnder(name), QStringList());
            }
            switch (c.between) {
            case Between::Waited:
                platform::Clock::advance(c.betweenTriesMs);
                break;
            case Between::Restarted:
                recorded.refusals.run = "an earlier run";
                break;
            case Between::ClockSetForward:
                platform::Clock::setFixed(platform::Clock::now().addMSecs(c.betweenTriesMs));
                break;
            }
        }
        platform::Clock::useSystemTime();
        EXPECT_TRUE(delivered) << server.log().toStdString();
        if (c.tries > 0) {
            EXPECT_EQ(tries, c.tries);
        }
        EXPECT_EQ(server.arrivalsUnder(name), QStringList{FtpServer::wholeOf(dayEnd)});
        EXPECT_EQ(server.log().contains("STOR " + name.toLatin1()), c.ownName) << server.log().toStdString();
        EXPECT_EQ(storesOn(server), c.ownName ? 2 : 1) << "the copy once, and the export under its own name";
        EXPECT_EQ(server.temporariesOf(QString(), name), QStringList()) << "no copy left behind";
        const QString said = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_EQ(said.count(basFTP::kRenamesRefusedForGood), c.ownName ? 1 : 0) << said.toStdString();
        EXPECT_FALSE(said.contains(basFTP::kSentUnderOwnName));
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// A store under the export's own name that an earlier try began and never
// saw answered (a power cut inside it) is taken up at once: where the
// server tells the export's very size under the name (SIZE, or its
// listing's line of the name), that store was whole and nothing goes;
// otherwise (a cut file there, nothing, another case's file on a server
// that tells case apart, or a try of an earlier version of the export) the
// export goes under its own name again, never back through a copy and its
// rename, and the log says so. Head office ends with the export whole.
TEST_F(FtpTransfers, AStoreUnderItsOwnNameThatARunLeftIsTakenUpAtOnce)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    using Stage = platform::FtpClient::EarlierCopy::Stage;
    const QByteArray cut = dayEnd.left(5);
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QByteArray laid;  // under the name ("": nothing)
        QByteArray laidName = "ZANLOG240305_001.txt";
        bool earlierVersion = false;
        bool sentAgain = true;
    } cases[] = {
        {"a cut file under the name", {}, cut},
        {"nothing under the name", {}, {}},
        {"the whole export there", {}, dayEnd, "ZANLOG240305_001.txt", false, false},
        {"the whole export there, no size told but by its listing", {.refuseSize = true}, dayEnd,
         "ZANLOG240305_001.txt", false, false},
        {"the export's size in another case there, no size told", {.refuseSize = true}, dayEnd,
         "zanlog240305_001.txt"},
        {"the export's size there, a try of an earlier version", {}, dayEnd, "ZANLOG240305_001.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        if (!c.laid.isEmpty()) {
            ASSERT_TRUE(server.writeRawName(c.laidName, c.laid));
        }
        basFTP::UploadHooks hooks;
        hooks.earlier = {name.toLatin1(), Stage::UnderOwnName};
        hooks.earlier.earlierVersion = c.earlierVersion;
        platform::FtpClient::EarlierCopy recorded = hooks.earlier;
        recordInto(recorded, hooks);
        QList<basFTP::Delivery> deliveries;
        hooks.delivered = [&](basFTP::Delivery how) { deliveries.append(how); };
        QString message;
        EXPECT_TRUE(putWith(name, hooks, message)) << message.toStdString() << server.log().toStdString();
        EXPECT_EQ(deliveries, QList<basFTP::Delivery>{c.sentAgain ? basFTP::Delivery::Answered
                                                                  : basFTP::Delivery::FoundOnServer});
        EXPECT_EQ(fileBytes(server.path(name)), dayEnd);
        EXPECT_EQ(server.log().count("STOR " + name.toLatin1()), c.sentAgain ? 1 : 0) << server.log().toStdString();
        EXPECT_EQ(server.temporaryStores(name.toLatin1()), 0) << "no copy, no rename";
        EXPECT_FALSE(server.log().contains("RNFR"));
        if (c.sentAgain) {
            EXPECT_EQ(recorded.stage, Stage::UnderOwnName);
            EXPECT_FALSE(recorded.earlierVersion) << "recorded as this version's store before it";
        }
        const QString said = readText(QStringLiteral("ZAN.LOG"));
        EXPECT_EQ(said.count(basFTP::kOwnNameSentAgain), c.sentAgain ? 1 : 0) << said.toStdString();
        QFile::remove(path(QStringLiteral("ZAN.LOG")));
    }
}

// A run killed while the rename's answer was owed, on a server that tells
// no size and lists names beginning with ".": the record says the server
// took the rename up and that the listing showed the copy after its store.
// The copy gone from the listing now is evidence after the restart: the
// export is delivered, whether its name holds it or head office took it
// already, and nothing is stored or renamed again. Without that record
// nothing shows the copy went, and the delivery is not known.
TEST_F(FtpTransfers, ARenameWhoseAnswerAKillLostIsSettledByWhatTheListingShowedAfterTheStore)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    using Stage = platform::FtpClient::EarlierCopy::Stage;
    const struct {
        const char* label;
        bool listedAfterStore;
        QByteArray underTheName;  // "": head office took it
        bool delivered;
    } cases[] = {
        {"shown after its store, the name holding the export", true, dayEnd, true},
        {"shown after its store, head office took it", true, {}, true},
        {"never shown", false, dayEnd, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, {.refuseSize = true});
        useServer(server);
        if (!c.underTheName.isEmpty()) {
            ASSERT_TRUE(server.writeRawName(name.toLatin1(), c.underTheName));
        }
        basFTP::UploadHooks hooks;
        hooks.earlier = {".ZANLOG240305_001.txt.k2v9q4m1x7.part", Stage::RenameTakenUp};
        hooks.earlier.listedAfterStore = c.listedAfterStore;
        QList<basFTP::Delivery> deliveries;
        hooks.delivered = [&](basFTP::Delivery how) { deliveries.append(how); };
        QString message;
        EXPECT_EQ(putWith(name, hooks, message), c.delivered) << message.toStdString() << server.log().toStdString();
        EXPECT_EQ(deliveries, c.delivered ? QList<basFTP::Delivery>{basFTP::Delivery::FoundOnServer}
                                          : QList<basFTP::Delivery>());
        if (!c.delivered) {
            EXPECT_EQ(message, basFTP::kDeliveryUnknown);
        }
        EXPECT_EQ(storesOn(server), 0) << server.log().toStdString();
        EXPECT_FALSE(server.log().contains("RNTO"));
    }
}

// A copy the server would not remove as the export went under its own name
// (its scanner still held it) is named to the caller before its removal is
// asked, and, the scanner done with it, goes at the next upload into the
// folder: the caller is told it is gone.
TEST_F(FtpTransfers, ACopyTheScannerHeldGoesAtTheNextUpload)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    FtpServer server(FtpServer::BothModes, {.hotFolder = "ZANLOG*", .rnfrBusyAfterClosingMs = 30000,
                                            .deleBusyAfterClosingMs = 30000});
    useServer(server);
    platform::FtpClient::EarlierCopy recorded;
    basFTP::UploadHooks hooks;
    recordInto(recorded, hooks);
    QList<QByteArray> left;
    hooks.copyLeft = [&](const QByteArray& copy) {
        left.append(copy);
        return true;
    };
    hooks.copyGone = [&](const QByteArray& copy) { left.removeAll(copy); };
    QString message;
    EXPECT_FALSE(putWith(name, hooks, message));
    QElapsedTimer sinceStored;  // the copy was closed before the call ended
    sinceStored.start();
    recorded.refusals.run = "an earlier run";  // the refusal outlives a restart
    hooks.earlier = recorded;
    EXPECT_TRUE(putWith(name, hooks, message)) << message.toStdString() << server.log().toStdString();
    EXPECT_EQ(server.arrivalsUnder(name), QStringList{FtpServer::wholeOf(dayEnd)});
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(server.temporariesOf(QString(), name), QStringList{QString::fromLatin1(left.first())});
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(basFTP::kRenamesHeldForGood), 1);

    QThread::msleep(ulong(std::max<qint64>(0, 31000 - sinceStored.elapsed())));
    const QString next = QStringLiteral("ZANLOG240306_001.txt");
    writeBytes(next, dayEnd);
    basFTP::UploadHooks later;
    later.leftovers = left;
    later.copyGone = hooks.copyGone;
    putWith(next, later, message);
    EXPECT_EQ(left, QList<QByteArray>());
    EXPECT_EQ(server.temporariesOf(QString(), name), QStringList());
}

// What an earlier try of the export left on the server (the run ended
// first) is taken up before the export goes again. A copy whose store was
// under way goes, and the export is stored afresh; another sender's copy of
// the same name stays. A whole copy whose rename was asked is renamed. The
// copy gone proves the rename only where the server had taken it up (its
// 350 to RNFR, for the copy confirmed whole): the name then holding the
// export, or nothing (head office took the file the moment it had its
// name), the export is not sent again. Without that (something else
// removed the copy), whatever lies under the name proves nothing, also a
// file of the export's very size (another store's); so do another file of
// another size under the name and a cut copy: the export goes again,
// whole, twice being better than lost. A server that cannot be reached
// leaves the question as it was.
TEST_F(FtpTransfers, WhatAnEarlierTryLeftIsTakenUpBeforeTheFileGoesAgain)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    using Delivery = basFTP::Delivery;
    using Stage = platform::FtpClient::EarlierCopy::Stage;
    const QByteArray dotted = ".ZANLOG240305_001.txt.k2v9q4m1x7.part", tilde = "~ZANLOG240305_001.txt.k2v9q4m1x7.part";
    const QByteArray others = ".ZANLOG240305_001.txt.an0thers3n.part";
    const QByteArray fresh = "<fresh>";  // a new copy's temporary name
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QByteArray copy;                  // the temporary name the earlier try recorded
        Stage stage;
        QMap<QByteArray, QByteArray> on;  // what the server holds before the try
        QList<Delivery> delivered;
        QList<QByteArray> renamesAsked;   // told during the try
        bool sentAgain;
        QStringList left = {QStringLiteral("ZANLOG240305_001.txt")};  // on the server afterwards
    } cases[] = {
        {"a store under way: its cut copy goes", {}, dotted, Stage::Storing,
         {{dotted, dayEnd.left(5)}, {others, "another store's"}}, {Delivery::Answered}, {fresh}, true,
         {QString::fromLatin1(others), QStringLiteral("ZANLOG240305_001.txt")}},
        {"the whole copy under the temporary name", {}, dotted, Stage::RenameAsked, {{dotted, dayEnd}},
         {Delivery::FoundOnServer}, {}, false},
        {"the whole copy under the other temporary name", {.refuseDotNames = true}, tilde, Stage::RenameAsked,
         {{tilde, dayEnd}}, {Delivery::FoundOnServer}, {}, false},
        {"taken up, and renamed: the name holds the export", {}, dotted, Stage::RenameTakenUp,
         {{name.toLatin1(), dayEnd}}, {Delivery::FoundOnServer}, {}, false},
        {"not taken up: the name holds another sender's file of its size", {}, dotted, Stage::RenameAsked,
         {{name.toLatin1(), QByteArray(dayEnd.size(), 'B')}}, {Delivery::Answered}, {fresh}, true},
        {"taken up, and renamed: head office took it", {}, dotted, Stage::RenameTakenUp, {},
         {Delivery::FoundOnServer}, {}, false, {}},
        {"not taken up: head office took it, or the copy went otherwise", {}, dotted, Stage::RenameAsked, {},
         {Delivery::Answered}, {fresh}, true},
        {"another file under the name", {}, dotted, Stage::RenameAsked,
         {{name.toLatin1(), "another day's export, longer"}}, {Delivery::Answered}, {fresh}, true},
        {"taken up, and another file under the name", {}, dotted, Stage::RenameTakenUp,
         {{name.toLatin1(), "another day's export, longer"}}, {Delivery::Answered}, {fresh}, true},
        {"a cut copy under the temporary name", {}, dotted, Stage::RenameTakenUp, {{dotted, dayEnd.left(5)}},
         {Delivery::Answered}, {fresh}, true},
        {"taken up, the whole copy not shown: no size told, no dot names listed",
         {.refuseSize = true, .hideDotNames = true}, dotted, Stage::RenameTakenUp, {{dotted, dayEnd}},
         {Delivery::FoundOnServer}, {}, false},
        {"asked, the whole copy not shown: no size told, no dot names listed",
         {.refuseSize = true, .hideDotNames = true}, dotted, Stage::RenameAsked, {{dotted, dayEnd}},
         {Delivery::FoundOnServer}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        useServer(server);
        for (auto file = c.on.cbegin(); file != c.on.cend(); ++file)
            ASSERT_TRUE(server.writeRawName(file.key(), file.value()));
        QList<QByteArray> renamesAsked;
        QList<Delivery> deliveries;
        basFTP::UploadHooks hooks;
        hooks.earlier = {c.copy, c.stage};
        hooks.recordCopy = renamesAskedInto(renamesAsked, [&](const QByteArray& temporary) {
            return temporary == c.copy || temporary == others ? temporary : fresh;
        });
        hooks.delivered = [&](Delivery how) { deliveries.append(how); };
        QString message;
        EXPECT_TRUE(putWith(name, hooks, message))
            << message.toStdString() << server.log().toStdString();
        EXPECT_EQ(deliveries, c.delivered);
        EXPECT_EQ(renamesAsked, c.renamesAsked);
        EXPECT_EQ(storesOn(server), c.sentAgain ? 1 : 0) << server.log().toStdString();
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), c.left);
        if (c.left.contains(name)) {
            EXPECT_EQ(fileBytes(server.path(name)), dayEnd);
        }
    }

    basFTP::gConnection.controlPort = testsupport::freeLocalPort();
    QList<QByteArray> renamesAsked;
    basFTP::UploadHooks hooks;
    hooks.earlier = {dotted, Stage::RenameTakenUp};
    hooks.recordCopy = renamesAskedInto(renamesAsked);
    QString message;
    EXPECT_FALSE(putWith(name, hooks, message));
    EXPECT_EQ(message, QStringLiteral("FTP主機不接受連線(主機上沒有FTP服務,或被擋住):127.0.0.1"));
    EXPECT_EQ(renamesAsked, QList<QByteArray>()) << "the question stays";
}

// Each step of an upload is recorded before it is taken: the copy's
// temporary name before its STOR, the rename before RNFR, the server's
// taking it up (350) before RNTO, with nothing asked in between. A step
// that cannot be recorded (a full disk) is not taken, and the upload fails
// saying so: without the store's record nothing is sent; without the
// rename's record the copy goes (its record says only that it was being
// stored); without the record of its taking up, the copy stays whole for
// the next try to rename, and nothing lies under the name.
TEST_F(FtpTransfers, EachStepOfTheUploadIsRecordedBeforeItIsTaken)
{
    const QString name = QStringLiteral("ZANLOG240305_001.txt");
    writeBytes(name, dayEnd);
    const struct {
        const char* label;
        bool storingRecorded;
        bool askedRecorded;
        bool takenUpRecorded;
        bool copyLeft;
        bool nameHeld;
    } cases[] = {
        {"every step recorded", true, true, true, false, true},
        {"the store not recorded", false, true, true, false, false},
        {"the rename not recorded", true, false, true, false, false},
        {"its taking up not recorded", true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server;
        useServer(server);
        QList<QByteArray> told;
        QByteArray temporary;
        basFTP::UploadHooks hooks;
        hooks.recordCopy = [&](const platform::FtpClient::EarlierCopy& copy) {
            using Stage = platform::FtpClient::EarlierCopy::Stage;
            const QByteArray log = server.log();
            switch (copy.stage) {
            case Stage::Storing:
                temporary = copy.temporaryName;
                told.append("storing" + QByteArray(log.contains("STOR") ? " after STOR" : " before STOR"));
                return c.storingRecorded;
            case Stage::RenameAsked:
                told.append(QByteArray(copy.temporaryName == temporary ? "asked" : "asked another") +
                            (log.contains("RNFR") ? " after RNFR" : " before RNFR"));
                return c.askedRecorded;
            case Stage::RenameTakenUp:
                told.append(QByteArray(copy.temporaryName == temporary ? "taken up" : "another taken up") +
                            (log.mid(log.indexOf("RNFR")).contains("RNTO") ? " after" : " before") + " RNTO");
                return c.takenUpRecorded;
            case Stage::UnderOwnName:
                break;
            }
            told.append("under its own name");
            return true;
        };
        QString message;
        const bool put = putWith(name, hooks, message);
        EXPECT_EQ(put, c.nameHeld) << message.toStdString();
        QList<QByteArray> expected{"storing before STOR"};
        if (c.storingRecorded)
            expected.append("asked before RNFR");
        if (c.storingRecorded && c.askedRecorded)
            expected.append("taken up before RNTO");
        EXPECT_EQ(told, expected);
        EXPECT_EQ(server.temporariesOf(QString(), name),
                  c.copyLeft ? QStringList{QString::fromLatin1(temporary)} : QStringList());
        EXPECT_EQ(QFileInfo::exists(server.path(name)), c.nameHeld) << server.log().toStdString();
        if (!put) {
            EXPECT_EQ(message, UploadMarks::notWrittenText());
        }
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
        // The server's own answer says why: it takes no active mode.
        EXPECT_EQ(message, c.stored ? QString()
                                    : QStringLiteral("無法存取檔案(伺服器回應:500 Command \"PORT\" not understood.)"));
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

    for (const QString& host : {QStringLiteral("127.0.0.1/upload"), QStringLiteral("kitchen@127.0.0.1"), QString(),
                                QStringLiteral("127.0.0.1:21")}) {
        EXPECT_FALSE(putToHost(host, message)) << host.toStdString();
        EXPECT_EQ(message, QStringLiteral("FTP主機的設定不是主機名稱或IP位址:") + host);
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
    EXPECT_EQ(message, QStringLiteral("FTP主機沒有回應:127.0.0.1"));
    EXPECT_FALSE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message));
    EXPECT_EQ(message, QStringLiteral("FTP主機沒有回應:127.0.0.1"));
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

// A server that cannot tell a file's size (it answers SIZE with 550, as
// some do for a file in text mode) still sends the file.
TEST_F(FtpTransfers, AFileWhoseSizeTheServerCannotTellStillComes)
{
    FtpServer server(FtpServer::BothModes, {.announcedSizes = {{QStringLiteral("UPD1.exe"), -1}}});
    useServer(server);
    ASSERT_TRUE(server.writeRawName("UPD1.exe", "one"));
    QDir(folder.path()).mkpath(QStringLiteral("IN"));
    QStringList names;
    QString message;
    EXPECT_TRUE(getDir(QStringLiteral("UPD*.exe"), QString(), names, message));
    EXPECT_EQ(names, QStringList{QStringLiteral("UPD1.exe")});
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD1.exe")), QByteArray("one"));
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

// The answer is the call's own: a report that the caller carries over from
// an earlier call, with that call's failures, does not make a clean call fail.
TEST_F(FtpTransfers, GetDirAnswersByTheFailuresOfItsOwnCall)
{
    FtpServer server;
    useServer(server);
    ASSERT_TRUE(server.writeRawName("UPD1.exe", "one"));
    QDir(folder.path()).mkpath(QStringLiteral("IN"));
    basFTP::GetDirReport carried;
    carried.failed.append({QStringLiteral("UPD0.exe"), QStringLiteral("無法存取檔案")});
    QStringList names;
    QString message = QStringLiteral("untouched");
    EXPECT_TRUE(basFTP::FTP_GetDir(path(QStringLiteral("IN")), QStringLiteral("UPD*"), names, carried, FtpServer::host(),
                                   FtpServer::user(), FtpServer::password(), QString(), message));
    EXPECT_EQ(message, QStringLiteral("untouched"));
    EXPECT_EQ(names, QStringList{QStringLiteral("UPD1.exe")});
    EXPECT_EQ(carried.failed.size(), 1);
}

// A name that cannot be fetched is that name's failure: the server fails to
// send it (a folder there, a name it lists but does not have), no local file
// can take it (a local folder of that name), or the caller refuses it; a name
// longer than a folder entry may be is no plain name and never asked for;
// the names after them still come, and a local file of a failed name stays
// as it was, with nothing left beside it.
TEST_F(FtpTransfers, OneNameThatCannotBeFetchedDoesNotStopTheOthers)
{
    FtpServer server;
    useServer(server);
    const QByteArray longName = "UPD" + QByteArray(300, 'x') + ".exe";
    QDir(server.root()).mkpath(QStringLiteral("UPDATE/UPD2.exe"));  // a folder: its fetch fails
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe", "one"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD3.exe", "three"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD4.exe", "a folder here"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD6.exe", "refused"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD7.exe", "seven"));
    ASSERT_TRUE(server.listAlso(QStringLiteral("UPDATE"), "UPD5.exe"));  // listed, not there
    ASSERT_TRUE(server.listAlso(QStringLiteral("UPDATE"), longName));
    QDir(folder.path()).mkpath(QStringLiteral("IN/UPD4.exe"));
    writeBytes(QStringLiteral("IN/UPD2.exe"), "kept");
    basFTP::GetDirLimits limits;
    limits.mayFetch = [](const QString& name) { return name != QStringLiteral("UPD6.exe"); };

    QStringList names;
    QString message;
    EXPECT_FALSE(getDir(QStringLiteral("UPD*.exe"), QStringLiteral("UPDATE"), names, message, limits));
    EXPECT_EQ(message, QStringLiteral("無法存取檔案"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("UPD1.exe"), QStringLiteral("UPD3.exe"), QStringLiteral("UPD7.exe")}));
    EXPECT_EQ(failures(), (QStringList{QStringLiteral("UPD2.exe=無法存取檔案"), QStringLiteral("UPD4.exe=無法存取檔案"),
                                       QStringLiteral("UPD5.exe=無法存取檔案")}));
    EXPECT_EQ(report.refused, QStringList{QStringLiteral("UPD6.exe")});
    EXPECT_EQ(report.skipped, QStringList{QString::fromLatin1(longName)});
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD2.exe")), QByteArray("kept")) << "a failed fetch leaves the local file";
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD7.exe")), QByteArray("seven"));
    EXPECT_EQ(localNames(), (QStringList{QStringLiteral("UPD1.exe"), QStringLiteral("UPD2.exe"), QStringLiteral("UPD3.exe"),
                                         QStringLiteral("UPD4.exe"), QStringLiteral("UPD7.exe")}));
    EXPECT_FALSE(server.log().contains("RETR UPD6")) << "a refused name is never asked for";
}

// A link laid in the receive folder under a name the server sends takes
// nothing: the download becomes a file of its own in the link's place, and
// the file the link points at stays as it was.
TEST_F(FtpTransfers, ADownloadReplacesALinkAtItsNameAndNeverWritesThroughIt)
{
    FtpServer server;
    useServer(server);
    ASSERT_TRUE(server.writeRawName("UPD1.exe", "from the server"));
    writeBytes(QStringLiteral("settings.ini"), "[Programs]\r\n");
    QDir(folder.path()).mkpath(QStringLiteral("IN"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("settings.ini")), path(QStringLiteral("IN/UPD1.exe"))));

    QStringList names;
    QString message;
    EXPECT_TRUE(getDir(QStringLiteral("UPD*"), QString(), names, message)) << message.toStdString();
    EXPECT_EQ(readBytes(QStringLiteral("settings.ini")), QByteArray("[Programs]\r\n"));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("IN/UPD1.exe"))).isSymLink());
    EXPECT_EQ(readBytes(QStringLiteral("IN/UPD1.exe")), QByteArray("from the server"));
}

// Only a regular file goes up, opened without following a link: a link to
// the settings with their password, or a pipe that would hold the call, is
// refused at once and nothing reaches the server.
TEST_F(FtpTransfers, AnUploadSendsOnlyARegularFile)
{
    FtpServer server;
    useServer(server);
    writeBytes(QStringLiteral("Tolvix.INI"), "FTPPwd=s3cret\r\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("Tolvix.INI")), path(QStringLiteral("link.txt"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    for (const QString& name : {QStringLiteral("link.txt"), QStringLiteral("pipe.txt")}) {
        SCOPED_TRACE(name.toStdString());
        QString message;
        EXPECT_FALSE(put(name, name, QString(), message));
        EXPECT_EQ(message, QStringLiteral("無法存取檔案"));
    }
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(QDir(server.root()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(server.log().contains("STOR")) << server.log().toStdString();
}

// No transfer outlasts its bounds, whatever the server does: one that
// trickles its bytes (down or up) stops at the overall limit, a file larger
// than the caller's limit stops whether or not the server announced its size,
// and a download stops before it leaves its disk without the margin free.
// What a stopped download brought is removed.
TEST_F(FtpTransfers, TransfersStopAtTheirLimits)
{
    // The connect limit also bounds each data connection from the start of
    // its request, so it leaves room for a server slowed by a busy machine.
    basFTP::gConnection.connectTimeoutMs = 5000;
    basFTP::gConnection.responseTimeoutMs = 5000;
    basFTP::gConnection.slowestBytesPerSecond = 8 * 1024;
    // At 200 bytes a second the large file would take over 200 seconds; its
    // limit is 10 seconds and 5 for its 40 KB at 8 KB a second.
    const QByteArray large(40 * 1024, 'L');
    constexpr qint64 kBound = 60000;
    struct Case {
        const char* what;
        FtpServer::Behaviour server;
        qint64 mostBytes;
        const char* why;
    } cases[] = {
        {"a trickling server", {.downloadBytesPerSecond = 200}, -1, "傳送逾時"},
        {"a file over the limit, its size announced", {}, 16 * 1024, "檔案超過大小上限"},
        {"a file over the limit, its size never announced", {.refuseSize = true}, 16 * 1024, "檔案超過大小上限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server(FtpServer::BothModes, c.server);
        useServer(server);
        ASSERT_TRUE(server.writeRawName("big.csv", large));
        ASSERT_TRUE(server.writeRawName("small.csv", "small"));
        QElapsedTimer clock;
        clock.start();
        QStringList names;
        QString message;
        basFTP::GetDirLimits limits;
        limits.mostBytes = c.mostBytes;
        EXPECT_FALSE(getDir(QStringLiteral("*.csv"), QString(), names, message, limits));
        EXPECT_LT(clock.elapsed(), kBound);
        EXPECT_EQ(failures(), QStringList{QStringLiteral("big.csv=") + QString::fromUtf8(c.why)});
        EXPECT_EQ(names, QStringList{QStringLiteral("small.csv")}) << "the next name still comes";
        EXPECT_EQ(localNames(), QStringList{QStringLiteral("small.csv")}) << "nothing of the stopped file stays";
        QFile::remove(path(QStringLiteral("IN/small.csv")));
    }

    // An upload the server takes a few bytes at a time stops too: the
    // sockets on the way hold all of it at once, and the server's answer is
    // waited for as long as the confirmation may take, no longer; the
    // failure says what was waited for, and how long.
    basFTP::gConnection.confirmationWaitMs = 5000;
    FtpServer slowReader(FtpServer::BothModes, {.uploadBytesPerSecond = 200});
    useServer(slowReader);
    writeBytes(QStringLiteral("sales.txt"), large);
    QElapsedTimer clock;
    clock.start();
    QString message;
    EXPECT_FALSE(put(QStringLiteral("sales.txt"), QStringLiteral("sales.txt"), QString(), message));
    EXPECT_TRUE(saysNotConfirmed(message)) << message.toStdString();
    EXPECT_LT(clock.elapsed(), kBound);
}

TEST_F(FtpTransfers, ADownloadStopsBeforeItsDiskRunsShort)
{
    testsupport::SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    basFTP::gConnection.keepFreeBytes = 512 * 1024;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "size announced" : "size never announced");
        FtpServer server(FtpServer::BothModes, {.refuseSize = !announced});
        useServer(server);
        ASSERT_TRUE(server.writeRawName("menu.csv", QByteArray(600 * 1024, 'M')));
        ASSERT_TRUE(server.writeRawName("price.csv", "small"));
        QStringList names;
        basFTP::GetDirReport diskReport;
        QString message;
        EXPECT_FALSE(basFTP::FTP_GetDir(disk.path(), QStringLiteral("*.csv"), names, diskReport, FtpServer::host(),
                                        FtpServer::user(), FtpServer::password(), QString(), message));
        ASSERT_EQ(diskReport.failed.size(), 1);
        EXPECT_EQ(diskReport.failed[0].name + u'=' + diskReport.failed[0].why, QStringLiteral("menu.csv=磁碟空間不足"));
        EXPECT_EQ(names, QStringList{QStringLiteral("price.csv")});
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("price.csv")});
        QFile::remove(disk.path() + QStringLiteral("/price.csv"));
    }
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
    EXPECT_EQ(report.skipped, (QStringList{QStringLiteral("../secret.exe"), QStringLiteral(".sub/x.exe"),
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
    EXPECT_EQ(report.skipped, (QStringList{QStringLiteral("UPD\n.exe"), QStringLiteral("UPD\r.exe")}));
}

// Another local account that connects first to every active-mode data port
// (the server is 30 ms farther away) costs no transfer: its connections are
// closed before a byte goes, each call goes on waiting for the server's own,
// and the log names the address once a call.
TEST_F(FtpTransfers, AnotherAccountFirstAtEveryDataPortCostsNoTransfer)
{
    setPassiveMode(QString());
    FtpServer server(FtpServer::ActiveOnly, {.activeConnectDelayMs = 30, .otherAccountFirst = true});
    useServer(server);
    testsupport::DataPortRacer otherAccount(server);
    writeBytes(QStringLiteral("sales.txt"), dayEnd);
    ASSERT_TRUE(server.writeRawName("menu.csv", "menu"));
    ASSERT_TRUE(server.writeRawName("price.csv", "price"));

    QString message;
    EXPECT_TRUE(put(QStringLiteral("sales.txt"), QStringLiteral("sales.txt"), QString(), message)) << message.toStdString();
    QStringList names;
    EXPECT_TRUE(getDir(QStringLiteral("*.csv"), QString(), names, message)) << message.toStdString();

    EXPECT_EQ(fileBytes(server.path(QStringLiteral("sales.txt"))), dayEnd);
    EXPECT_EQ(names, (QStringList{QStringLiteral("menu.csv"), QStringLiteral("price.csv")}));
    EXPECT_EQ(fileBytes(path(QStringLiteral("IN/price.csv"))), "price");
    const qsizetype ports = server.activePorts().size();
    EXPECT_GE(ports, 4) << "the upload, the listing and the two fetches";
    EXPECT_EQ(otherAccount.connections(), ports) << "it was first at every port";
    EXPECT_EQ(otherAccount.closedByTheClient(), ports);
    EXPECT_EQ(otherAccount.received(), QByteArray());
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(QStringLiteral("資料連線不是來自FTP伺服器,已拒絕:127.0.0.2")), 2);
}

// A server whose data connections come from another address than the one
// logged in to gets no active-mode transfer: the connection is refused, the
// wait for the server's own ends at the response time-out, and the failure
// says why, the listing's too.
TEST_F(FtpTransfers, ADataConnectionThatNeverComesFromTheServerSaysWhy)
{
    setPassiveMode(QString());
    basFTP::gConnection.responseTimeoutMs = 2000;
    FtpServer server(FtpServer::ActiveOnly, {.activeConnectFrom = "127.0.0.3"});
    useServer(server);
    writeBytes(QStringLiteral("sales.txt"), dayEnd);
    ASSERT_TRUE(server.writeRawName("menu.csv", "menu"));
    const QString refused = QStringLiteral("資料連線不是來自FTP伺服器,已拒絕:127.0.0.3");

    QString message;
    QStringList names;
    EXPECT_FALSE(getDir(QStringLiteral("*.csv"), QString(), names, message));
    EXPECT_EQ(message, QStringLiteral("無法取得檔案清單:") + refused);
    EXPECT_EQ(report.listingFailed, refused);
    EXPECT_FALSE(put(QStringLiteral("sales.txt"), QStringLiteral("sales.txt"), QString(), message));
    EXPECT_EQ(message, refused);
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("sales.txt"))));
    EXPECT_EQ(readText(QStringLiteral("ZAN.LOG")).count(refused), 3) << "each call's refusal, and the listing's failure";
}

// A server that withholds the answer it owes (the 226 after a file's data,
// the 250 to the rename, the 221 to QUIT) keeps no call waiting once its
// caller stops it: the session ends without waiting for the answer, well
// within the response time-out.
TEST_F(FtpTransfers, AStopCutsTheWaitForAWithheldAnswer)
{
    basFTP::gConnection.responseTimeoutMs = 30000;
    writeBytes(QStringLiteral("sales.txt"), dayEnd);
    const struct {
        QByteArray withheld;
        bool upload;
        bool done;  // the transfer itself was whole before the answer was withheld
    } cases[] = {
        {"STOR", true, false},
        {"RNTO", true, false},
        {"QUIT", true, true},
        {"RETR", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withheld.constData());
        FtpServer server(FtpServer::BothModes, {.withholdAnswerTo = c.withheld});
        useServer(server);
        ASSERT_TRUE(server.writeRawName("menu.csv", "menu"));
        const basFTP::KeepGoing untilWithheld = [&] { return !server.hasWithheldAnAnswer(); };
        QElapsedTimer clock;
        clock.start();
        QString message;
        if (c.upload) {
            EXPECT_EQ(basFTP::PutFileInMode(false, path(QStringLiteral("sales.txt")), QStringLiteral("sales.txt"),
                                            FtpServer::host(), FtpServer::user(), FtpServer::password(), QString(),
                                            message, {.keepGoing = untilWithheld}),
                      c.done);
        } else {
            QStringList names;
            basFTP::GetDirLimits limits;
            limits.keepGoing = untilWithheld;
            EXPECT_FALSE(getDir(QStringLiteral("*.csv"), QString(), names, message, limits));
            EXPECT_EQ(localNames(), QStringList());
        }
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(server.hasWithheldAnAnswer()) << server.log().toStdString();
        EXPECT_EQ(message, c.done ? QString() : QStringLiteral("傳送已停止"));
    }
}

// The stop may fall on any ask at the end of a download: as the last bytes
// and the end of the data come, when the transfer is done and its answer
// owed, while that answer is waited for. The caller's first ask once the
// server has the RETR waits until the server has sent all it ever will (the
// file, the end of the data connection) and withheld its answer, so that the
// asks after it fall on the client's steps at the end of the transfer, one
// stop point a row, in either data mode.
TEST_F(FtpTransfers, AStopAtEachAskOfADownloadsEndCutsTheWait)
{
    basFTP::gConnection.responseTimeoutMs = 30000;
    for (const char* passive : {"Y", "N"}) {
        setPassiveMode(QString::fromLatin1(passive));
        for (int stopAt = 1; stopAt <= 6; ++stopAt) {
            SCOPED_TRACE(std::string("passive ") + passive + ", stop at ask " + std::to_string(stopAt));
            FtpServer server(FtpServer::BothModes, {.withholdAnswerTo = "RETR"});
            useServer(server);
            ASSERT_TRUE(server.writeRawName("menu.csv", "menu"));
            int asksSinceRetr = 0;
            basFTP::GetDirLimits limits;
            limits.keepGoing = [&] {
                if (asksSinceRetr == 0 && !server.log().contains("RETR menu.csv"))
                    return true;
                if (asksSinceRetr++ == 0)
                    testsupport::waitFor([&] { return server.hasWithheldAnAnswer(); }, 10000);
                return asksSinceRetr < stopAt;
            };
            QElapsedTimer clock;
            clock.start();
            QStringList names;
            QString message;
            EXPECT_FALSE(getDir(QStringLiteral("*.csv"), QString(), names, message, limits));
            EXPECT_LT(clock.elapsed(), 10000);
            EXPECT_TRUE(server.hasWithheldAnAnswer()) << server.log().toStdString();
            EXPECT_EQ(message, QStringLiteral("傳送已停止"));
            EXPECT_EQ(localNames(), QStringList());
        }
    }
}

// One check for the names that come and the names that go: a name is plain
// when it is this one file in its folder here and on a server of the other
// system, which reads a backslash as a folder, trims trailing spaces and
// dots and keeps some names for devices.
TEST(FtpNames, APlainNameIsOneFileInItsFolderOnEveryServer)
{
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"SALE_A.txt", true},     {"..", false},           {"sub/x", false},       {"..\\MENU\\menu.csv", false},
        {"SALE_B.txt ", false},   {"SALE_B.txt.", false},  {"a\tb", false},         {"CON", false},
        {"nul.txt", false},       {"Com1.csv", false},     {"LPT9", false},        {"aux.tar.gz", false},
        {"PRN .txt", false},      {"COM\u00b9", false},    {"CONSOLE.txt", true},  {"COM10.txt", true},
        {"NULL.txt", true},       {"LPT.txt", true},       {".SALE_A.txt.part", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(basFTP::IsPlainFileName(QString::fromUtf8(c.name)), c.plain);
    }
}

TEST(FtpNames, ShownNamesCannotBreakALogLine)
{
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("UPD\r\n2024-01-01 => x\t.exe")),
              QStringLiteral("UPD<0D><0A>2024-01-01 => x<09>.exe"));
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("日結.txt")), QStringLiteral("日結.txt"));
    // A server's long name shows its start and its length, not a log line's worth of it.
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("\r") + QString(59999, u'A')),
              QStringLiteral("<0D>") + QString(59, u'A') + QStringLiteral("...(長度60000)"));
    EXPECT_EQ(basFTP::ShownName(QString(100, u'B')), QString(100, u'B'));
    // A local name whose bytes are no UTF-8 (code page 950 bytes of "中")
    // shows each byte that does not decode; what decodes stays.
    EXPECT_EQ(basFTP::ShownName(QByteArray("SALE_\xa4\xa4\x1b\xe6\x97\xa5.txt")), QStringLiteral("SALE_<A4><A4><1B>日.txt"));
    EXPECT_EQ(basFTP::ShownName(QByteArray("\xe6\x97.txt")), QStringLiteral("<E6><97>.txt")) << "a cut sequence";
    // Characters code page 950 cannot write keep two names apart in a log
    // written in it, where each would be "?".
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("SALE_门A.txt")), QStringLiteral("SALE_<U+95E8>A.txt"));
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("SALE_闩A.txt")), QStringLiteral("SALE_<U+95E9>A.txt"));
    EXPECT_EQ(basFTP::ShownName(QStringLiteral("\U0001F600?.txt")), QStringLiteral("<U+1F600>?.txt"));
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
