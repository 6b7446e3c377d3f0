// The real Tolvix receiving beside other processes of the store PC: a
// reader (a virus scanner, an indexer, a backup job) that holds a received
// update or the record of a start open, a receive folder shared with
// another account, and a download that a kill cut off in a folder where
// another program keeps files of the same form. A reader never stops an
// update, an update never runs in a folder others may write, and only
// Tolvix's own half-made files go.
#include "ProgramFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>
#include <DiskRoom.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::FtpServer;
using testsupport::RealProgram;

const QString kStrace = QStringLiteral("/usr/bin/strace");

// A reader of the file: a child that waits for it to be there, opens it for
// reading, says "held" and keeps it open for two minutes.
void holdOpenOnceThere(QProcess& reader, const QString& path)
{
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import os, sys, time\n"
                                                       "while True:\n"
                                                       "    try:\n"
                                                       "        held = os.open(sys.argv[1], os.O_RDONLY)\n"
                                                       "        break\n"
                                                       "    except FileNotFoundError:\n"
                                                       "        time.sleep(0.005)\n"
                                                       "print('held', flush=True)\n"
                                                       "time.sleep(120)\n"),
                  path});
}

bool saidHeld(QProcess& reader)
{
    while (!reader.canReadLine())
        if (!reader.waitForReadyRead(60000))
            return false;
    return reader.readLine().trimmed() == "held";
}

// An update program that adds a line to the file each time it runs.
QByteArray countingProgram(const QString& runs)
{
    return "#!/bin/sh\necho ran >> '" + QFile::encodeName(runs) + "'\n";
}

// A reader opens the received update as soon as it lands, before the rule
// has brought its other programs (the server holds the next fetch until the
// reader holds the program): the update is admitted and runs, once.
TEST_F(RealProgram, AReaderOfTheReceivedUpdateDoesNotStopIt)
{
    FtpServer server(FtpServer::BothModes, {.holdFetchOf = "UPD2.exe"});
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    const QString runs = filePath(QStringLiteral("update.runs"));
    offerSignedUpdate(server, key, countingProgram(runs));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD2.exe", "unsigned"));
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));
    QProcess reader;
    holdOpenOnceThere(reader, filePath(QStringLiteral("UPD1.exe")));

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(saidHeld(reader));
    server.releaseHeld();
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 2; }, 60000));
    EXPECT_TRUE(waitFor([&] { return QFileInfo(runs).size() > 0; }));
    stop(process);

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        EXPECT_FALSE(line.contains(QStringLiteral("更新程式未執行")) && line.contains(QStringLiteral("UPD1.exe,")))
            << line.toStdString();
    EXPECT_EQ(bytes(QStringLiteral("update.runs")), QByteArray("ran\n"));
}

// Head office's server (or whoever answers for it) offers six large update
// programs without manifests, on a program folder's disk with room for one
// beside the margin the downloads keep free. Each is fetched, refused,
// said once however many cycles offer it again, and removed before the
// next comes: none stays, the disk keeps its room, and no download runs
// short of it.
TEST_F(RealProgram, RefusedUpdatesDoNotFillTheProgramFoldersDisk)
{
    constexpr qint64 kUpdateBytes = 24 * 1024 * 1024;
    testsupport::SmallDisk disk(QFileInfo(program).size() + platform::DiskRoom::kMarginBytes + 40 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    moveProgramTo(disk.path());
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("UPDATE"));
    const QByteArray junk(kUpdateBytes, 'J');
    for (int i = 1; i <= 6; ++i)
        ASSERT_TRUE(server.writeRawName("UPDATE/UPD_JUNK" + QByteArray::number(i) + ".exe", junk));
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));
    const qint64 roomBefore = disk.freeBytes();

    // Each cycle moves 144 MB: a busy machine gets its time.
    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 3; }, 240000));
    stop(process);

    EXPECT_EQ(QDir(programFolder).entryList({QStringLiteral("UPD*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_GE(disk.freeBytes(), roomBefore - 1024 * 1024) << "the room is kept";
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(log.count(QStringLiteral("更新程式未執行:%1/UPD_JUNK%2.exe,沒有更新程式簽章清單").arg(programFolder).arg(i)), 1)
            << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("磁碟空間不足"))) << log.toStdString();
    EXPECT_GE(server.log().count("RETR UPD_JUNK6.exe"), 3) << "each cycle looks again";
}

// Killed (by strace) just before the admitted update's process is made, the
// start is left pending; at the restart a reader holds its record open. The
// record is read all the same, and the update runs, once.
TEST_F(RealProgram, AReaderOfAPendingStartsRecordDoesNotStopIt)
{
    if (!QFileInfo(kStrace).isExecutable())
        GTEST_SKIP() << "the kill is made by strace (Debian strace), which is not installed";
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    const QString runs = filePath(QStringLiteral("update.runs"));
    offerSignedUpdate(server, key, countingProgram(runs));
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));

    QProcess killed;
    start(killed, server.port(),
          {kStrace, QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=clone"),
           QStringLiteral("-e"), QStringLiteral("inject=clone:signal=KILL:when=1")});
    ASSERT_TRUE(killed.waitForFinished(60000));
    const QStringList records =
        QDir(filePath(QStringLiteral(".Tolvix.run"))).entryList({QStringLiteral("*.pending")}, QDir::Files | QDir::Hidden);
    if (records.size() != 1)
        GTEST_SKIP() << "the program's main thread called clone before the update's start";
    ASSERT_FALSE(QFileInfo::exists(runs));
    QProcess reader;
    holdOpenOnceThere(reader, filePath(QStringLiteral(".Tolvix.run/") + records.first()));
    ASSERT_TRUE(saidHeld(reader));

    runCycles(server.port(), 2);
    EXPECT_TRUE(waitFor([&] { return QFileInfo(runs).size() > 0; }));
    EXPECT_EQ(bytes(QStringLiteral("update.runs")), QByteArray("ran\n")) << text(QStringLiteral("Tolvix.LOG")).toStdString();
}

