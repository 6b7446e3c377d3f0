// The real Tolvix, copied into a program folder of its own and run with
// nobody at its window against the test's FTP server: it starts its service
// by itself, uploads a file, files it away, writes its cycle list, starts a
// signed update program once, and ends on the system's stop as its exit
// button does. A second copy ends at once.
#include "FreePort.h"
#include "ProgramFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

namespace {

using testsupport::FtpServer;

using testsupport::filesBeneath;
using testsupport::RealProgram;

TEST_F(RealProgram, RunsItsCyclesUnattendedAndEndsOnTheSystemsStop)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    const QByteArray update = offerSignedUpdate(server, key);
    write(QStringLiteral("OUT/sales.txt"), "day sales");
    QDir(folder.path()).mkpath(QStringLiteral("BACKUP"));
    write(QStringLiteral("Tolvix.INI"),
          platform::Cp950::encode(QStringLiteral("[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n"
                                                 "MinCheckTime=1\r\nUpdatePublicKey=hq.pem\r\nBackupDir=") +
                                  folder.filePath(QStringLiteral("BACKUP")) + QStringLiteral("\r\n")));
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(folder.filePath(QStringLiteral("OUT")))));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(server.path(QStringLiteral("sales.txt"))); }))
        << server.log().toStdString();
    EXPECT_EQ(server.temporariesOf(QString(), QStringLiteral("sales.txt")), QStringList()) << "renamed when complete";
    EXPECT_TRUE(testsupport::waitForFile(folder.filePath(QStringLiteral("update.args"))));
    EXPECT_TRUE(waitFor([&] { return !QDir(folder.filePath(QStringLiteral("LOG"))).entryList(QDir::Files).isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("OUT/sales.txt"))));

    // A second copy ends at once and leaves the first one running.
    QProcess second;
    start(second, server.port());
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(process.state(), QProcess::Running);

    // A lease broken while the service looked at a copy ends nothing.
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGIO), 0);
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("成功上傳,檔名:")));
    EXPECT_TRUE(log.contains(QStringLiteral("收到系統結束訊號:SIGTERM")));
    EXPECT_TRUE(log.contains(QStringLiteral("***程式結束***")));
    EXPECT_EQ(log.count(QStringLiteral("執行更新程式:")), 1) << "started once, however many cycles ran";
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("update.args"))).size(), qint64(strlen("1\n/SILENT\n")));
}

