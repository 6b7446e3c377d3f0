// The real Tolvix against servers that take a sales file only under its own
// name, head office's import watching the upload folder: an account that
// may not rename, with Tolvix killed in the middle of that upload as a
// power cut does, and a server without renames or sizes whose folder holds
// another store's file of the name in another case. Head office takes this
// store's whole file once, never a cut one, and only then is it filed away.
#include "ProgramFixture.h"
#include "TcpRelay.h"

#include <basFTP.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

using testsupport::contentsOf;
using testsupport::filesBeneath;
using testsupport::FtpServer;
using testsupport::RealProgram;

class ProgramOwnName : public RealProgram {
protected:
    // A sales file that takes the throttled server some seconds to read.
    static QByteArray salesOf(qsizetype bytes)
    {
        QByteArray sales;
        for (int record = 0; sales.size() < bytes; ++record)
            sales += "0305,A" + QByteArray::number(100000 + record) + ",120.00\r\n";
        return sales;
    }

    // What lies in the served folder, hidden names too.
    static QStringList onServer(const FtpServer& server)
    {
        return QDir(server.root()).entryList(QDir::Files | QDir::Hidden);
    }
};

// Every RNFR refused for want of the right, the server reading 2 MB a
// second of a 12 MB sales file (more than the sockets on the way hold),
// head office's import taking a file once it has lain closed and
// unchanged for a minute. Tolvix is started again after its first refusal,
// so that the refusal outlives a restart and the file goes under its own
// name; 2 seconds into that store the power goes: the link drops and
// Tolvix is killed (kill -9), and it is started again 3 seconds later. Its first cycle sends the file under
// its own name again at once, replacing the cut one, and says so in the
// log: the import never takes a cut file, and takes the whole one once; no
// copy is left on the server, and the file is filed into BACKUP.
TEST_F(ProgramOwnName, APowerCutInsideTheUploadUnderItsOwnNameLeavesNoCutFileForTheImport)
{
    FtpServer server(FtpServer::BothModes, {.refuseRename = true,
                                            .uploadBytesPerSecond = 2 * 1024 * 1024,
                                            .hotFolder = "SALE_*",
                                            .importAfterQuietMs = 60000});
    ASSERT_TRUE(server.isRunning());
    testsupport::TcpRelay link(FtpServer::host(), quint16(server.port()));
    QString error;
    ASSERT_TRUE(link.start(testsupport::TcpRelay::Mode::Forward, &error)) << error.toStdString();
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QByteArray sales = salesOf(12 * 1024 * 1024);
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);
    const QString refused = basFTP::kRenameRefused;

    QProcess process;
    start(process, link.port());
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).contains(refused); }, 90000));
    stop(process);
    start(process, link.port());
    EXPECT_TRUE(waitFor([&] { return server.log().contains("STOR SALE_0305.txt"); }, 90000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    QThread::msleep(2000);
    link.setMode(testsupport::TcpRelay::Mode::Closed);
    process.kill();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_TRUE(filesBeneath(backup).isEmpty()) << "killed inside the upload";
    QThread::msleep(3000);
    link.setMode(testsupport::TcpRelay::Mode::Forward);
    const QList<FtpServer::Closing> closed = server.closings();
    EXPECT_TRUE(std::any_of(closed.cbegin(), closed.cend(), [&](const FtpServer::Closing& closing) {
        return closing.name == "SALE_0305.txt" && closing.size < sales.size();
    })) << "a cut file lies under the name";

    start(process, link.port());
    EXPECT_TRUE(waitFor([&] { return !filesBeneath(backup).isEmpty(); }, 60000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    EXPECT_TRUE(waitFor([&] { return !server.takenFrom(QStringLiteral("SALE_0305.txt")).isEmpty(); }, 90000));
    stop(process);

    EXPECT_EQ(server.takenFrom(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)})
        << server.log().toStdString();
    EXPECT_EQ(onServer(server), QStringList()) << "no copy is left";
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")));
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_EQ(log.count(basFTP::kOwnNameSentAgain), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("成功上傳,檔名:%1/SALE_0305.txt").arg(out)), 1) << log.toStdString();
}

// No rename command and no SIZE; the upload folder already holds another
// store's "sale_x.txt" when Tolvix sends "SALE_X.txt" under its own name,
// and head office takes each SALE_ file the moment it is closed: the other
// file's line in the listing is no size of this one. Head office takes
// this store's file once, whole, the other store's file stays as it was,
// and the file is filed into BACKUP once.
TEST_F(ProgramOwnName, AnotherStoresFileOfTheNameInAnotherCaseIsNoSizeOfThisOne)
{
    FtpServer server(FtpServer::BothModes, {.refuseSize = true, .hotFolder = "SALE_*", .renameUnsupported = true});
    ASSERT_TRUE(server.isRunning());
    const QByteArray others = salesOf(7000);
    ASSERT_TRUE(server.writeRawName("sale_x.txt", others));
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QByteArray sales = salesOf(3000);
    write(QStringLiteral("OUT/SALE_X.txt"), sales);

    runCycles(server.port(), 3);

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_X.txt")), QStringList{FtpServer::wholeOf(sales)})
        << server.log().toStdString();
    EXPECT_EQ(contentsOf(server.path(QStringLiteral("sale_x.txt"))), others);
    EXPECT_EQ(onServer(server), QStringList{QStringLiteral("sale_x.txt")});
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_FALSE(log.contains(basFTP::kSizeNotConfirmed)) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("成功上傳,檔名:%1/SALE_X.txt").arg(out)), 1) << log.toStdString();
}

}  // namespace
