// The real Tolvix, copied into a program folder of its own and run with
// nobody at its window against the test's FTP server: it starts its service
// by itself, uploads a file, files it away, writes its cycle list, starts a
// signed update program once, and ends on the system's stop as its exit
// button does. A second copy ends at once.
#include "ProgramFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace {

using testsupport::FtpServer;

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
    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral(".sales.txt.part")))) << "renamed when complete";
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

// An upload cut off half-way (here: the program killed while it sends)
// leaves nothing under the file's name on the server, where head office
// would take it for whole; the file stays in its folder for a later cycle.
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
    const QStringList names{QStringLiteral("sales.txt"), QStringLiteral(".sales.txt.part")};
    auto sending = [&] {
        for (const QString& name : names)
            if (QFileInfo(server.path(name)).size() > 0)
                return true;
        return false;
    };
    EXPECT_TRUE(waitFor(sending, 30000)) << server.log().toStdString();
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(10000);
    // The server sees the data connection end and closes the file.
    QThread::msleep(500);

    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("sales.txt"))));
    EXPECT_LT(QFileInfo(server.path(QStringLiteral(".sales.txt.part"))).size(), sales.size());
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("OUT/sales.txt"))).size(), sales.size());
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

// A start that cannot write its lock (a full or a read-only program disk)
// is no second copy: it says why and ends with a failure status.
TEST_F(RealProgram, AStartThatCannotWriteItsLockSaysWhy)
{
    enum class Fault { Full, ReadOnly };
    for (Fault fault : {Fault::Full, Fault::ReadOnly}) {
        SCOPED_TRACE(fault == Fault::Full ? "full disk" : "read-only disk");
        testsupport::SmallDisk disk(QFileInfo(program).size() + 4 * 1024 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        const QString copy = disk.path() + QStringLiteral("/Tolvix");
        ASSERT_TRUE(QFile::copy(program, copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(fault == Fault::Full ? disk.fill() : disk.setReadOnly(true));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), folder.filePath(QStringLiteral("settings.ini")));
        process.setProcessEnvironment(environment);
        process.start(copy, QStringList());
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(process.exitCode(), 0);
        const QString said = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("處理程序: (sub_Main)"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("無法寫入執行鎖定檔:") + disk.path() + QStringLiteral("/.Tolvix.lock")))
            << said.toStdString();
        if (fault == Fault::ReadOnly)
            disk.setReadOnly(false);
    }
}

}  // namespace