// Tried as an intruder with a local account and a hostile server would: links
// laid in a receive folder and in the program folder under names the server
// sends, a rule whose local folder is the program folder with the server
// offering the key, Tolvix.INI, the programs and a harmless file, a link in
// the upload folder to Tolvix.INI, and names that cannot be fetched or are
// too large. Nothing is written through a link, the program folder takes
// nothing of the rule, only regular files go up, each name that cannot come
// is logged, and every other file of the rules still comes, the signed
// update program among them.
TEST_F(RealProgram, WhatArrivesLandsOnlyAsFilesOfItsOwn)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key, intruderKey;
    const QByteArray update = offerSignedUpdate(server, key);
    for (const char* remote : {"HQ", "MENU", "SALES"})
        QDir(server.root()).mkpath(QString::fromLatin1(remote));
    QTemporaryDir intruder;
    ASSERT_TRUE(intruderKey.writePublicPem(intruder.filePath(QStringLiteral("key.pem"))));
    QFile intruderPem(intruder.filePath(QStringLiteral("key.pem")));
    ASSERT_TRUE(intruderPem.open(QIODevice::ReadOnly));
    ASSERT_TRUE(server.writeRawName("HQ/hq.pem", intruderPem.readAll()));
    ASSERT_TRUE(server.writeRawName("HQ/Tolvix.INI", "[PARAM]\r\nFTPHost=elsewhere\r\n"));
    ASSERT_TRUE(server.writeRawName("HQ/Tolvix", "#!/bin/sh\n"));
    ASSERT_TRUE(server.writeRawName("HQ/zan_pf", "#!/bin/sh\n"));
    ASSERT_TRUE(server.writeRawName("HQ/menu.csv", "menu for the program folder"));
    ASSERT_TRUE(server.writeRawName("MENU/price.csv", "[Programs]\ncrafted=1\n"));
    ASSERT_TRUE(server.writeRawName("MENU/big.csv", QByteArray(2 * 1024 * 1024, 'B')));
    ASSERT_TRUE(server.writeRawName("MENU/menu_dir.csv", "a local folder has its name"));
    ASSERT_TRUE(server.writeRawName("MENU/z.csv", "last"));

    write(QStringLiteral("Tolvix.INI"),
          "[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\nMinCheckTime=1\r\n"
          "UpdatePublicKey=hq.pem\r\nReceiveLimitMB=1\r\n");
    const QByteArray ini = bytes(QStringLiteral("Tolvix.INI")), pem = bytes(QStringLiteral("hq.pem"));
    const QByteArray programBytes = bytes(QStringLiteral("Tolvix"));
    write(QStringLiteral("OUT/sales.txt"), "day sales");
    QDir(store.path()).mkpath(QStringLiteral("IN/menu_dir.csv"));
    write(QStringLiteral("settings.ini"), "[Programs]\n");
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("Tolvix.INI")), folder.filePath(QStringLiteral("OUT/secret.txt"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("settings.ini")), storePath(QStringLiteral("IN/price.csv"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("hq.pem")), folder.filePath(QStringLiteral("UPD1.exe"))));
    const QString in = storePath(QStringLiteral("IN"));
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,SALES,\r\n接收,HQ,%2,\r\n接收,MENU,%3,\r\n")
                                      .arg(folder.filePath(QStringLiteral("OUT")), folder.path(), in)));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(testsupport::waitForFile(folder.filePath(QStringLiteral("update.args")), 30000));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(storePath(QStringLiteral("IN/z.csv"))); }, 30000));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(server.path(QStringLiteral("SALES/sales.txt"))); }));
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("程式目錄只接收更新程式,略過接收規則:HQ=>")); }));
    stop(process);

    // Nothing was written through a link, and the links are files now.
    EXPECT_EQ(bytes(QStringLiteral("hq.pem")), pem);
    EXPECT_EQ(bytes(QStringLiteral("UPD1.exe")), update);
    EXPECT_FALSE(bytes(QStringLiteral("settings.ini")).contains("crafted"));
    EXPECT_TRUE(bytes(QStringLiteral("settings.ini")).contains("UPD1.EXE=Y"));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/price.csv")), QByteArray("[Programs]\ncrafted=1\n"));
    // The program folder took nothing of the rule into it.
    EXPECT_EQ(bytes(QStringLiteral("Tolvix.INI")), ini);
    EXPECT_EQ(bytes(QStringLiteral("Tolvix")), programBytes);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("zan_pf"))));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("menu.csv"))));
    // Only the regular file went up.
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("SALES/secret.txt"))));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("OUT/secret.txt"))).isSymLink());
    // The names that could not come: logged, nothing of them left.
    EXPECT_EQ(storeBytes(QStringLiteral("IN/z.csv")), QByteArray("last"));
    EXPECT_FALSE(QFileInfo::exists(storePath(QStringLiteral("IN/big.csv"))));
    EXPECT_TRUE(QFileInfo(storePath(QStringLiteral("IN/menu_dir.csv"))).isDir());
    EXPECT_EQ(QDir(in).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("price.csv"), QStringLiteral("z.csv")}));
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const QString& line :
         {QStringLiteral("非一般檔案,不上傳,檔名:%1/secret.txt").arg(folder.filePath(QStringLiteral("OUT"))),
          QStringLiteral("程式目錄只接收更新程式,略過接收規則:HQ=>%1").arg(folder.path()),
          QStringLiteral("檔案超過大小上限,檔名:big.csv,下載目錄:%1").arg(in),
          QStringLiteral("無法存取檔案,檔名:menu_dir.csv,下載目錄:%1").arg(in)})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("執行更新程式:")), 1);
}

