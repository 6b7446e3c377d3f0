// The real Tolvix against a second local account and a slow or failing
// server: a mount of the program folder or a folder beneath it takes no
// rule, another account's lock is not obeyed, an upload's data connection is
// taken only from the server, a folder of thousands of links keeps neither
// the log nor the stop waiting, a refused listing is a failure, and the
// cycle lists stay bounded.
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

// Uploads run in active mode: the client listens and the server connects.
// Another local account that connects to that port first (the server is
// three seconds away) is refused before a byte of the sales file goes; the
// transfer fails with a log line, the file stays, and it goes up next cycle.
TEST_F(RealProgram, AnUploadsDataConnectionIsTakenOnlyFromTheServer)
{
    FtpServer server(FtpServer::ActiveOnly, {.activeConnectDelayMs = 3000});
    ASSERT_TRUE(server.isRunning());
    writeIni();
    const QByteArray sales = "card 4111111111111111, 120.00\r\n";
    write(QStringLiteral("OUT/sales.txt"), sales);
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n").arg(filePath(QStringLiteral("OUT")))));
    testsupport::DataPortIntruder intruder(server);

    QProcess process;
    start(process, server.port());
    const QString refused = QStringLiteral("資料連線不是來自FTP伺服器,已拒絕:127.0.0.2,檔名:%1/sales.txt")
                                .arg(filePath(QStringLiteral("OUT")));
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).contains(refused); }, 30000));
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(server.path(QStringLiteral("sales.txt"))); }, 30000))
        << "the next cycle sends it";
    stop(process);

    EXPECT_TRUE(intruder.connected());
    EXPECT_EQ(intruder.received(), QByteArray()) << "nothing of the file went to the other account";
    QFile arrived(server.path(QStringLiteral("sales.txt")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), sales);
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
        FtpServer server(FtpServer::BothModes, {.nlstReply = c.reply});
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
