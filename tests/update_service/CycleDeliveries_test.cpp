// What counts as a delivery, against a real FTP server on 127.0.0.1 whose
// head office takes each file the moment it has its name (the server's own
// log says what it took, with size and digest), the cycles half a minute
// apart: a server whose virus scanner holds each new file for 20 seconds
// (RNFR answered 350, RNTO refused meanwhile), or for 25 seconds already
// at RNFR, another store's file of the same name and size lying under the
// name after this store's upload was refused, a head office that confirms
// each file (its 226) only after the wait for it ran out, and a server
// that tells no size and lists no name beginning with "." (so that the
// copy's absence from its listing says nothing) whose first rename is
// refused, or whose link drops at the first RNTO with nothing renamed.
// Servers that tell no size and whose scanner holds each new file: one
// that lists only "*.csv" and takes no name beginning with "." (its copy
// "~DAILY.csv...part" never shows), for 20 seconds; one that lists every
// name upper-cased, for 20 seconds; one that gives names only (LIST and
// MLSD refused), for 20 seconds. And servers that tell no size and cut the
// first copy to 1,000 bytes, answering 226: its listing's size of the copy
// says so, or where the listing leaves out names beginning with ".", its
// bytes counted; and the file goes again. Each time head office takes this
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
    struct Case {
        const char* label;
        FtpServer::Behaviour behaviour;
        QString firstCycle = {};   // the row of the cycles that fail first ("": the first delivers)
        QByteArray laidThen = {};  // another store's file under the name after the first
        int failingCycles = 1;     // at least, where the first fails
        int stores = 1;            // the copies the server took data for
    };

    void SetUp() override
    {
        UpdateServiceTest::SetUp();
        // The wait for a store's 226 ends 10 seconds after the store began
        // (the fixture's time-outs), as the store's ends two minutes after
        // the last byte.
        basFTP::gConnection.confirmationWaitMs = 3000;
        out = makeFolder(QStringLiteral("OUT"));
        rules = {{true, out, QString(), QString()}};
        s = settings();
        s.backupDir = path(QStringLiteral("BACKUP"));
        for (int record = 0; daily.size() < 4096; ++record)
            daily += "0305,A" + QByteArray::number(10000 + record) + ",120.00\r\n";
        daily.truncate(4096);
    }

    // DAILY.csv goes by cycles half a minute apart: the cycles that fail
    // leave it where it is, head office having taken nothing of it and
    // nothing filed; one then delivers it, once and whole, and files it.
    void expectDeliveredOnce(const Case& c)
    {
        FtpServer server(FtpServer::BothModes, c.behaviour);
        ASSERT_TRUE(server.isRunning());
        basFTP::gConnection.controlPort = server.port();
        QDir(s.backupDir).removeRecursively();
        writeBytes(QStringLiteral("OUT/DAILY.csv"), daily);
        const QStringList delivered{QStringLiteral("DAILY.csv=成功上傳")};
        int failed = 0;
        for (; failed < 6; ++failed) {
            platform::Clock::advance(30000);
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
        platform::Clock::advance(30000);
        EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);

        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("DAILY.csv")), QStringList{FtpServer::wholeOf(daily)})
            << server.log().toStdString();
        EXPECT_EQ(storesOn(server), c.stores) << "sent once, and again only where the server cut the copy";
        EXPECT_FALSE(server.log().contains("STOR DAILY.csv")) << "never under its own name";
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no copy is left";
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/DAILY.csv")));
        const QStringList filed = testsupport::filesBeneath(s.backupDir);
        ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
        EXPECT_EQ(testsupport::contentsOf(s.backupDir + u'/' + filed.first()), daily);
        EXPECT_FALSE(activityLog().contains(basFTP::kSentUnderOwnName)) << activityLog().toStdString();
    }

    // The files the server took data for under any name, whole or cut.
    static qsizetype storesOn(const FtpServer& server)
    {
        const QList<FtpServer::Closing> closings = server.closings();
        return std::count_if(closings.cbegin(), closings.cend(), [](const FtpServer::Closing& closing) {
            return closing.event == "stored" || closing.event == "cut";
        });
    }

    const QString inUse =
        QStringLiteral("550 The process cannot access the file because it is being used by another process.");
    QString out;
    QList<TransferRule> rules;
    update_service::CycleSettings s;
    QByteArray daily;
};

TEST_F(CycleDeliveries, HeadOfficeTakesThisStoresOwnWholeFileOnce)
{
    const Case cases[] = {
        {"its scanner holds each new file for 20 seconds", {.hotFolder = "DAILY*", .busyAfterClosingMs = 20000},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse)},
        {"its scanner holds each new file for 25 seconds, already at RNFR",
         {.hotFolder = "DAILY*", .rnfrBusyAfterClosingMs = 25000},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse), {}, 2},
        {"no size told, no dot names listed, the first rename refused",
         {.refuseSize = true, .hotFolder = "DAILY*", .firstRenameAnswer = inUse.toLatin1(), .hideDotNames = true}},
        {"no size told, no dot names listed, the link dropped at RNTO",
         {.refuseSize = true, .hotFolder = "DAILY*", .dropConnectionAt = "RNTO-undone", .hideDotNames = true}},
        {"another store's file of the same size after a 425",
         {.hotFolder = "DAILY*", .firstStorAnswer = "425 Can't open data connection."},
         QStringLiteral("無法存取檔案(伺服器回應:425 Can't open data connection.)"), QByteArray(daily.size(), 'B')},
        {"its 226 comes after the wait", {.hotFolder = "DAILY*", .confirmAfterMs = 12000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expectDeliveredOnce(c);
    }
}

// Where the server tells no size, only evidence of the very copy counts:
// a listing that never shows it (only "*.csv", the copy "~DAILY.csv..."
// where names beginning with "." are refused), shows it upper-cased, or
// gives its name alone (LIST refused), proves no rename its scanner
// refused, and no refusal of one cycle stops the file; a listing's size of
// a copy the server cut says so, and where the listing leaves the copy out,
// its bytes counted do: a cut copy never takes the name.
TEST_F(CycleDeliveries, WithoutSizesOnlyTheCopyItselfShowsWhatTheServerDid)
{
    const Case cases[] = {
        {"a listing of *.csv only, the ~ copy, its scanner holds each new file 20 seconds",
         {.refuseSize = true, .hotFolder = "DAILY*", .refuseDotNames = true, .busyAfterClosingMs = 20000,
          .listOnly = "*.csv"},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse)},
        {"listings upper-cased, its scanner holds each new file 20 seconds",
         {.refuseSize = true, .hotFolder = "DAILY*", .busyAfterClosingMs = 20000, .upperCaseListings = true},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse)},
        {"names only (LIST and MLSD refused), its scanner holds each new file 20 seconds",
         {.refuseSize = true, .hotFolder = "DAILY*", .busyAfterClosingMs = 20000,
          .listLinesReply = "502 Command not implemented."},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse)},
        {"the first copy cut to 1,000 bytes and answered 226",
         {.refuseSize = true, .keptUploadBytes = 1000, .hotFolder = "DAILY*", .cutFirstUploadOnly = true},
         basFTP::kSizeNotConfirmed, {}, 1, 2},
        {"no dot names listed, the first copy cut to 1,000 bytes and answered 226",
         {.refuseSize = true, .keptUploadBytes = 1000, .hotFolder = "DAILY*", .hideDotNames = true,
          .cutFirstUploadOnly = true},
         basFTP::kSizeNotConfirmed, {}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expectDeliveredOnce(c);
    }
}

}  // namespace
