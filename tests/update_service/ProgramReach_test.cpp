// How far a hostile FTP server (and a local account beside it) reaches with
// the real Tolvix: not into the program folder's settings, not through a
// receive folder swapped for a link or a linked run folder, not to the disk's
// last bytes, not past the service's stop, and not to a second name of a
// file in an upload folder.
#include "ProgramFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>
#include <DiskRoom.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

using testsupport::FtpServer;
using testsupport::RealProgram;

const QByteArray kFromServer = "from the server";

// Everything in a folder, hidden names and subfolders included.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The program folder takes only updates. A store's rule into it, into its
// LOG folder or into its run folder brings nothing, whatever the server
// offers (names a program of the system reads or runs, and one that is
// harmless); the update rule brings only update programs and their
// manifests, not the other names its pattern takes. Each is logged, and the
// signed update program still comes and starts once.
TEST_F(RealProgram, TheProgramFolderTakesOnlyUpdates)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    offerSignedUpdate(server, key);
    const char* offered[] = {"FileSetting.csv", "qt.conf",     "ZAN.INI",   "NRPARAM.INI", "STORE.db",
                             "STORE.db-wal",    "restore-store.sh", "libqxcb.so", ".Tolvix.lock", ".Tolvix.run",
                             "Tolvix.LOG",      "Tolvix.ERR",  "ZAN",       "menu.csv"};
    QDir(server.root()).mkpath(QStringLiteral("HQ"));
    for (const char* name : offered)
        ASSERT_TRUE(server.writeRawName(QByteArray("HQ/") + name, kFromServer));
    const char* besideUpdates[] = {"UPD1.exe.conf", "UPD1.exe.so", "UPD1.exe.INI", "UPD1.exe.sh", "UPD1.exe.LOG"};
    for (const char* name : besideUpdates)
        ASSERT_TRUE(server.writeRawName(QByteArray("UPDATE/") + name, kFromServer));

    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));
    QDir(programFolder).mkpath(QStringLiteral("LOG"));
    const QString runFolder = filePath(QStringLiteral(".Tolvix.run"));
    ASSERT_EQ(::mkdir(QFile::encodeName(runFolder).constData(), 0700), 0);
    const QString rules = QStringLiteral("接收,HQ,%1,\r\n接收,HQ,%2,\r\n接收,HQ,%3,\r\n")
                              .arg(programFolder, filePath(QStringLiteral("LOG")), runFolder);
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(rules));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(testsupport::waitForFile(filePath(QStringLiteral("update.args"))));
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 2; }, 30000));
    stop(process);

    for (const char* name : offered) {
        SCOPED_TRACE(name);
        EXPECT_NE(bytes(QString::fromLatin1(name)), kFromServer);
        EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("LOG/") + QLatin1String(name))));
        EXPECT_FALSE(QFileInfo::exists(runFolder + u'/' + QLatin1String(name)));
    }
    for (const char* name : besideUpdates)
        EXPECT_FALSE(QFileInfo::exists(filePath(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(bytes(QStringLiteral("FileSetting.csv")), platform::Cp950::encode(rules)) << "the rules stay the store's";
    QDirIterator everything(programFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        const QString file = everything.next();
        QFile f(file);
        EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll() == kFromServer) << file.toStdString();
    }

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const QString& local : {programFolder, filePath(QStringLiteral("LOG")), runFolder})
        EXPECT_TRUE(log.contains(QStringLiteral("程式目錄只接收更新程式,略過接收規則:HQ=>") + local)) << local.toStdString();
    for (const char* name : besideUpdates)
        EXPECT_TRUE(log.contains(QStringLiteral("程式目錄只接收更新程式,略過:") + QLatin1String(name))) << name;
    EXPECT_EQ(log.count(QStringLiteral("執行更新程式:")), 1);
}

