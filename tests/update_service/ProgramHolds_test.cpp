// The real Tolvix against a second local account and a slow or failing
// server: a mount of the program folder or a folder beneath it takes no
// rule, another account's lock is not obeyed, another account at the data
// ports costs no transfer, a withheld answer keeps no stop waiting, a folder
// of thousands of links keeps neither the log nor the stop waiting, a
// refused listing is a failure, and the cycle lists stay bounded.
#include "OtherAccount.h"
#include "ProgramFixture.h"

#include <Cp950.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::FtpServer;
using testsupport::RealProgram;

const QByteArray kFromServer = "from the server";

// An overlay mount whose upper layer is a folder: the folder's own files
// under another device number, as no bind mount shows them. Unmounted when
// the object goes; where mounting is refused, skipReason says why.
class OverlayOf {
public:
    explicit OverlayOf(const QString& upper)
    {
        QDir(lower_.path()).mkpath(QStringLiteral("empty"));
        const QByteArray options = "lowerdir=" + QFile::encodeName(lower_.filePath(QStringLiteral("empty"))) +
                                   ",upperdir=" + QFile::encodeName(upper) +
                                   ",workdir=" + QFile::encodeName(work_.path());
        if (::mount("overlay", QFile::encodeName(at_.path()).constData(), "overlay", 0, options.constData()) == 0)
            mounted_ = true;
        else
            skipReason_ = QStringLiteral("cannot mount an overlay here (%1): the test needs root")
                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~OverlayOf()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(at_.path()).constData(), MNT_DETACH);
    }
    bool isMounted() const { return mounted_; }
    QString skipReason() const { return skipReason_; }
    QString path(const QString& name = QString()) const { return name.isEmpty() ? at_.path() : at_.filePath(name); }

private:
    QTemporaryDir lower_, work_, at_;
    bool mounted_ = false;
    QString skipReason_;
};

// A bind mount of a folder elsewhere, unmounted when the object goes.
class BindMount {
public:
    explicit BindMount(const QString& folder)
        : mounted_(::mount(QFile::encodeName(folder).constData(), QFile::encodeName(at_.path()).constData(), nullptr,
                           MS_BIND, nullptr) == 0)
    {
    }
    ~BindMount()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(at_.path()).constData(), MNT_DETACH);
    }
    bool isMounted() const { return mounted_; }
    QString path() const { return at_.path(); }

private:
    QTemporaryDir at_;
    bool mounted_ = false;
};

// A rule into an overlay of the program folder (another device, the same
// files), into Qt's plugin folder beneath the program folder, into that
// folder through the overlay, or into a bind mount of the LOG folder
// elsewhere brings nothing: each is skipped whole, and no file of the
// server's lies anywhere in the program folder.
TEST_F(RealProgram, AMountOfTheProgramFolderAndTheFoldersBeneathItTakeNoRule)
{
    QDir(programFolder).mkpath(QStringLiteral("platforms"));
    QDir(programFolder).mkpath(QStringLiteral("LOG"));
    OverlayOf overlay(programFolder);
    if (!overlay.isMounted())
        GTEST_SKIP() << overlay.skipReason().toStdString();
    BindMount logElsewhere(filePath(QStringLiteral("LOG")));
    ASSERT_TRUE(logElsewhere.isMounted());
    struct stat direct {}, mounted {};
    ASSERT_EQ(::stat(QFile::encodeName(programFolder).constData(), &direct), 0);
    ASSERT_EQ(::stat(QFile::encodeName(overlay.path()).constData(), &mounted), 0);
    ASSERT_NE(direct.st_dev, mounted.st_dev) << "the overlay shows the folder under another device";

    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("HQ"));
    for (const char* name : {"FileSetting.csv", "ZAN.INI", "qt.conf", "STORE.db", "Tolvix.INI", "libqxcb.so"})
        ASSERT_TRUE(server.writeRawName(QByteArray("HQ/") + name, kFromServer));
    writeIni();
    const QStringList folders = {overlay.path(), filePath(QStringLiteral("platforms")),
                                 overlay.path(QStringLiteral("platforms")), logElsewhere.path()};
    QString rules;
    for (const QString& local : folders)
        rules += QStringLiteral("接收,HQ,%1,\r\n").arg(local);
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(rules));

    runCycles(server.port(), 2);

    QDirIterator everything(programFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        QFile file(everything.next());
        EXPECT_FALSE(file.open(QIODevice::ReadOnly) && file.readAll() == kFromServer) << file.fileName().toStdString();
    }
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const QString& local : folders)
        EXPECT_TRUE(log.contains(QStringLiteral("程式目錄只接收更新程式,略過接收規則:HQ=>") + local)) << local.toStdString();
}