// A store rule brings a signed update into a folder it shares with another
// account, who put a script of its own there. The update runs in the
// program folder, not in the shared one, so its "./helper.sh" finds
// nothing of that account's.
TEST_F(RealProgram, AnUpdateReceivedIntoASharedFolderRunsInTheProgramFolder)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    const QString shared = storePath(QStringLiteral("SHARED"));
    ASSERT_TRUE(QDir(store.path()).mkpath(QStringLiteral("SHARED")));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString foreignRan = storePath(QStringLiteral("foreign.ran"));
    const QString helper = shared + QStringLiteral("/helper.sh");
    {
        QFile script(helper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + QFile::encodeName(foreignRan) + "'\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(helper).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(helper).constData(), 65534, 65534), 0);
    const QString workingFolder = filePath(QStringLiteral("update.folder"));
    const QByteArray update = "#!/bin/sh\npwd -P > '" + QFile::encodeName(workingFolder) +
                              "'\n[ -x ./helper.sh ] && ./helper.sh\nexit 0\n";
    QDir(server.root()).mkpath(QStringLiteral("SHOP"));
    ASSERT_TRUE(server.writeRawName("SHOP/UPD1.exe", update));
    ASSERT_TRUE(server.writeRawName("SHOP/UPD1.exe.manifest", key.manifest(QStringLiteral("UPD1.exe"), update, 1)));
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("接收,SHOP,%1,\r\n").arg(shared)));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return QFileInfo(workingFolder).size() > 0; }));
    stop(process);

    EXPECT_EQ(QString::fromLocal8Bit(bytes(QStringLiteral("update.folder"))).trimmed(),
              QFileInfo(programFolder).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(foreignRan)) << "the other account's script ran";
    EXPECT_TRUE(QFileInfo::exists(shared + QStringLiteral("/UPD1.exe"))) << "received where the rule says";
}

// A download that a kill cut off leaves its hidden partial file; another
// program of the same account keeps a file of the same form in the receive
// folder. At the next run only Tolvix's own partial file goes.
TEST_F(RealProgram, OnlyItsOwnPartialDownloadsGo)
{
    const QByteArray menu(16 * 1024, 'M');
    const QString in = receiveIntoIn(QStringLiteral("MENU"));
    const QString othersPartial = in + QStringLiteral("/.menu.csv.Abc123.part");
    {
        QFile others(othersPartial);
        ASSERT_TRUE(others.open(QIODevice::WriteOnly));
        others.write("another program's");
    }
    {
        FtpServer trickling(FtpServer::BothModes, {.downloadBytesPerSecond = 1024});
        ASSERT_TRUE(trickling.isRunning());
        QDir(trickling.root()).mkpath(QStringLiteral("MENU"));
        ASSERT_TRUE(trickling.writeRawName("MENU/menu.csv", menu));
        QProcess process;
        start(process, trickling.port());
        ASSERT_TRUE(waitFor([&] { return QDir(in).entryList(QDir::Files | QDir::Hidden).size() > 1; }, 60000));
        process.kill();
        ASSERT_TRUE(process.waitForFinished(10000));
    }
    const QStringList afterTheKill = QDir(in).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(afterTheKill.size(), 2) << afterTheKill.join(u' ').toStdString();

    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(server.writeRawName("MENU/menu.csv", menu));
    runCycles(server.port(), 1);

    EXPECT_EQ(QDir(in).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".menu.csv.Abc123.part"), QStringLiteral("menu.csv")}));
    QFile others(othersPartial);
    ASSERT_TRUE(others.open(QIODevice::ReadOnly));
    EXPECT_EQ(others.readAll(), QByteArray("another program's"));
}

}  // namespace
