// What counts as a delivery, against a real FTP server on 127.0.0.1 whose
// head office takes each file the moment it has its name (the server's own
// log says what it took, with size and digest): a server whose virus
// scanner holds each new file for 12 seconds (RNFR answered 350, RNTO
// refused meanwhile), or for 25 seconds already at RNFR, another store's
// file of the same name and size lying under the name after this store's
// upload was refused, a head office that confirms each file (its 226) only
// after the wait for it ran out, and a server that tells no size and lists
// no name beginning with "." (so that the copy's absence from its listing
// says nothing) whose first rename is refused, or whose link drops at the
// first RNTO with nothing renamed. Each time head office takes this
// store's own bytes, once and whole, and only then is the file said
// uploaded and filed away.
#include "CycleFixture.h"

#include <Clock.h>
#include <TransferCycle.h>
#include <basFTP.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

using testsupport::FtpServer;
using update_service::TransferCycle;
using update_service::TransferRule;

class CycleDeliveries : public testsupport::UpdateServiceTest {
protected:
    // The files the server took data for under any name, whole or cut.
    static qsizetype storesOn(const FtpServer& server)
    {
        const QList<FtpServer::Closing> closings = server.closings();
        return std::count_if(closings.cbegin(), closings.cend(), [](const FtpServer::Closing& closing) {
            return closing.event == "stored" || closing.event == "cut";
        });
    }
};

TEST_F(CycleDeliveries, HeadOfficeTakesThisStoresOwnWholeFileOnce)
{
    // The wait for a store's 226 ends 10 seconds after the store began
    // (the fixture's time-outs), as the store's ends two minutes after the
    // last byte.
    basFTP::gConnection.confirmationWaitMs = 3000;
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QList<TransferRule> rules = {{true, out, QString(), QString()}};
    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    QByteArray daily;
    for (int record = 0; daily.size() < 4096; ++record)
        daily += "0305,A" + QByteArray::number(10000 + record) + ",120.00\r\n";
    daily.truncate(4096);
    const QString inUse =
        QStringLiteral("550 The process cannot access the file because it is being used by another process.");
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QString firstCycle = {};   // the row of the cycles that fail first ("": the first delivers)
        QByteArray laidThen = {};  // another store's file under the name after the first
        int failingCycles = 1;     // at least, where the first fails
    } cases[] = {
        {"its scanner holds each new file for 12 seconds", {.hotFolder = "DAILY*", .busyAfterClosingMs = 12000},
         QStringLiteral("無法存取檔案(伺服器回應:%1)").arg(inUse)},
        {"its scanner holds each new file for 25 seconds, already at RNFR",
         {.hotFolder = "DAILY*", .rnfrBusyAfterClosingMs = 25000},
         QStringLiteral("無法存取檔案(伺服器回應:%1)").arg(inUse), {}, 2},
        {"no size told, no dot names listed, the first rename refused",
         {.refuseSize = true, .hotFolder = "DAILY*", .firstRenameAnswer = inUse.toLatin1(), .hideDotNames = true}},
        {"no size told, no dot names listed, the link dropped at RNTO",
         {.refuseSize = true, .hotFolder = "DAILY*", .dropConnectionAt = "RNTO-undone", .hideDotNames = true}},
        {"another store's file of the same size after a 425",
         {.hotFolder = "DAILY*", .firstStorAnswer = "425 Can't open data connection."},
         QStringLiteral("無法存取檔案(伺服器回應:425 Can't open data connection.)"), QByteArray(daily.size(), 'B')},
        {"its 226 comes after the wait", {.hotFolder = "DAILY*", .confirmAfterMs = 12000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FtpServer server(FtpServer::BothModes, c.behaviour);
        ASSERT_TRUE(server.isRunning());
        basFTP::gConnection.controlPort = server.port();
        QDir(s.backupDir).removeRecursively();
        writeBytes(QStringLiteral("OUT/DAILY.csv"), daily);
        // The cycles that fail leave the file where it is, head office
        // having taken nothing of it; one then delivers.
        const QStringList delivered{QStringLiteral("DAILY.csv=成功上傳")};
        int failed = 0;
        for (; failed < 6; ++failed) {
            platform::Clock::advance(60000);
            EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
            if (results() == delivered)
                break;
            EXPECT_EQ(results(), QStringList{QStringLiteral("DAILY.csv=") + c.firstCycle}) << server.log().toStdString();
            EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/DAILY.csv"))) << "not filed away";
            EXPECT_EQ(testsupport::filesBeneath(s.backupDir), QStringList());
            EXPECT_EQ(server.arrivalsUnder(QStringLiteral("DAILY.csv")), QStringList());
            if (failed == 0 && !c.laidThen.isEmpty()) {
                ASSERT_TRUE(server.writeRawName("DAILY.csv", c.laidThen));
            }
        }
        EXPECT_EQ(results(), delivered) << server.log().toStdString();
        EXPECT_EQ(failed == 0, c.firstCycle.isEmpty()) << failed;
        EXPECT_GE(failed, c.firstCycle.isEmpty() ? 0 : c.failingCycles);
        platform::Clock::advance(60000);
        EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);

        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("DAILY.csv")), QStringList{FtpServer::wholeOf(daily)})
            << server.log().toStdString();
        EXPECT_EQ(storesOn(server), 1) << "sent once";
        EXPECT_FALSE(server.log().contains("STOR DAILY.csv")) << "never under its own name";
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no copy is left";
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/DAILY.csv")));
        const QStringList filed = testsupport::filesBeneath(s.backupDir);
        ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
        EXPECT_EQ(testsupport::contentsOf(s.backupDir + u'/' + filed.first()), daily);
        EXPECT_FALSE(activityLog().contains(basFTP::kSentUnderOwnName)) << activityLog().toStdString();
    }
}

}  // namespace