// After a kill the lock file stays; a second local account that could open
// it could lock it and keep every later start out for good. The lock file
// is the program's user's own, 0600: the other account cannot take it, and
// the next start runs.
TEST_F(RealProgram, ALockFileAfterAKillIsNoOtherAccountsToHold)
{
    if (!testsupport::OtherAccount::canBePlayed())
        GTEST_SKIP() << testsupport::OtherAccount::skipReason().toStdString();
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    writeIni();
    ASSERT_EQ(::chmod(QFile::encodeName(programFolder).constData(), 0755), 0) << "the other account may look in";
    const QString lock = filePath(QStringLiteral(".Tolvix.lock"));

    QProcess killed;
    start(killed, server.port());
    ASSERT_TRUE(waitFor([&] { return cyclesDone() >= 1; }, 30000));
    ::kill(pid_t(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    struct stat left {};
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &left), 0);
    EXPECT_EQ(left.st_mode & 07777, 0600u);

    // The other account locks the file if it can open it at all.
    QProcess other;
    testsupport::OtherAccount::lockFile(other, lock);
    ASSERT_TRUE(other.waitForReadyRead(10000));
    const QByteArray tried = other.readAll();

    const int before = cyclesDone();
    QProcess next;
    start(next, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() > before; }, 30000)) << "the other account tried: " << tried.constData();
    if (next.state() == QProcess::Running)
        stop(next);
    other.kill();
    other.waitForFinished();
    EXPECT_FALSE(text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("已在執行中")));
}

// Uploads, listings and downloads run in active mode: the client listens
// and the server connects. Another local account that connects first to
// every one of those ports (the server is 30 ms farther away) is closed
// before a byte of the sales files goes, and costs no transfer: every sales
// file goes up and the menu comes in the first cycle, and the log names the
// other account's address.
TEST_F(RealProgram, AnotherAccountFirstAtEveryDataPortCostsNoTransfer)
{
    FtpServer server(FtpServer::ActiveOnly, {.activeConnectDelayMs = 30, .otherAccountFirst = true});
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("SALES"));
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(server.writeRawName("MENU/menu.csv", "menu"));
    const QString in = receiveIntoIn(QStringLiteral("MENU"));
    const QString out = filePath(QStringLiteral("OUT"));
    QList<QByteArray> sales;
    for (int i = 1; i <= 5; ++i) {
        sales.append("card 4111111111111111, 12" + QByteArray::number(i) + ".00\r\n");
        write(QStringLiteral("OUT/sales%1.txt").arg(i), sales.last());
    }
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,SALES,\r\n接收,MENU,%2,\r\n").arg(out, in)));
    testsupport::DataPortRacer otherAccount(server);

    runCycles(server.port(), 1);

    for (int i = 1; i <= 5; ++i) {
        QFile arrived(server.path(QStringLiteral("SALES/sales%1.txt").arg(i)));
        EXPECT_TRUE(arrived.open(QIODevice::ReadOnly) && arrived.readAll() == sales.at(i - 1)) << i;
    }
    EXPECT_EQ(storeBytes(QStringLiteral("IN/menu.csv")), "menu");
    const qsizetype ports = server.activePorts().size();
    EXPECT_GE(ports, 7) << "five uploads, the listing and the fetch";
    EXPECT_EQ(otherAccount.connections(), ports) << "it was first at every port";
    EXPECT_EQ(otherAccount.received(), QByteArray()) << "nothing of the files went to the other account";
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_TRUE(log.contains(QStringLiteral("資料連線不是來自FTP伺服器,已拒絕:127.0.0.2"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("已拒絕:127.0.0.2,"))) << "no transfer failed for it";
}

