// The real Tolvix, copied into a program folder of its own and run with
// nobody at its window against the test's FTP server: it starts its service
// by itself, uploads a file, files it away, writes its cycle list, starts a
// signed update program once, and ends on the system's stop as its exit
// button does. A second copy ends at once.
#include "CycleFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

using testsupport::FtpServer;

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("Tolvix"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVIX_PROGRAM), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QDir(folder.path()).mkpath(QFileInfo(name).path());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString text(const QString& name) const
    {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? platform::Cp950::decode(file.readAll()) : QString();
    }
    void start(QProcess& process, int ftpPort)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAN_SETTINGS_FILE"), folder.filePath(QStringLiteral("settings.ini")));
        environment.insert(QStringLiteral("TOLVIX_START_DELAY"), QStringLiteral("0"));
        environment.insert(QStringLiteral("TOLVIX_FTP_PORT"), QString::number(ftpPort));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, QStringList());
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Waits, with a bound, for what the program does.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            QThread::msleep(50);
        }
        return done();
    }

    QTemporaryDir folder;
    QString program;
};

TEST_F(RealProgram, RunsItsCyclesUnattendedAndEndsOnTheSystemsStop)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(folder.filePath(QStringLiteral("hq.pem"))));
    const QByteArray update = testsupport::argumentRecorder(folder.filePath(QStringLiteral("update.args")));
    QDir(server.root()).mkpath(QStringLiteral("UPDATE"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe", update));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe.manifest", key.manifest(QStringLiteral("UPD1.exe"), update, 1)));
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

    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("成功上傳,檔名:")));
    EXPECT_TRUE(log.contains(QStringLiteral("收到系統結束訊號:SIGTERM")));
    EXPECT_TRUE(log.contains(QStringLiteral("***程式結束***")));
    EXPECT_EQ(log.count(QStringLiteral("執行更新程式:")), 1) << "started once, however many cycles ran";
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("update.args"))).size(), qint64(strlen("1\n/SILENT\n")));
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
