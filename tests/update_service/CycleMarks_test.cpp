// The uploads' marks where the disks misbehave, against a real FTP server
// on 127.0.0.1 whose head office takes each sales file the moment it has
// its name: a program folder whose disk is full, so that no mark can be
// written, and an upload folder on a share that comes back under another
// device number. Head office gets each file once, and a file waits rather
// than go without its mark.
#include "CycleFixture.h"
#include "LoopDisk.h"
#include "SmallDisk.h"

#include <Clock.h>
#include <FileIO.h>
#include <Paths.h>
#include <TransferCycle.h>
#include <UploadMarks.h>
#include <basFTP.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <sys/stat.h>

namespace {

using testsupport::FtpServer;
using update_service::TransferCycle;
using update_service::TransferRule;

class CycleMarks : public testsupport::UpdateServiceTest {
protected:
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";

    // A backup folder that cannot take the sent file (a link is refused), so
    // that the file stays in its folder after its delivery; made usable.
    QString unusableBackup()
    {
        const QString backup = path(QStringLiteral("BACKUP"));
        EXPECT_TRUE(QFile::link(makeFolder(QStringLiteral("BACKUP.elsewhere")), backup));
        return backup;
    }
    void makeUsable(const QString& backup)
    {
        ASSERT_TRUE(QFile::remove(backup));
        makeFolder(QStringLiteral("BACKUP"));
    }
    // The cycles to come, each run as the fixed clock moves on.
    void runCycles(int count, const update_service::CycleSettings& s, const QList<TransferRule>& rules,
                   const QString& expected)
    {
        for (int each = 0; each < count; ++each) {
            platform::Clock::advance(60000);
            EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
            EXPECT_EQ(results(), QStringList{expected});
        }
    }
};

// The program folder's disk is full: the upload's mark cannot be written,
// so the file is not sent at all; it waits in its folder, and the window
// says why at each cycle (no log line can be written there). With room, it
// goes; the disk fills while the server holds the answer to its rename, so
// the delivery's record stays in memory only, and the backup folder cannot
// take the file: the cycles that load the marks again do not throw that
// record away, and the file is not sent again, with the disk full or not.
// Once the backup folder can take it, it is filed away: head office got it
// once.
TEST_F(CycleMarks, AFullProgramDiskNeverSendsAFileTwice)
{
    testsupport::SmallDisk programDisk(1024 * 1024);
    if (!programDisk.isMounted())
        GTEST_SKIP() << programDisk.skipReason().toStdString();
    platform::Paths::setProgramFolder(programDisk.path());
    FtpServer server(FtpServer::BothModes, {.holdFirstRenameAnswer = true, .hotFolder = "SALE_*"});
    ASSERT_TRUE(server.isRunning());
    basFTP::gConnection.controlPort = server.port();
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QList<TransferRule> rules = {{true, out, QString(), QString()}};
    update_service::CycleSettings s = settings();
    s.backupDir = unusableBackup();
    writeBytes(QStringLiteral("OUT/SALE_0305.txt"), sales);
    ASSERT_TRUE(programDisk.fill());

    const QString notMarked = UploadMarks::notWrittenText();
    runCycles(3, s, rules, QStringLiteral("SALE_0305.txt=") + notMarked);
    EXPECT_EQ(gridRows.count(u'!' + notMarked + QStringLiteral(",檔名:%1/SALE_0305.txt").arg(out)), 3)
        << gridRows.join(u'\n').toStdString();
    EXPECT_EQ(server.closings().size(), 0) << "nothing went";
    EXPECT_EQ(readBytes(QStringLiteral("OUT/SALE_0305.txt")), sales);

    ASSERT_TRUE(programDisk.makeRoom());
    bool filledWhileHeld = false;
    cycle.pumpEvents = [&] {
        if (server.renameHeld() && !filledWhileHeld) {
            filledWhileHeld = programDisk.fill();
            server.releaseHeld();
        }
    };
    runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄"));
    ASSERT_TRUE(filledWhileHeld);
    const QList<QByteArray> onDisk = testsupport::contentsOf(UploadMarks::filePath()).trimmed().split(' ');
    ASSERT_GT(onDisk.size(), 6);
    EXPECT_NE(onDisk.at(6), "1") << "the delivery could not be written";
    runCycles(3, s, rules, QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄"));
    ASSERT_TRUE(programDisk.makeRoom());
    runCycles(2, s, rules, QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄"));
    makeUsable(s.backupDir);
    runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=成功上傳"));

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")));
    EXPECT_EQ(testsupport::contentsOf(UploadMarks::filePath()), QByteArray()) << "filed away: no record is left";
}

// The upload folder is a share (a disk of its own mounted at the folder):
// the sales file goes, head office takes it at once, and the backup folder
// cannot take it. The share comes loose (the empty mount point lies at the
// folder's path meanwhile) and is mounted again under another device
// number, as a network share or a USB disk gets one at each mount. The
// file is the one that was delivered: it is not sent again, and is filed
// away once the backup folder can take it.
TEST_F(CycleMarks, ADeliveredFileOnAShareMountedAgainUnderAnotherDeviceIsNotSentAgain)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    testsupport::LoopDisk share(path(QStringLiteral("share.img")), out, 16);
    if (!share.isMounted())
        GTEST_SKIP() << share.skipReason().toStdString();
    FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*"});
    ASSERT_TRUE(server.isRunning());
    basFTP::gConnection.controlPort = server.port();
    const QList<TransferRule> rules = {{true, out, QString(), QString()}};
    update_service::CycleSettings s = settings();
    s.backupDir = unusableBackup();
    writeBytes(QStringLiteral("OUT/SALE_0305.txt"), sales);
    struct stat mounted {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &mounted), 0);

    runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄"));
    ASSERT_TRUE(share.comeLoose());
    for (int meanwhile = 0; meanwhile < 2; ++meanwhile) {
        platform::Clock::advance(60000);
        EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
        EXPECT_EQ(results(), QStringList()) << "the empty mount point";
    }
    QString why;
    ASSERT_TRUE(share.plugBackUnderAnotherDevice(30000, why)) << why.toStdString();
    struct stat again {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &again), 0);
    ASSERT_NE(again.st_dev, mounted.st_dev);
    runCycles(3, s, rules, QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄"));
    makeUsable(s.backupDir);
    runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=成功上傳"));

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
    EXPECT_EQ(activityLog().count(QStringLiteral("前次已成功上傳,伺服器已確認收到,不再傳送,檔名:%1/SALE_0305.txt")
                                      .arg(out)),
              4);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")));
    EXPECT_EQ(testsupport::contentsOf(UploadMarks::filePath()), QByteArray()) << "filed away: no record is left";
}

// A run killed while it rewrote the marks leaves the rewrite's own file
// beside them (".<program>.sending.XXXXXX"): the next cycle's start removes
// each, and nothing of the program folder that only looks like one (a
// folder, a link, another name).
TEST_F(CycleMarks, WhatAKilledRewriteOfTheMarksLeftIsRemovedAtTheStart)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    basFTP::gConnection.controlPort = server.port();
    const QString marks = UploadMarks::filePath();
    const QStringList leftovers{marks + QStringLiteral(".a1B2c3"), marks + QStringLiteral(".Zz9Yy8")};
    for (const QString& leftover : leftovers)
        ASSERT_TRUE(platform::FileIO::overwrite(leftover, "half a rewrite"));
    const QString other = marks + QStringLiteral(".older");
    ASSERT_TRUE(platform::FileIO::overwrite(other, "kept"));
    ASSERT_TRUE(QDir().mkdir(marks + QStringLiteral(".q1w2e3")));
    ASSERT_TRUE(QFile::link(other, marks + QStringLiteral(".k9k9k9")));