// Someone who may write the receive folder's parent swaps the folder for a
// link to the program folder while a file of the rule comes in. That file
// lands in the folder that was checked, and the next name of the listing,
// one named as head office's key, is not written anywhere: the folder is
// refused for the rest of the cycle.
TEST_F(RealProgram, AReceiveFolderSwappedForALinkDuringAFetchIsRefused)
{
    FtpServer server(FtpServer::BothModes, {.downloadBytesPerSecond = 1024});
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key, intruderKey;
    ASSERT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    const QByteArray pem = bytes(QStringLiteral("hq.pem"));
    QTemporaryDir intruder;
    ASSERT_TRUE(intruderKey.writePublicPem(intruder.filePath(QStringLiteral("hq.pem"))));
    QFile intruderPem(intruder.filePath(QStringLiteral("hq.pem")));
    ASSERT_TRUE(intruderPem.open(QIODevice::ReadOnly));
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    const QByteArray menu(4096, 'M');
    ASSERT_TRUE(server.writeRawName("MENU/a.csv", menu));
    ASSERT_TRUE(server.writeRawName("MENU/hq.pem", intruderPem.readAll()));
    const QString in = receiveIntoIn(QStringLiteral("MENU"), QStringLiteral("UpdatePublicKey=hq.pem\r\n"));
    const QString checked = storePath(QStringLiteral("IN.checked"));

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(waitFor([&] { return !entriesOf(in).isEmpty(); })) << "a.csv is coming";
    ASSERT_TRUE(QDir().rename(in, checked));
    ASSERT_TRUE(QFile::link(programFolder, in));
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 1; }, 30000));
    stop(process);

    EXPECT_EQ(bytes(QStringLiteral("hq.pem")), pem) << "the key stays head office's";
    EXPECT_EQ(storeBytes(QStringLiteral("IN.checked/a.csv")), menu) << "the file went where the check was";
    EXPECT_TRUE(text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("下載目錄已被更換,本次不再接收:") + in));
}

// A run folder that is a link (laid by someone who may write the program
// folder) is not the service's own: nothing in the folder it points at is
// removed, and no update program starts from it.
TEST_F(RealProgram, ALinkedRunFolderIsNeverUsed)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    offerSignedUpdate(server, key);
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));
    QTemporaryDir store;
    for (const char* name : {"STORE.db", "sales.txt"}) {
        QFile file(store.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the store's");
    }
    ASSERT_TRUE(QFile::link(store.path(), filePath(QStringLiteral(".Tolvix.run"))));

    runCycles(server.port(), 2);

    EXPECT_EQ(entriesOf(store.path()), (QStringList{QStringLiteral("STORE.db"), QStringLiteral("sales.txt")}));
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("update.args"))));
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("更新程式執行目錄無法使用:") + filePath(QStringLiteral(".Tolvix.run"))));
    EXPECT_EQ(log.count(QStringLiteral("執行更新程式:")), 0);
}

// A server that announces 100 MB and trickles 64 bytes a second holds no
// one: the system's stop, sent while the file comes, ends the program within
// seconds, as its exit does, and nothing of the file stays.
TEST_F(RealProgram, TheSystemsStopEndsATrickleAnnouncedAsLarge)
{
    FtpServer server(FtpServer::BothModes,
                     {.downloadBytesPerSecond = 64, .announcedSizes = {{QStringLiteral("menu.csv"), 100LL << 20}}});
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(server.writeRawName("MENU/menu.csv", QByteArray(8192, 'M')));
    const QString in = receiveIntoIn(QStringLiteral("MENU"));

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(waitFor([&] { return !entriesOf(in).isEmpty(); })) << "menu.csv is coming";
    QThread::msleep(1000);
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    ASSERT_TRUE(ended) << "the stop waited for the transfer";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("收到系統結束訊號:SIGTERM")));
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("***程式結束***"))) << "nothing is logged after the end";
    EXPECT_EQ(entriesOf(in), QStringList());
}

// A file is received only as the size the server announced: one longer
// (which the transfer would cut at the announced size) or shorter is a
// failed file, removed, never logged as received; the rule goes on.
TEST_F(RealProgram, AFileOfAnotherSizeThanAnnouncedIsNotReceived)
{
    const struct {
        const char* name;
        qint64 announced;
        bool received;
    } cases[] = {
        {"exact.csv", 100, true},
        {"long.csv", 10, false},
        {"short.csv", 1000, false},
    };
    FtpServer::Behaviour behaviour;
    for (const auto& c : cases)
        behaviour.announcedSizes.insert(QString::fromLatin1(c.name), c.announced);
    FtpServer server(FtpServer::BothModes, behaviour);
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    for (const auto& c : cases)
        ASSERT_TRUE(server.writeRawName(QByteArray("MENU/") + c.name, QByteArray(100, 'M')));
    const QString in = receiveIntoIn(QStringLiteral("MENU"));

    runCycles(server.port(), 1);

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    QStringList arrived;
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log.contains(QStringLiteral("成功下載") + name), c.received);
        if (c.received)
            arrived.append(name);
        else
            EXPECT_TRUE(log.contains(QStringLiteral("檔案大小與伺服器所報不符,檔名:") + name));
    }
    EXPECT_EQ(entriesOf(in), arrived);
    EXPECT_EQ(storeBytes(QStringLiteral("IN/exact.csv")), QByteArray(100, 'M'));
}

