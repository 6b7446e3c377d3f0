// The real Tolvix delivering to a head office whose import takes each file
// the moment it has its name (the server's own log says what it took, with
// size and digest): two stores sending a file of one name into one folder
// at once, and a head office that scans each file before it confirms it.
// Each file head office takes is one store's whole file, and a file is said
// uploaded and filed away only once head office holds it whole.
#include "ProgramFixture.h"

#include <Cp950.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

using testsupport::contentsOf;
using testsupport::filesBeneath;
using testsupport::FtpServer;
using testsupport::RealProgram;

class ProgramDeliveries : public RealProgram {
protected:
    // A day's sales of a store, about the size given.
    static QByteArray salesOf(const QByteArray& store, int size)
    {
        QByteArray sales;
        for (int record = 0; sales.size() < size; ++record)
            sales += "0305," + store + QByteArray::number(100000 + record) + ",120.00\r\n";
        return sales;
    }
};

// Two stores upload DAILY.csv into the same server folder at the same time,
// over links the server reads at 64 KB/s, so that both copies are on their
// way at once: each goes under a temporary name of its own, and head
// office, which takes each file the moment it has its name, takes each
// store's file once, whole, and nothing else under the name; each store
// says it uploaded its file once and files it away, and no copy is left on
// the server.
TEST_F(ProgramDeliveries, TwoStoresSendingOneNameAtOnceEachDeliverTheirOwnWholeFile)
{
    FtpServer server(FtpServer::BothModes, {.uploadBytesPerSecond = 64 * 1024, .hotFolder = "DAILY*"});
    ASSERT_TRUE(server.isRunning());
    const QByteArray first = salesOf("A", 600000), second = salesOf("B", 500000);

    const QString firstBackup = storePath(QStringLiteral("BACKUP_A"));
    const QString firstOut = uploadOut(firstBackup);
    write(QStringLiteral("OUT/DAILY.csv"), first);
    const QString firstLog = filePath(QStringLiteral("Tolvix.LOG"));
    QProcess firstStore;
    start(firstStore, server.port());

    QTemporaryDir secondFolder;
    ASSERT_TRUE(secondFolder.isValid());
    moveProgramTo(secondFolder.path());
    const QString secondBackup = storePath(QStringLiteral("BACKUP_B"));
    const QString secondOut = uploadOut(secondBackup);
    write(QStringLiteral("OUT/DAILY.csv"), second);
    QProcess secondStore;
    start(secondStore, server.port());

    bool bothOnTheirWay = false;
    EXPECT_TRUE(waitFor(
        [&] {
            bothOnTheirWay = bothOnTheirWay || server.temporariesOf(QString(), QStringLiteral("DAILY.csv")).size() == 2;
            return !QFileInfo::exists(firstOut + QStringLiteral("/DAILY.csv")) &&
                   !QFileInfo::exists(secondOut + QStringLiteral("/DAILY.csv"));
        },
        180000))
        << server.log().toStdString();
    stop(firstStore);
    stop(secondStore);

    EXPECT_TRUE(bothOnTheirWay) << "the two copies were on their way at once";
    const QStringList taken = server.arrivalsUnder(QStringLiteral("DAILY.csv"));
    EXPECT_EQ(QSet<QString>(taken.cbegin(), taken.cend()),
              (QSet<QString>{FtpServer::wholeOf(first), FtpServer::wholeOf(second)}));
    EXPECT_EQ(taken.size(), 2) << taken.join(u' ').toStdString();
    EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no copy is left";
    const struct {
        QString said, out, backup;
        QByteArray sales;
    } stores[] = {{platform::Cp950::decode(contentsOf(firstLog)), firstOut, firstBackup, first},
                  {text(QStringLiteral("Tolvix.LOG")), secondOut, secondBackup, second}};
    for (const auto& store : stores) {
        const QString& said = store.said;
        EXPECT_EQ(said.count(QStringLiteral("成功上傳,檔名:%1/DAILY.csv").arg(store.out)), 1) << said.toStdString();
        const QStringList filed = filesBeneath(store.backup);
        ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
        EXPECT_EQ(contentsOf(store.backup + u'/' + filed.first()), store.sales);
    }
}

// A head office that scans each file before it confirms it sends its 226 a
// minute after the last byte came: Tolvix waits for it, and the sales file
// reaches head office once, whole, in one try, and is filed away.
TEST_F(ProgramDeliveries, AServerThatConfirmsAMinuteLateIsWaitedFor)
{
    FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*", .confirmAfterMs = 60000});
    ASSERT_TRUE(server.isRunning());
    const QString backup = storePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QByteArray sales = salesOf("A", 3000).left(3000);
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")); }, 300000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    stop(process);

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "one try";
    const QString said = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_EQ(said.count(QStringLiteral("成功上傳,檔名:%1/SALE_0305.txt").arg(out)), 1) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("無法存取檔案"))) << said.toStdString();
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
}

}  // namespace