    platform::Clock::advance(60000);
    EXPECT_EQ(cycle.run(settings(), {}), TransferCycle::Ending::Finished);
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo(marks + QStringLiteral(".q1w2e3")).isDir());
    EXPECT_TRUE(QFileInfo(marks + QStringLiteral(".k9k9k9")).isSymLink());
}

// A rename the server refuses for now at every try leaves the whole copy
// under its temporary name, recorded in the file's mark: the next cycle
// renames it without sending the file again. Where the file changed before
// that cycle (records appended), the copy of its earlier version goes from
// the server, and the file as it is now is delivered: head office takes
// that one, whole, and no copy of the store's is left on the server.
TEST_F(CycleMarks, ACopyWhoseRenameWasRefusedIsRenamedOrRemovedByTheNextCycle)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QList<TransferRule> rules = {{true, out, QString(), QString()}};
    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    const QByteArray more = sales + "0305,A03,45.00\r\n";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "the file changed meanwhile" : "the same file");
        FtpServer server(FtpServer::BothModes,
                         {.hotFolder = "SALE_*", .firstRenameAnswer = "450 File busy.", .renameAnswerTimes = 3});
        ASSERT_TRUE(server.isRunning());
        basFTP::gConnection.controlPort = server.port();
        writeBytes(QStringLiteral("OUT/SALE_0305.txt"), sales);
        runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=") + basFTP::kRenameRefusedForNow +
                                   QStringLiteral("(伺服器回應:450 File busy.)"));
        const QStringList copies = server.temporariesOf(QString(), QStringLiteral("SALE_0305.txt"));
        ASSERT_EQ(copies.size(), 1) << server.log().toStdString();
        EXPECT_EQ(testsupport::contentsOf(server.path(copies.first())), sales) << "the whole copy stays";
        if (changed)
            writeBytes(QStringLiteral("OUT/SALE_0305.txt"), more);

        runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=成功上傳"));
        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")),
                  QStringList{FtpServer::wholeOf(changed ? more : sales)});
        EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), changed ? 2 : 1);
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no copy is left";
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt"))) << "filed away";
    }
}