// A listing of 250 names of 60,000 characters, cycle after cycle, on a disk
// whose free space is close to the margin: the log names each only by its
// start and length, a few of them, and counts the rest, so that it stays
// small and the disk keeps its margin free.
TEST_F(RealProgram, ALongListingOnASmallDiskLeavesTheLogShortAndTheMarginFree)
{
    constexpr qint64 kRoom = platform::DiskRoom::kMarginBytes + 6 * 1024 * 1024;
    testsupport::SmallDisk disk(QFileInfo(program).size() + kRoom);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    moveProgramTo(disk.path());
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(server.listAlso(QStringLiteral("MENU"), QByteArray::number(i).rightJustified(4, '0') +
                                                                QByteArray(60000 - 4, 'N')));
    const QString in = receiveIntoIn(QStringLiteral("MENU"));

    runCycles(server.port(), 3);

    EXPECT_LT(QFileInfo(filePath(QStringLiteral("Tolvix.LOG"))).size(), 16 * 1024);
    EXPECT_GE(disk.freeBytes(), platform::DiskRoom::kMarginBytes);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("檔名不合法,略過:0000") + QString(56, u'N') + QStringLiteral("...(長度60000)")));
    EXPECT_TRUE(log.contains(QStringLiteral("...另有245個檔名同上,未列出")));
}

// A second name of Tolvix.INI (a hard link) laid in an upload folder sends
// nothing: the file with the FTP password stays home, the day's sales go.
TEST_F(RealProgram, AHardLinkInAnUploadFolderDoesNotGoUp)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    writeIni();
    const QString out = filePath(QStringLiteral("OUT"));
    write(QStringLiteral("OUT/sales.txt"), "day sales");
    ASSERT_EQ(::link(QFile::encodeName(filePath(QStringLiteral("Tolvix.INI"))).constData(),
                     QFile::encodeName(filePath(QStringLiteral("OUT/secret.txt"))).constData()),
              0);
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(out)));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(server.path(QStringLiteral("sales.txt"))); }));
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 2; }, 30000));
    stop(process);

    EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("secret.txt"))));
    EXPECT_FALSE(server.log().contains("secret.txt")) << "never asked to store";
    EXPECT_TRUE(QFileInfo::exists(filePath(QStringLiteral("OUT/secret.txt"))));
    EXPECT_TRUE(text(QStringLiteral("Tolvix.LOG"))
                    .contains(QStringLiteral("檔案有多個連結,不上傳,檔名:%1/secret.txt").arg(out)));
}

// A download cut off by a kill leaves its bytes only under a hidden name,
// which a reader of the folder taking "R.DAT*" does not take, and the next
// run's cycle removes it.
TEST_F(RealProgram, APartialDownloadIsHiddenAndGoesAtTheNextCycle)
{
    FtpServer server(FtpServer::BothModes, {.downloadBytesPerSecond = 1024});
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(server.writeRawName("MENU/R.DAT", QByteArray(64 * 1024, 'R')));
    const QString in = receiveIntoIn(QStringLiteral("MENU"));

    QProcess killed;
    start(killed, server.port());
    ASSERT_TRUE(waitFor([&] { return !entriesOf(in).isEmpty(); }));
    ::kill(pid_t(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    const QStringList left = entriesOf(in);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".R.DAT"))) << left[0].toStdString();
    EXPECT_TRUE(QDir(in).entryList({QStringLiteral("R.DAT*")}, QDir::Files).isEmpty());

    QFile::remove(server.path(QStringLiteral("MENU/R.DAT")));
    QProcess next;
    start(next, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 1; }, 30000));
    stop(next);
    EXPECT_EQ(entriesOf(in), QStringList());
}

// Head office's key counts as it was when the program started: a key file
// changed while it runs admits nothing until the next start.
TEST_F(RealProgram, TheKeyIsReadOnceAtStart)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key, other;
    ASSERT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\n"));

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(waitFor([&] { return cyclesDone() >= 1; }, 30000));
    ASSERT_TRUE(QFile::remove(filePath(QStringLiteral("hq.pem"))));
    ASSERT_TRUE(other.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    const QByteArray update = testsupport::argumentRecorder(filePath(QStringLiteral("update.args")));
    QDir(server.root()).mkpath(QStringLiteral("UPDATE"));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe", update));
    ASSERT_TRUE(server.writeRawName("UPDATE/UPD1.exe.manifest", other.manifest(QStringLiteral("UPD1.exe"), update, 1)));
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("更新程式簽章不符")); },
                        30000));
    stop(process);
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("update.args"))));
}

}  // namespace