// The private copy an update program starts from goes once the program has
// ended: at the next cycle, also a copy an earlier run left; a copy some
// process still holds stays.
TEST_F(RealProgram, CopiesOfEndedUpdateProgramsGo)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    const QByteArray update = offerSignedUpdate(server, key);
    write(QStringLiteral("Tolvix.INI"), "[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n"
                                        "MinCheckTime=1\r\nUpdatePublicKey=hq.pem\r\n");
    const QString runFolder = folder.filePath(QStringLiteral(".Tolvix.run"));
    ASSERT_EQ(::mkdir(QFile::encodeName(runFolder).constData(), 0700), 0);
    write(QStringLiteral(".Tolvix.run/UPD0.exe-00000000000000aa"), "left by an earlier run");
    write(QStringLiteral(".Tolvix.run/UPD9.exe-00000000000000bb"), "still in use");
    QFile held(folder.filePath(QStringLiteral(".Tolvix.run/UPD9.exe-00000000000000bb")));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(testsupport::waitForFile(folder.filePath(QStringLiteral("update.args"))));
    const QStringList onlyTheHeldOne{QStringLiteral("UPD9.exe-00000000000000bb")};
    EXPECT_TRUE(waitFor([&] { return QDir(runFolder).entryList(QDir::Files | QDir::Hidden) == onlyTheHeldOne; }, 30000))
        << QDir(runFolder).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    stop(process);
    EXPECT_EQ(text(QStringLiteral("Tolvix.LOG")).count(QStringLiteral("執行更新程式:")), 1);
}

// Tolvix killed while a file goes up (the server taking it slowly) leaves
// nothing under the file's name on the server, where head office would take
// it for whole; the file stays in its folder. The next run removes the cut
// copy its upload left under its temporary name, never another sender's
// copy of the same name, and delivers the file whole, once.
TEST_F(RealProgram, AnUploadCutOffHalfWayLeavesNothingUnderItsName)
{
    FtpServer server(FtpServer::BothModes, {.refuseRename = false, .uploadBytesPerSecond = 64 * 1024});
    ASSERT_TRUE(server.isRunning());
    const QByteArray sales(1024 * 1024, 'S');
    write(QStringLiteral("OUT/sales.txt"), sales);
    write(QStringLiteral("Tolvix.INI"), "[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\nMinCheckTime=1\r\n");
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(folder.filePath(QStringLiteral("OUT")))));

    QProcess process;
    start(process, server.port());
    const auto copies = [&] { return server.temporariesOf(QString(), QStringLiteral("sales.txt")); };
    auto sending = [&] {
        const QStringList names = copies() << QStringLiteral("sales.txt");
        for (const QString& name : names)
            if (QFileInfo(server.path(name)).size() > 0)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(sending, 30000)) << server.log().toStdString();
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(10000);
    // The server sees the data connection end and closes the file.
    const auto closedCut = [&] {
        for (const FtpServer::Closing& closing : server.closings())
            if (closing.event == "cut")
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(closedCut)) << server.log().toStdString();

    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("sales.txt"))));
    const QStringList cut = copies();
    ASSERT_EQ(cut.size(), 1) << server.log().toStdString();
    EXPECT_LT(QFileInfo(server.path(cut.first())).size(), sales.size());
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("OUT/sales.txt"))).size(), sales.size());

    // Another store's upload of the same name under way meanwhile.
    const QByteArray others = ".sales.txt.0therst0re.part";
    ASSERT_TRUE(server.writeRawName(others, "another store's day"));
    QProcess again;
    start(again, server.port());
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(folder.filePath(QStringLiteral("OUT/sales.txt"))); }, 120000))
        << server.log().toStdString();
    stop(again);
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("sales.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(copies(), QStringList{QString::fromLatin1(others)}) << "the cut copy went, the other store's stays";
    EXPECT_TRUE(server.rawNameExists(others));
}