// The server's scanner holds each new file 30 seconds against RNFR and
// DELE alike, saying it is in use. Once its refusals of the copy have
// lasted some minutes (the run's steady clock moved on), the file goes
// under its own name and is filed away; the log says the copy was held,
// not that the account lacks a right. The copy the scanner would not let
// go stays named apart in the marks, and the next cycle that uploads into
// the folder, the scanner done with it, removes it: no copy of the store's
// is left on the server, and nothing of it in the marks.
TEST_F(CycleMarks, ACopyTheServerWouldNotRemoveGoesAtALaterCycle)
{
    FtpServer server(FtpServer::BothModes,
                     {.hotFolder = "SALE_*", .rnfrBusyAfterClosingMs = 30000, .deleBusyAfterClosingMs = 30000});
    ASSERT_TRUE(server.isRunning());
    basFTP::gConnection.controlPort = server.port();
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QList<TransferRule> rules = {{true, out, QString(), QString()}};
    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    const QString inUse =
        QStringLiteral("550 The process cannot access the file because it is being used by another process.");
    writeBytes(QStringLiteral("OUT/SALE_0305.txt"), sales);
    runCycles(1, s, rules,
              QStringLiteral("SALE_0305.txt=") + basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1)").arg(inUse));
    QElapsedTimer sinceStored;  // the copy was closed before the cycle ended
    sinceStored.start();
    platform::Clock::advance(4 * 60 * 1000);
    runCycles(1, s, rules, QStringLiteral("SALE_0305.txt=成功上傳"));
    const QStringList copies = server.temporariesOf(QString(), QStringLiteral("SALE_0305.txt"));
    ASSERT_EQ(copies.size(), 1) << server.log().toStdString();
    EXPECT_TRUE(testsupport::contentsOf(UploadMarks::filePath()).startsWith("copy ")) << "named apart";
    EXPECT_EQ(activityLog().count(basFTP::kRenamesHeldForGood), 1) << activityLog().toStdString();
    EXPECT_FALSE(activityLog().contains(basFTP::kRenamesRefusedForGood));

    QThread::msleep(ulong(std::max<qint64>(0, 31000 - sinceStored.elapsed())));
    writeBytes(QStringLiteral("OUT/SALE_0306.txt"), sales);
    platform::Clock::advance(30000);
    EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
    EXPECT_EQ(server.temporariesOf(QString(), QStringLiteral("SALE_0305.txt")), QStringList())
        << server.log().toStdString();
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_FALSE(testsupport::contentsOf(UploadMarks::filePath()).contains("copy "));
}

}  // namespace