// A server that withholds the answer it owes (the 226 after a file's data,
// up or down, the 250 to the rename, the 221 to QUIT) holds no one: the
// system's stop, sent while Tolvix waits for it, ends the program within ten
// seconds, with its exit's end line in the log (a file that went up whole
// before the stop, the QUIT case, is still recorded after it).
TEST_F(RealProgram, TheSystemsStopEndsAWaitForAWithheldAnswer)
{
    for (const char* withheld : {"STOR", "RETR", "RNTO", "QUIT"}) {
        SCOPED_TRACE(withheld);
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        FtpServer server(FtpServer::BothModes, {.withholdAnswerTo = withheld});
        ASSERT_TRUE(server.isRunning());
        if (QByteArray(withheld) == "RETR") {
            QDir(server.root()).mkpath(QStringLiteral("MENU"));
            ASSERT_TRUE(server.writeRawName("MENU/menu.csv", "menu"));
            receiveIntoIn(QStringLiteral("MENU"));
        } else {
            writeIni();
            write(QStringLiteral("OUT/sales.txt"), "sales\r\n");
            write(QStringLiteral("FileSetting.csv"),
                  platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(filePath(QStringLiteral("OUT")))));
        }

        QProcess process;
        start(process, server.port());
        const bool waiting = waitFor([&] { return server.hasWithheldAnAnswer(); }, 30000);
        EXPECT_TRUE(waiting) << server.log().toStdString();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        const bool ended = process.waitForFinished(10000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the stop waited " << clock.elapsed() << " ms for the withheld answer";
        const QString log = text(QStringLiteral("Tolvix.LOG"));
        EXPECT_TRUE(log.contains(QStringLiteral("收到系統結束訊號:SIGTERM"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("***程式結束***"))) << log.toStdString();
    }
}

// An upload folder of 1,500 links: five lines and one that counts the rest,
// and the system's stop, sent while the cycle works, ends the program within
// ten seconds.
TEST_F(RealProgram, AFolderOfThousandsOfLinksKeepsNeitherTheLogNorTheStopWaiting)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    writeIni();
    const QString out = filePath(QStringLiteral("OUT"));
    QDir(programFolder).mkpath(QStringLiteral("OUT"));
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(QFile::link(filePath(QStringLiteral("Tolvix.INI")),
                                QStringLiteral("%1/link%2.txt").arg(out).arg(i, 4, 10, QChar(u'0'))));
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(out)));

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("非一般檔案,不上傳")); },
                        30000));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    const bool ended = process.waitForFinished(10000);
    if (!ended)
        process.kill();
    EXPECT_TRUE(ended) << "the stop took " << clock.elapsed() << " ms";

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("非一般檔案,不上傳,檔名:")), 5);
    EXPECT_EQ(log.count(QStringLiteral("...另有1495個檔名同上,未列出")), 1);
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("***程式結束***")));
}

// A listing the server refuses is no empty folder: the menu and prices head
// office put out would stop coming unseen. It is a failure with the
// server's answer, in the log and in the cycle list; the answer some servers
// give for an empty folder, "No files found", stays an empty folder.
TEST_F(RealProgram, AListingTheServerRefusesIsAFailure)
{
    const struct {
        QByteArray reply;
        bool failure;
    } cases[] = {
        {"550 Permission denied.", true},
        {"425 Can't open data connection.", true},
        {"550 No files found.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.constData());
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        QDir(filePath(QStringLiteral("LOG"))).removeRecursively();
        FtpServer server(FtpServer::BothModes, {.listingReply = c.reply});
        ASSERT_TRUE(server.isRunning());
        QDir(server.root()).mkpath(QStringLiteral("MENU"));
        ASSERT_TRUE(server.writeRawName("MENU/menu.csv", "menu"));
        const QString in = receiveIntoIn(QStringLiteral("MENU"));

        runCycles(server.port(), 1);

        const QString log = text(QStringLiteral("Tolvix.LOG"));
        const QString failure =
            QStringLiteral("無法取得檔案清單:%1,下載目錄:%2").arg(QString::fromLatin1(c.reply), in);
        EXPECT_EQ(log.contains(failure), c.failure) << log.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("沒有下載檔案..,下載目錄:") + in), !c.failure);
        const QStringList lists = QDir(filePath(QStringLiteral("LOG"))).entryList({QStringLiteral("LOG_*.csv")});
        QString rows;
        for (const QString& list : lists)
            rows += text(QStringLiteral("LOG/") + list);
        EXPECT_EQ(rows.contains(QStringLiteral("接收,MENU,%1,,,無法取得檔案清單:%2").arg(in, QString::fromLatin1(c.reply))),
                  c.failure);
    }
}

// The cycle lists stay bounded: at the next cycle those older than 31 days
// go, the newer ones and the other files of the LOG folder stay.
TEST_F(RealProgram, CycleListsOlderThanAMonthGo)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    writeIni();
    QDir(programFolder).mkpath(QStringLiteral("LOG"));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList kept, gone;
    for (int days = 1; days <= 40; ++days) {
        const QString name = QStringLiteral("LOG_") + now.addDays(-days).toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             QStringLiteral(".csv");
        write(QStringLiteral("LOG/") + name, "類型,來源,目標,檔案名稱,檔案大小,傳送結果\r\n");
        (days <= 30 ? kept : gone).append(name);
    }
    for (const char* other : {"KPrinter.log", "LOG_notes.csv"}) {
        write(QStringLiteral("LOG/") + QLatin1String(other), "the store's");
        kept.append(QString::fromLatin1(other));
    }

    runCycles(server.port(), 1);

    const QStringList left = QDir(filePath(QStringLiteral("LOG"))).entryList(QDir::Files);
    for (const QString& name : std::as_const(kept))
        EXPECT_TRUE(left.contains(name)) << name.toStdString();
    for (const QString& name : std::as_const(gone))
        EXPECT_FALSE(left.contains(name)) << name.toStdString();
}

}  // namespace