// Numbers no setting can hold in Tolvix.INI ("1e400" is past what the
// runtime reads) are their settings' defaults, each said in the log: the
// rest of the settings is read all the same, and the service runs its
// first cycle after the default interval of 300 seconds and delivers the
// day's sales.
TEST_F(RealProgram, ANumberNoSettingCanHoldIsItsDefault)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    write(QStringLiteral("OUT/sales.txt"), "day sales");
    write(QStringLiteral("Tolvix.INI"), "[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\n"
                                        "MinCheckTime=1e400\r\nReceiveLimitMB=1e400\r\n");
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(folder.filePath(QStringLiteral("OUT")))));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(server.path(QStringLiteral("sales.txt"))); }, 480000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    stop(process);

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("Tolvix.INI的設定值超出範圍,改用預設值:MinCheckTime=1e400,預設值300")), 1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Tolvix.INI的設定值超出範圍,改用預設值:ReceiveLimitMB=1e400,預設值100")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("未設定FTP主機")));
}

// A start that cannot write its lock on a read-only program disk is no
// second copy: it says why and ends with a failure status.
TEST_F(RealProgram, AStartThatCannotWriteItsLockSaysWhy)
{
    testsupport::SmallDisk disk(QFileInfo(program).size() + 4 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    moveProgramTo(disk.path());
    ASSERT_TRUE(disk.setReadOnly(true));

    QProcess process;
    process.setProcessEnvironment(programEnvironment(testsupport::freeLocalPort()));
    process.start(program, QStringList());
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    const QString said = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("處理程序: (sub_Main)"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("無法寫入執行鎖定檔:") + disk.path() + QStringLiteral("/.Tolvix.lock")))
        << said.toStdString();
    disk.setReadOnly(false);
}

// Started on a full program disk, Tolvix cannot write its lock: it says so
// and waits, and the system's stop ends it at once meanwhile. Once the disk
// has room it starts and runs its rules: the day's sales reach head office
// and are filed away, and the log says the start went on.
TEST_F(RealProgram, AStartOnAFullProgramDiskRunsItsRulesOnceTheDiskHasRoom)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    // Room for the program, and for the logs beside the margin they keep
    // free, once the disk is emptied again.
    testsupport::SmallDisk disk(QFileInfo(program).size() + 80 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    moveProgramTo(disk.path());
    const QString backup = storePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    write(QStringLiteral("OUT/sales.txt"), "day sales");
    ASSERT_TRUE(disk.fill());
    const QString waiting = QStringLiteral("無法寫入執行鎖定檔:") + disk.path() +
                            QStringLiteral("/.Tolvix.lock (No space left on device), 程式目錄的磁碟已滿, 等候磁碟有空間後開始執行");

    for (const bool stoppedWhileWaiting : {true, false}) {
        SCOPED_TRACE(stoppedWhileWaiting ? "stopped while it waits" : "the disk gets room");
        QProcess process;
        process.setProcessEnvironment(programEnvironment(server.port()));
        process.start(program, QStringList());
        ASSERT_TRUE(process.waitForStarted(10000));
        QString said;
        const bool saidSo = waitFor(
            [&] {
                process.waitForReadyRead(100);
                said += QString::fromUtf8(process.readAllStandardError());
                return said.contains(waiting);
            },
            60000);
        EXPECT_TRUE(saidSo) << said.toStdString();
        EXPECT_EQ(process.state(), QProcess::Running) << "it waits";
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("sales.txt"))));
        if (stoppedWhileWaiting) {
            ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
            EXPECT_TRUE(process.waitForFinished(10000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
            continue;
        }
        ASSERT_TRUE(disk.makeRoom());
        EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/sales.txt")); }, 120000))
            << text(QStringLiteral("Tolvix.LOG")).toStdString();
        stop(process);
        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("sales.txt")), QStringList{FtpServer::wholeOf("day sales")});
        EXPECT_EQ(filesBeneath(backup).size(), 1);
        EXPECT_TRUE(text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("程式目錄的磁碟已有空間, 開始執行")))
            << text(QStringLiteral("Tolvix.LOG")).toStdString();
    }
}

}  // namespace
