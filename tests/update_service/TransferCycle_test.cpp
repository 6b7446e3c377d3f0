// The transfer cycle against a real FTP server on 127.0.0.1, with the clock
// fixed at 2024-03-05 14:05:09: the uploads and their filing away, the
// cycle's file list, the receive rules, the update programs and their
// signatures, and the faults one file or the server can bring.
#include "CycleFixture.h"
#include "SmallDisk.h"

#include <Cp950.h>
#include <Clock.h>
#include <Processes.h>
#include <SettingsStore.h>
#include <basFTP.h>
#include <Paths.h>
#include <ProtectedFiles.h>
#include <TransferCycle.h>
#include <UpdatePrograms.h>
#include <UploadMarks.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using testsupport::FtpServer;
using update_service::TransferCycle;
using update_service::TransferRule;

TransferRule uploadRule(const QString& local, const QString& remote, const QString& pattern = QString())
{
    return {true, local, remote, pattern};
}

TransferRule receiveRule(const QString& remote, const QString& local, const QString& pattern = QString())
{
    return {false, remote, local, pattern};
}

class Cycle : public testsupport::UpdateServiceTest {
protected:
    QByteArray serverBytes(const QString& relative) { return readFrom(server().path(relative)); }
    static QByteArray readFrom(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Head office's key for the cycle's settings, and an update program
    // (recording its arguments into argsFile) with its manifest on the server.
    update_service::CycleSettings offerUpdate(const testsupport::SigningKey& key, const QString& name,
                                              const QString& argsFile, qint64 version)
    {
        EXPECT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
        const QByteArray program = testsupport::argumentRecorder(path(argsFile));
        writeServerFile(QStringLiteral("UPDATE/") + name, program);
        writeServerFile(QStringLiteral("UPDATE/") + name + QStringLiteral(".manifest"),
                        key.manifest(name, program, version));
        update_service::CycleSettings s = settings();
        s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
        return s;
    }
};

TEST_F(Cycle, AFileGoesOnlyWhenItKeptItsSizeForThreeSecondsAndThenIntoTheBackupFolder)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    makeFolder(QStringLiteral("BACKUP"));
    QDir(server().root()).mkdir(QStringLiteral("IN"));
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    writeBytes(QStringLiteral("OUT/b.txt"), "growing");
    writeBytes(QStringLiteral("OUT/empty.txt"), "");
    duringSettle = [this] { writeBytes(QStringLiteral("OUT/b.txt"), "growing and growing"); };

    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    EXPECT_EQ(cycle.run(s, {uploadRule(out, QStringLiteral("IN"))}), TransferCycle::Ending::Finished);

    EXPECT_EQ(pausedMs, 3000) << "no receive rule got anything to wait after";
    EXPECT_EQ(serverBytes(QStringLiteral("IN/a.txt")), QByteArray("order"));
    EXPECT_FALSE(QFileInfo::exists(server().path(QStringLiteral("IN/b.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("BACKUP/20240305-140509/a.txt")), QByteArray("order"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("OUT/a.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("OUT/b.txt")), QByteArray("growing and growing")) << "waits for a later cycle";
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("OUT/empty.txt")))) << "an empty file is never taken";

    // The cycle's file list, byte for byte: CP950 comma text with its heading.
    const QString source = out + u'/';
    const QString expected = QStringLiteral("類型,來源,目標,檔案名稱,檔案大小,傳送結果\r\n") +
                             QStringLiteral("上傳,%1,IN,a.txt,5,成功上傳\r\n").arg(source) +
                             QStringLiteral("上傳,%1,IN,b.txt,7,檔案大小已改變\r\n").arg(source);
    EXPECT_EQ(readBytes(QStringLiteral("LOG/LOG_20240305-140509.csv")), platform::Cp950::encode(expected));

    EXPECT_TRUE(gridRows.contains(QStringLiteral("成功上傳,檔名:%1a.txt=>IN").arg(source)));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("檔案大小已改變,檔名:%1b.txt").arg(source)));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("開始傳送檔案:%1a.txt").arg(source)));
    // The built-in rule finds no UPDATE folder on this server; the cycle goes on.
    EXPECT_TRUE(gridRows.contains(QStringLiteral("無法CD到下載目錄:UPDATE,下載目錄:") + folder.path()));
}

// A backup folder on another disk takes the uploaded file as a copy, and the
// file leaves its folder.
TEST_F(Cycle, ABackupFolderOnAnotherDiskTakesTheUploadedFile)
{
    testsupport::SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString out = makeFolder(QStringLiteral("OUT"));
    server();
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    update_service::CycleSettings s = settings();
    s.backupDir = disk.path();
    EXPECT_EQ(cycle.run(s, {uploadRule(out, QString())}), TransferCycle::Ending::Finished);

    EXPECT_EQ(results(), QStringList{QStringLiteral("a.txt=成功上傳")});
    EXPECT_EQ(readFrom(disk.path() + QStringLiteral("/20240305-140509/a.txt")), QByteArray("order"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("OUT/a.txt"))));
}

TEST_F(Cycle, WithoutABackupFolderTheUploadedFileIsDeleted)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    server();
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    EXPECT_EQ(cycle.run(settings(), {uploadRule(out, QString())}), TransferCycle::Ending::Finished);
    EXPECT_EQ(serverBytes(QStringLiteral("a.txt")), QByteArray("order")) << "an empty remote folder is the login folder";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("OUT/a.txt"))));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("備份目錄不存在,將嘗試建立備份目錄")));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!無法建立備份目錄,檔案上傳後,將刪除上傳檔案")));
}

TEST_F(Cycle, TheListingTakesThePatternAsAPrefixWithoutRegardToCase)
{
    const QString out = makeFolder(QStringLiteral("Out"));
    for (const char* name : {"ABCD.TXT", "abc.log", "xabc.txt", "other.txt"})
        writeBytes(QStringLiteral("Out/") + QLatin1String(name), "x");
    writeBytes(QStringLiteral("Out/ABC0.TXT"), "");
    cycle.listUploadCandidates({uploadRule(out, QStringLiteral("IN"), QStringLiteral("ABC")),
                                uploadRule(path(QStringLiteral("missing")), QStringLiteral("IN"))});
    EXPECT_EQ(results(), (QStringList{QStringLiteral("ABCD.TXT="), QStringLiteral("abc.log=")}));

    cycle.listUploadCandidates({uploadRule(out, QStringLiteral("IN"), QStringLiteral("NONE"))});
    EXPECT_TRUE(cycle.fileList().isEmpty());
    EXPECT_TRUE(gridRows.contains(QStringLiteral("無待上傳的檔案")));

    // Files that stay (a refused name) are no empty folder, at every cycle
    // that sees them, also after their own line was said once.
    writeBytes(QStringLiteral("Out/NONE\tA.txt"), "x");
    for (int cycles = 1; cycles <= 2; ++cycles) {
        gridRows.clear();
        cycle.listUploadCandidates({uploadRule(out, QStringLiteral("IN"), QStringLiteral("NONE"))});
        EXPECT_TRUE(cycle.fileList().isEmpty());
        EXPECT_TRUE(gridRows.contains(QStringLiteral("沒有可上傳的檔案,上傳目錄中有1個檔案不上傳(原因見記錄)")))
            << gridRows.join(u'\n').toStdString();
        EXPECT_FALSE(gridRows.contains(QStringLiteral("無待上傳的檔案")));
    }
}

// One file that cannot leave its folder after its upload is its own
// failure: the next file and the receive rules still run.
TEST_F(Cycle, AStuckFileIsOnlyThatFilesError)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    makeFolder(QStringLiteral("BACKUP/20240305-140509/a.txt"));  // the name is taken in this cycle's folder
    writeBytes(QStringLiteral("OUT/a.txt"), "first");
    writeBytes(QStringLiteral("OUT/b.txt"), "second");
    writeServerFile(QStringLiteral("FROMHQ/menu.csv"), "menu");

    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    EXPECT_EQ(cycle.run(s, {uploadRule(out, QString()), receiveRule(QStringLiteral("FROMHQ"), in)}),
              TransferCycle::Ending::Finished);

    EXPECT_EQ(results(), (QStringList{QStringLiteral("a.txt=成功上傳,無法移入備份目錄"), QStringLiteral("b.txt=成功上傳"),
                                      QStringLiteral("menu.csv=成功下載")}));
    EXPECT_EQ(readBytes(QStringLiteral("OUT/a.txt")), QByteArray("first")) << "the stuck file stays whole";
    EXPECT_EQ(readBytes(QStringLiteral("BACKUP/20240305-140509/b.txt")), QByteArray("second"));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/menu.csv")), QByteArray("menu"));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("無法移入備份目錄:")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("LOG/LOG_20240305-140509.csv"))));
}

TEST_F(Cycle, AReceiveRuleFetchesIntoItsFolderAndAMissingFolderIsReported)
{
    const QString in = makeStoreFolder(QStringLiteral("In"));
    writeServerFile(QStringLiteral("FROMHQ/PRICE1.CSV"), "1");
    writeServerFile(QStringLiteral("FROMHQ/price2.csv"), "22");
    writeServerFile(QStringLiteral("FROMHQ/menu.csv"), "333");

    EXPECT_EQ(cycle.run(settings(), {receiveRule(QStringLiteral("FROMHQ"), in, QStringLiteral("PRICE")),
                                     receiveRule(QStringLiteral("FROMHQ"), path(QStringLiteral("gone")))}),
              TransferCycle::Ending::Finished);

    EXPECT_EQ(storeBytes(QStringLiteral("In/PRICE1.CSV")), QByteArray("1"));
    EXPECT_EQ(storeBytes(QStringLiteral("In/price2.csv")), QByteArray("22"));
    EXPECT_FALSE(QFileInfo::exists(storePath(QStringLiteral("In/menu.csv"))));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("下載更新檔案(存入%1)").arg(in)));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("成功下載PRICE1.CSV,FROMHQ=>%1").arg(in)));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!下載目錄(%1)不存在").arg(path(QStringLiteral("gone")))));
    const QString expected = QStringLiteral("類型,來源,目標,檔案名稱,檔案大小,傳送結果\r\n") +
                             QStringLiteral("接收,FROMHQ,%1,PRICE1.CSV,1,成功下載\r\n").arg(in) +
                             QStringLiteral("接收,FROMHQ,%1,price2.csv,2,成功下載\r\n").arg(in);
    EXPECT_EQ(readBytes(QStringLiteral("LOG/LOG_20240305-140509.csv")), platform::Cp950::encode(expected));
    EXPECT_EQ(pausedMs, 3000 + 1000);
}

// An upload rule whose local folder is not there (a share not mounted, a
// typo, a trailing space) is said as a missing receive folder is: red, with
// its folder, once while it stays so, and again when it is missing again
// after it came back.
TEST_F(Cycle, AMissingUploadFolderIsSaidOnceWhileItStaysSo)
{
    server();
    const QString typed = path(QStringLiteral("OUT")) + u' ';
    const QString line = QStringLiteral("上傳目錄(%1)不存在").arg(typed);
    const QList<TransferRule> rules = {uploadRule(typed, QStringLiteral("SALES"))};
    const auto linesOfACycle = [&] {
        gridRows.clear();
        EXPECT_EQ(cycle.run(settings(), rules), TransferCycle::Ending::Finished);
        return gridRows.count(u'!' + line);
    };
    EXPECT_EQ(linesOfACycle(), 1);
    EXPECT_EQ(linesOfACycle(), 0) << "said once while it stays so";
    ASSERT_TRUE(QDir().mkpath(typed));
    EXPECT_EQ(linesOfACycle(), 0);
    ASSERT_TRUE(QDir(typed).removeRecursively());
    EXPECT_EQ(linesOfACycle(), 1) << "missing again";
    EXPECT_EQ(activityLog().count(line), 2);
}

// A share's folder mounted at a path (a bind mount), as a store mounts the
// folder its programs put their files in; unmounted when it goes, leaving
// the empty mount point at the path.
class ShareMount {
public:
    ShareMount(const QString& share, const QString& at) : share_(QFile::encodeName(share)), at_(QFile::encodeName(at)) {}
    ~ShareMount() { unmount(); }
    bool mount()
    {
        mounted_ = ::mount(share_.constData(), at_.constData(), nullptr, MS_BIND, nullptr) == 0;
        return mounted_;
    }
    bool unmount()
    {
        if (mounted_ && ::umount2(at_.constData(), MNT_DETACH) == 0)
            mounted_ = false;
        return !mounted_;
    }

private:
    QByteArray share_, at_;
    bool mounted_ = false;
};

// A file delivered while the backup folder cannot be used (a link) stays in
// its folder with its delivery recorded. Cycles that do not look at it keep
// that record: its folder away, its share not mounted (the empty mount
// point at its path), or its rule not run, for two cycles of a service
// started again meanwhile. Looked at again, it is not sent again however
// many cycles pass, and it is filed away once the backup folder can take
// it: head office, which takes each file the moment it has its name, holds
// it once. A file a person took from its folder (the folder there, the
// file not) leaves no record behind.
TEST_F(Cycle, ADeliveredFileIsNeverSentAgainWhateverCyclesPassItBy)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QString away = path(QStringLiteral("OUT.away"));
    const QString backup = path(QStringLiteral("BACKUP"));
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    const QList<TransferRule> rules = {uploadRule(out, QStringLiteral("SALES"))};
    const auto marks = [] { return readFrom(UploadMarks::filePath()); };
    update_service::CycleSettings s = settings();
    s.backupDir = backup;
    testsupport::SmallDisk shareDisk(1024 * 1024);
    ShareMount share(shareDisk.path(), out);
    const struct {
        const char* label;
        bool onTheShare;
        std::function<bool()> goAway;
        std::function<bool()> comeBack;
        QList<TransferRule> rulesMeanwhile;
    } cases[] = {
        {"its folder away", false, [&] { return QDir().rename(out, away); }, [&] { return QDir().rename(away, out); },
         rules},
        {"its share not mounted", true, [&] { return share.unmount(); }, [&] { return share.mount(); }, rules},
        {"its rule not run", false, [] { return true; }, [] { return true; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.onTheShare && !shareDisk.isMounted()) {
            std::cout << c.label << " passed over: " << shareDisk.skipReason().toStdString() << std::endl;
            continue;
        }
        ASSERT_TRUE(!c.onTheShare || share.mount());
        FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*"});
        ASSERT_TRUE(server.isRunning());
        basFTP::gConnection.controlPort = server.port();
        QDir(server.root()).mkdir(QStringLiteral("SALES"));
        QFile::remove(backup);
        ASSERT_TRUE(QFile::link(makeFolder(QStringLiteral("BACKUP.elsewhere")), backup));
        writeBytes(QStringLiteral("OUT/SALE_0305.txt"), sales);

        EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
        EXPECT_EQ(results(), QStringList{QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄")});
        ASSERT_TRUE(c.goAway());
        {
            TransferCycle restarted;
            restarted.toLogGrid = cycle.toLogGrid;
            restarted.pause = cycle.pause;
            for (int meanwhile = 0; meanwhile < 2; ++meanwhile)
                EXPECT_EQ(restarted.run(s, c.rulesMeanwhile), TransferCycle::Ending::Finished);
        }
        ASSERT_TRUE(c.comeBack());
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
            EXPECT_EQ(results(), QStringList{QStringLiteral("SALE_0305.txt=成功上傳,無法移入備份目錄")});
        }
        ASSERT_TRUE(QFile::remove(backup));
        makeFolder(QStringLiteral("BACKUP"));
        EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);

        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALES/SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("OUT/SALE_0305.txt"))));
        const QStringList filed = testsupport::filesBeneath(backup);
        ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
        EXPECT_EQ(readFrom(backup + u'/' + filed.first()), sales);
        EXPECT_EQ(activityLog().count(QStringLiteral("前次已成功上傳,伺服器已確認收到,不再傳送,檔名:%1/SALE_0305.txt")
                                          .arg(out)),
                  4);
        EXPECT_EQ(marks(), QByteArray()) << "filed away: no record is left";
        ASSERT_TRUE(share.unmount());
        QDir(backup).removeRecursively();
        QFile::remove(path(QStringLiteral("Tolvix.LOG")));
    }

    FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*"});
    basFTP::gConnection.controlPort = server.port();
    QDir(server.root()).mkdir(QStringLiteral("SALES"));
    QDir(backup).removeRecursively();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("BACKUP.elsewhere")), backup));
    writeBytes(QStringLiteral("OUT/SALE_0305.txt"), sales);
    EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
    EXPECT_NE(marks(), QByteArray());
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("OUT/SALE_0305.txt"))));
    EXPECT_EQ(cycle.run(s, rules), TransferCycle::Ending::Finished);
    EXPECT_EQ(marks(), QByteArray()) << "taken away by a person: no record is left";
}

TEST_F(Cycle, OnlyAnAdmittedUpdateProgramStartsOnceWithSilent)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray signedProgram = testsupport::argumentRecorder(path(QStringLiteral("UPD1.args")));
    const QByteArray unsignedProgram = testsupport::argumentRecorder(path(QStringLiteral("UPD2.args")));
    const QByteArray forgedProgram = testsupport::argumentRecorder(path(QStringLiteral("UPD3.args")));
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe"), signedProgram);
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe.manifest"), key.manifest(QStringLiteral("UPD1.exe"), signedProgram, 1));
    writeServerFile(QStringLiteral("UPDATE/Upd2.EXE"), unsignedProgram);
    writeServerFile(QStringLiteral("UPDATE/UPD3.exe"), forgedProgram);
    writeServerFile(QStringLiteral("UPDATE/UPD3.exe.manifest"), key.manifest(QStringLiteral("UPD3.exe"), signedProgram, 5));

    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);

    ASSERT_TRUE(testsupport::waitForFile(path(QStringLiteral("UPD1.args"))));
    EXPECT_EQ(readBytes(QStringLiteral("UPD1.args")), QByteArray("1\n/SILENT\n")) << "one argument, no shell";
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"),
                                            QStringLiteral("UPD1.EXE")),
              QStringLiteral("Y"));
    for (const char* name : {"UPD2.EXE", "UPD3.EXE"})
        EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"),
                                                QString::fromLatin1(name)),
                  QString());
    // The programs come after the manifests; the refused ones leave the
    // program folder (head office's copies stay on the server).
    for (const char* name : {"Upd2.EXE", "UPD3.exe"})
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(readBytes(QStringLiteral("UPD1.exe")), signedProgram);
    EXPECT_EQ(results(), (QStringList{QStringLiteral("UPD1.exe.manifest=成功下載"),
                                      QStringLiteral("UPD3.exe.manifest=成功下載"), QStringLiteral("UPD1.exe=成功下載"),
                                      QStringLiteral("UPD3.exe=成功下載,未執行:更新程式內容與簽章清單不符"),
                                      QStringLiteral("Upd2.EXE=成功下載,未執行:沒有更新程式簽章清單")}));
    const QString log = activityLog();
    EXPECT_TRUE(log.contains(QStringLiteral("執行更新程式:%1 /SILENT").arg(path(QStringLiteral("UPD1.exe")))));
    EXPECT_TRUE(log.contains(
        QStringLiteral("更新程式未執行:%1,更新程式內容與簽章清單不符").arg(path(QStringLiteral("UPD3.exe")))));
    EXPECT_TRUE(readText(QStringLiteral("LOG/LOG_20240305-140509.csv"))
                    .contains(QStringLiteral("\"成功下載,未執行:沒有更新程式簽章清單\"")));
    // A program refused as it arrived keeps the size it arrived with.
    for (const auto& [name, program] : {std::pair{"Upd2.EXE", unsignedProgram}, std::pair{"UPD3.exe", forgedProgram}})
        EXPECT_TRUE(readText(QStringLiteral("LOG/LOG_20240305-140509.csv"))
                        .contains(QStringLiteral("%1,%2,").arg(QString::fromLatin1(name)).arg(program.size())))
            << name << readText(QStringLiteral("LOG/LOG_20240305-140509.csv")).toStdString();

    // The next cycle fetches it again but does not start it again.
    QFile::remove(path(QStringLiteral("UPD1.args")));
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);
    EXPECT_EQ(activityLog().count(QStringLiteral("執行更新程式:")), 1);
    EXPECT_TRUE(results().contains(QStringLiteral("UPD1.exe=成功下載")));
    // Refused again, the programs are not said again.
    EXPECT_EQ(activityLog().count(QStringLiteral("更新程式未執行:")), 2);
}

// A run folder of the service's own that is open to others (0777: made by
// hand, or under another umask) is set back to 0700 through its handle and
// then used: the copy of an ended program goes, the admitted one starts.
TEST_F(Cycle, AnOpenRunFolderOfOurOwnIsClosedAndUsed)
{
    testsupport::SigningKey key;
    const update_service::CycleSettings s = offerUpdate(key, QStringLiteral("UPD1.exe"), QStringLiteral("UPD1.args"), 1);
    const QString run = makeFolder(QStringLiteral(".Tolvix.run"));
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0777), 0);
    writeBytes(QStringLiteral(".Tolvix.run/UPD0.exe-00000000000000aa"), "left by an earlier run");

    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);

    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(run).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(testsupport::waitForFile(path(QStringLiteral("UPD1.args"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral(".Tolvix.run/UPD0.exe-00000000000000aa"))));
    EXPECT_FALSE(activityLog().contains(QStringLiteral("更新程式執行目錄無法使用")));
}

// Whoever serves the files cannot run again what head office once signed:
// the manifest binds the bytes to their name and version, and a family's
// version only rises, also across names and after the settings' marks.
TEST_F(Cycle, SignedBytesUnderAnotherNameOrAnOlderOrExpiredReleaseDoNotStart)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray release3 = testsupport::argumentRecorder(path(QStringLiteral("release3.args")));
    writeServerFile(QStringLiteral("UPDATE/UPD_POS_3.exe"), release3);
    writeServerFile(QStringLiteral("UPDATE/UPD_POS_3.exe.manifest"), key.manifest(QStringLiteral("UPD_POS_3.exe"), release3, 3));
    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);
    ASSERT_TRUE(testsupport::waitForFile(path(QStringLiteral("release3.args"))));
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("UpdateVersions"),
                                            QStringLiteral("UPD_POS")),
              QStringLiteral("3"));

    QDir(server().path(QStringLiteral("UPDATE"))).removeRecursively();
    const QByteArray release2 = testsupport::argumentRecorder(path(QStringLiteral("release2.args")));
    const QByteArray expired = testsupport::argumentRecorder(path(QStringLiteral("expired.args")));
    struct Offer {
        const char* name;
        QByteArray program;
        QByteArray manifest;
        const char* why;
    } offers[] = {
        {"UPD_A.exe", release3, key.manifest(QStringLiteral("UPD_POS_3.exe"), release3, 3),
         "簽章清單的程式名稱不符:UPD_POS_3.exe"},
        {"UPD_POS_2.exe", release2, key.manifest(QStringLiteral("UPD_POS_2.exe"), release2, 2),
         "更新程式版本未高於前版:2<=3"},
        {"UPD_POS_3.exe", release3, key.manifest(QStringLiteral("UPD_POS_3.exe"), release3, 3),
         "更新程式版本未高於前版:3<=3"},
        {"UPDX.exe", expired, key.manifest(QStringLiteral("UPDX.exe"), expired, 9, QDate(2024, 3, 4)),
         "更新程式已過有效日期:2024-03-04"},
    };
    QStringList expected;
    for (const Offer& offer : offers) {
        const QString name = QString::fromLatin1(offer.name);
        writeServerFile(QStringLiteral("UPDATE/") + name, offer.program);
        writeServerFile(QStringLiteral("UPDATE/") + name + QStringLiteral(".manifest"), offer.manifest);
        expected << name + QStringLiteral("=成功下載,未執行:") + QString::fromUtf8(offer.why)
                 << name + QStringLiteral(".manifest=成功下載");
    }
    // Even with the name's mark gone, release 3 stays started.
    platform::SettingsStore::remove(QStringLiteral("Harbex"), QStringLiteral("AutoEXEUpdate"), QStringLiteral("UPD_POS_3.EXE"));
    QFile::remove(path(QStringLiteral("release3.args")));
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);

    expected.sort();
    QStringList got = results();
    got.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(activityLog().count(QStringLiteral("執行更新程式:")), 1);
    for (const char* args : {"release3.args", "release2.args", "expired.args"})
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(args)))) << args;
}

// Another process that changes the received file right after the check
// (here: renames its own program over it when the start comes) changes
// nothing: what starts is the service's own copy of the checked bytes.
TEST_F(Cycle, TheCheckedBytesAreTheBytesThatRun)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray program = "#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + QFile::encodeName(path(QStringLiteral("ran"))) + "'\n";
    const QByteArray other = "#!/bin/sh\ntouch '" + QFile::encodeName(path(QStringLiteral("other-ran"))) + "'\n";
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe"), program);
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe.manifest"), key.manifest(QStringLiteral("UPD1.exe"), program, 1));
    cycle.startProgram = [&](const QStringList& programAndArguments, const QString& folder, QString* error) {
        writeBytes(QStringLiteral("other.exe"), other);
        QFile::setPermissions(path(QStringLiteral("other.exe")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(::rename(QFile::encodeName(path(QStringLiteral("other.exe"))).constData(),
                           QFile::encodeName(path(QStringLiteral("UPD1.exe"))).constData()),
                  0);
        return platform::Processes::startDetached(programAndArguments, error, folder);
    };

    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);

    ASSERT_TRUE(testsupport::waitForFile(path(QStringLiteral("ran"))));
    const QString started = QString::fromUtf8(readBytes(QStringLiteral("ran"))).trimmed();
    const QString runFolder = update_service::UpdatePrograms::runFolder();
    EXPECT_TRUE(started.startsWith(runFolder + QStringLiteral("/UPD1.exe-"))) << started.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(runFolder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the service's own folder";
    EXPECT_EQ(readBytes(started.mid(folder.path().size() + 1)), program);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other-ran"))));
    EXPECT_TRUE(activityLog().contains(QStringLiteral("執行更新程式:%1 /SILENT,執行檔:%2")
                                           .arg(path(QStringLiteral("UPD1.exe")), started)));
}

// A store that never started a release of a family takes a first one only
// with a last day: without one, any release head office ever signed could
// be served to it.
TEST_F(Cycle, TheFirstReleaseOfAFamilyNeedsALastDay)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray old = testsupport::argumentRecorder(path(QStringLiteral("old.args")));
    writeServerFile(QStringLiteral("UPDATE/UPD_POS_2.exe"), old);
    writeServerFile(QStringLiteral("UPDATE/UPD_POS_2.exe.manifest"), key.manifest(QStringLiteral("UPD_POS_2.exe"), old, 2, QDate()));
    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);
    EXPECT_TRUE(results().contains(QStringLiteral("UPD_POS_2.exe=成功下載,未執行:簽章清單沒有有效日期,且無已知版本")));

    const QByteArray current = testsupport::argumentRecorder(path(QStringLiteral("current.args")));
    writeServerFile(QStringLiteral("UPDATE/UPD_POS_3.exe"), current);
    writeServerFile(QStringLiteral("UPDATE/UPD_POS_3.exe.manifest"),
                    key.manifest(QStringLiteral("UPD_POS_3.exe"), current, 3, QDate(2024, 3, 31)));
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);
    EXPECT_TRUE(testsupport::waitForFile(path(QStringLiteral("current.args"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("old.args"))));
}

// A name that cannot come is that name's failure: its row in the cycle's
// file list says why, a red line names it, and the names after it still
// come, the update program among them.
TEST_F(Cycle, ANameThatCannotComeGetsItsRowAndTheRuleGoesOn)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray program = testsupport::argumentRecorder(path(QStringLiteral("UPD1.args")));
    QDir(server().root()).mkpath(QStringLiteral("UPDATE/UPD0.exe"));  // a folder: the server cannot send it
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe"), program);
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe.manifest"), key.manifest(QStringLiteral("UPD1.exe"), program, 1));
    writeServerFile(QStringLiteral("FROMHQ/big.csv"), QByteArray(4096, 'B'));
    writeServerFile(QStringLiteral("FROMHQ/menu.csv"), "menu");
    const QString in = makeStoreFolder(QStringLiteral("IN"));

    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
    s.receiveLimitBytes = 1024;
    EXPECT_EQ(cycle.run(s, {receiveRule(QStringLiteral("FROMHQ"), in)}), TransferCycle::Ending::Finished);

    EXPECT_TRUE(testsupport::waitForFile(path(QStringLiteral("UPD1.args"))));
    EXPECT_EQ(results(), (QStringList{QStringLiteral("UPD0.exe=無法存取檔案"), QStringLiteral("UPD1.exe.manifest=成功下載"),
                                      QStringLiteral("UPD1.exe=成功下載"), QStringLiteral("big.csv=檔案超過大小上限"),
                                      QStringLiteral("menu.csv=成功下載")}));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!無法存取檔案,檔名:UPD0.exe,下載目錄:") + folder.path()));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!檔案超過大小上限,檔名:big.csv,下載目錄:") + in));
    EXPECT_EQ(QDir(in).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("menu.csv")});
    EXPECT_TRUE(readText(QStringLiteral("LOG/LOG_20240305-140509.csv"))
                    .contains(QStringLiteral("接收,FROMHQ,%1,big.csv,,檔案超過大小上限").arg(in)));
}

const bool startRegistered = testsupport::registerChildRoutine(
    QStringLiteral("start-update-program"), [](const QStringList& arguments) {
        platform::Paths::setProgramFolder(arguments.value(0));
        const update_service::UpdatePrograms updates(
            update_service::UpdateKey::readFrom(arguments.value(0) + QStringLiteral("/hq.pem")));
        const auto outcome = updates.startIfDue(platform::FolderHandle(arguments.value(0)), QStringLiteral("UPD1.exe"),
                                                {QStringLiteral("UPD1.exe"), QStringLiteral("UPD1.exe.manifest")});
        return outcome.why == QStringLiteral("不是一般檔案:UPD1.exe.manifest") ? 0 : 1;
    });

// What arrived is read only as a regular file: a pipe put in place of the
// manifest after it came is refused at once (the check runs in a child
// process so that a wait would show as its time running out).
TEST_F(Cycle, APipeInPlaceOfAManifestIsRefusedAtOnce)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    writeBytes(QStringLiteral("UPD1.exe"), testsupport::argumentRecorder(path(QStringLiteral("UPD1.args"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("UPD1.exe.manifest"))).constData(), 0600), 0);
    EXPECT_EQ(testsupport::runChild(QStringLiteral("start-update-program"), {folder.path()}, 20000), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("UPD1.args"))));
}

// The files no rule may bring, wherever a rule's folder leads: the program
// folder also through a link to it, names without regard to case; the same
// names elsewhere are free. The program folder and every folder beneath it
// (its LOG and "." folders, Qt's plugin folders) take nothing of a rule of
// the store's. A folder is known by the mark it carries, so one that shows
// the program folder's mark (as any mount of the program folder shows it,
// whatever its device) is the program folder, and a folder beneath it too.
TEST_F(Cycle, ProtectedFilesAreFoundWhereverARuleLeads)
{
    makeStoreFolder(QStringLiteral("keys"));
    makeStoreFolder(QStringLiteral("IN"));
    makeStoreFolder(QStringLiteral("mounted/platforms"));
    makeFolder(QStringLiteral("log"));
    makeFolder(QStringLiteral(".Tolvix.run"));
    makeFolder(QStringLiteral("platforms"));
    makeFolder(QStringLiteral("plugins/sqldrivers"));
    ASSERT_TRUE(QFile::link(folder.path(), storePath(QStringLiteral("IN/up"))));
    const auto files = update_service::ProtectedFiles::ofThisStore(storePath(QStringLiteral("keys/hq.pem")));
    const QString mark = path(QStringLiteral(".Tolvix.mark"));
    ASSERT_TRUE(QFile::copy(mark, storePath(QStringLiteral("mounted/.Tolvix.mark")))) << "the list marks its folders";
    ASSERT_TRUE(QFile::setPermissions(storePath(QStringLiteral("mounted/.Tolvix.mark")),
                                      QFile::ReadOwner | QFile::WriteOwner));
    const QString settingsFolder = QFileInfo(platform::SettingsStore::filePath()).absolutePath();
    const QString settingsName = QFileInfo(platform::SettingsStore::filePath()).fileName();
    const QString throughLink = storePath(QStringLiteral("IN/up")) + QStringLiteral("/.");
    const struct {
        QString folder;
        QString name;
        bool held;
        bool closed;
    } cases[] = {
        {folder.path(), QStringLiteral("tolvix.ini"), true, true},
        {throughLink, QStringLiteral("TOLVIX.INI"), true, true},
        {folder.path() + QStringLiteral("/"), QStringLiteral("ZAN_PF"), true, true},
        {folder.path(), QStringLiteral("zan.exe"), true, true},
        {folder.path(), QStringLiteral("Tolvix"), true, true},
        {storePath(QStringLiteral("keys")), QStringLiteral("HQ.pem"), true, false},
        {settingsFolder, settingsName, true, false},
        {folder.path(), QStringLiteral("hq.pem"), false, true},
        {storePath(QStringLiteral("IN")), QStringLiteral("Tolvix.INI"), false, false},
        {path(QStringLiteral("log")), QStringLiteral("LOG_1.csv"), false, true},
        {path(QStringLiteral(".Tolvix.run")), QStringLiteral("UPD1.exe-1"), false, true},
        {path(QStringLiteral("platforms")), QStringLiteral("libqxcb.so"), false, true},
        {path(QStringLiteral("plugins/sqldrivers")), QStringLiteral("libqsqlite.so"), false, true},
        {storePath(QStringLiteral("mounted")), QStringLiteral("Tolvix.INI"), true, true},
        {storePath(QStringLiteral("mounted/platforms")), QStringLiteral("libqxcb.so"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + " " + c.name.toStdString());
        const platform::FolderHandle handle(c.folder);
        ASSERT_TRUE(handle.isOpen());
        const update_service::ProtectedFiles::Guard guard = files.guardOf(handle);
        EXPECT_EQ(guard.protects(c.name), c.held);
        EXPECT_EQ(guard.closed, c.closed);
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(mark).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "the mark is the service's own";
    EXPECT_FALSE(platform::FolderHandle(storePath(QStringLiteral("IN/up"))).isOpen()) << "a link is no rule's folder";
    EXPECT_FALSE(platform::FolderHandle(storePath(QStringLiteral("IN/up/"))).isOpen()) << "nor with a slash after it";
}

TEST_F(Cycle, WithoutAKeyNoUpdateProgramStarts)
{
    testsupport::SigningKey key;
    const QByteArray program = testsupport::argumentRecorder(path(QStringLiteral("UPD1.args")));
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe"), program);
    writeServerFile(QStringLiteral("UPDATE/UPD1.exe.manifest"), key.manifest(QStringLiteral("UPD1.exe"), program, 1));
    EXPECT_EQ(cycle.run(settings(), {}), TransferCycle::Ending::Finished);
    EXPECT_TRUE(results().contains(QStringLiteral("UPD1.exe=成功下載,未執行:未設定更新程式驗證公鑰")));
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!更新程式未執行:%1,未設定更新程式驗證公鑰")
                                      .arg(path(QStringLiteral("UPD1.exe")))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("UPD1.args"))));
}

// Anyone who can put files on the server (or answer for it) chooses the
// names it lists: a name that is no plain file name is not asked for, is
// logged once a cycle however many rules list its folder, and the files
// listed after it still come, an update program among them.
TEST_F(Cycle, NamesThatAreNoPlainFileNamesAreSkippedAndTheRuleGoesOn)
{
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(path(QStringLiteral("hq.pem"))));
    const QByteArray program = testsupport::argumentRecorder(path(QStringLiteral("UPD1.args")));
    QDir(server().root()).mkpath(QStringLiteral("UPDATE"));
    ASSERT_TRUE(server().writeRawName("UPDATE/UPD0.exe\r.old", "a CR in its name"));
    ASSERT_TRUE(server().writeRawName("UPDATE/UPD1.exe", program));
    ASSERT_TRUE(server().writeRawName("UPDATE/UPD1.exe.manifest", key.manifest(QStringLiteral("UPD1.exe"), program, 1)));
    QDir(server().root()).mkpath(QStringLiteral("FROMHQ/.sub"));
    ASSERT_TRUE(server().writeRawName("secret.csv", "outside the rule's folder"));
    ASSERT_TRUE(server().writeRawName("FROMHQ/.sub/x.csv", "in a hidden folder"));
    ASSERT_TRUE(server().listAlso(QStringLiteral("FROMHQ"), "../secret.csv"));
    ASSERT_TRUE(server().listAlso(QStringLiteral("FROMHQ"), ".sub/x.csv"));
    ASSERT_TRUE(server().writeRawName("FROMHQ/a,menu.csv", "new menu"));
    ASSERT_TRUE(server().writeRawName("FROMHQ/b\\c.csv", "a backslash"));
    ASSERT_TRUE(server().writeRawName("FROMHQ/z.csv", "last"));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    const QString in2 = makeStoreFolder(QStringLiteral("IN2"));
    writeStoreBytes(QStringLiteral("IN/menu.csv"), "stale");

    update_service::CycleSettings s = settings();
    s.updateKey = update_service::UpdateKey::readFrom(path(QStringLiteral("hq.pem")));
    EXPECT_EQ(cycle.run(s, {receiveRule(QStringLiteral("FROMHQ"), in, QStringLiteral("*.CSV")),
                            receiveRule(QStringLiteral("FROMHQ"), in2, QStringLiteral("*.CSV"))}),
              TransferCycle::Ending::Finished);

    ASSERT_TRUE(testsupport::waitForFile(path(QStringLiteral("UPD1.args"))));
    QStringList local = QDir(in).entryList(QDir::Files);
    local.sort();
    EXPECT_EQ(local, (QStringList{QStringLiteral("a,menu.csv"), QStringLiteral("menu.csv"), QStringLiteral("z.csv")}));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/menu.csv")), QByteArray("stale"));
    EXPECT_EQ(results(), (QStringList{QStringLiteral("UPD1.exe.manifest=成功下載"), QStringLiteral("UPD1.exe=成功下載"),
                                      QStringLiteral("a,menu.csv=成功下載"), QStringLiteral("z.csv=成功下載"),
                                      QStringLiteral("a,menu.csv=成功下載"), QStringLiteral("z.csv=成功下載")}));
    const QString log = activityLog();
    for (const QString& shown : {QStringLiteral("../secret.csv"), QStringLiteral(".sub/x.csv"), QStringLiteral("b\\c.csv")})
        EXPECT_EQ(log.count(QStringLiteral("檔名不合法,略過:") + shown + QStringLiteral("\r\n")), 1) << shown.toStdString();
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!檔名不合法,略過:UPD0.exe<0D>.old")));

    // The next cycle says it again, once.
    platform::Clock::advance(300000);
    EXPECT_EQ(cycle.run(s, {receiveRule(QStringLiteral("FROMHQ"), in, QStringLiteral("*.CSV"))}),
              TransferCycle::Ending::Finished);
    EXPECT_EQ(activityLog().count(QStringLiteral("檔名不合法,略過:../secret.csv")), 2);
}

TEST_F(Cycle, AServerThatIsDownLeavesEveryFileForTheNextCycle)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    int port = 0;
    {
        testsupport::FtpServer stopped;
        port = stopped.port();
    }
    basFTP::gConnection.controlPort = port;

    EXPECT_EQ(cycle.run(settings(), {uploadRule(out, QStringLiteral("IN")), receiveRule(QStringLiteral("X"), in)}),
              TransferCycle::Ending::Finished);
    // Said as it is: nothing at the address takes the connection.
    const QString down = QStringLiteral("FTP主機不接受連線(主機上沒有FTP服務,或被擋住):127.0.0.1");
    EXPECT_EQ(results(), QStringList{QStringLiteral("a.txt=") + down});
    EXPECT_EQ(readBytes(QStringLiteral("OUT/a.txt")), QByteArray("order"));
    EXPECT_TRUE(gridRows.contains(down + QStringLiteral(",檔名:%1/a.txt").arg(out)));
    EXPECT_TRUE(gridRows.contains(down + QStringLiteral(",下載目錄:%1").arg(in)));
    EXPECT_FALSE(activityLog().contains(FtpServer::password()));
}

TEST_F(Cycle, UploadsAreActiveWhatEverThePassiveSettingWhileDownloadsFollowIt)
{
    testsupport::FtpServer activeOnly(testsupport::FtpServer::ActiveOnly);
    basFTP::gConnection.controlPort = activeOnly.port();
    const QString out = makeFolder(QStringLiteral("OUT"));
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    QDir(activeOnly.root()).mkpath(QStringLiteral("UPDATE"));
    QFile update(activeOnly.path(QStringLiteral("UPDATE/UPD1.exe")));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write("x");
    update.close();

    update_service::CycleSettings s = settings();
    s.passiveMode = true;
    EXPECT_EQ(cycle.run(s, {uploadRule(out, QString())}), TransferCycle::Ending::Finished);
    EXPECT_EQ(results().value(0), QStringLiteral("a.txt=成功上傳")) << activeOnly.log().toStdString();
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Vanlow"),
                                            QStringLiteral("chkPassiveMode")),
              QStringLiteral("Y"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("UPD1.exe")))) << "the download asked for passive mode";
}

TEST_F(Cycle, DailyModeRunsTheFirstCycleOfADayOnly)
{
    server();
    update_service::CycleSettings s = settings();
    s.execDaily = true;
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Tolvix"), QStringLiteral("ExecDate")),
              QStringLiteral("20240305"));
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::DoneToday);
    platform::Clock::advance(24LL * 3600 * 1000);
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::Finished);

    s.host = QStringLiteral("  ");
    EXPECT_EQ(cycle.run(s, {}), TransferCycle::Ending::MissingServer);
}

// A cycle ends its transfers at its deadline: the file that is coming stops,
// nothing of it stays, the names after it are not asked for, and the cycle
// ends with its list written; they wait for the next cycle, which in daily
// mode is the next tick: the cut cycle does not mark its day done.
TEST_F(Cycle, ACycleStopsItsTransfersAtItsDeadline)
{
    FtpServer trickling(FtpServer::BothModes, {.downloadBytesPerSecond = 200});
    ASSERT_TRUE(trickling.isRunning());
    basFTP::gConnection.controlPort = trickling.port();
    QDir(trickling.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(trickling.writeRawName("MENU/a.csv", QByteArray(8192, 'A')));
    ASSERT_TRUE(trickling.writeRawName("MENU/b.csv", QByteArray(8192, 'B')));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    cycle.deadlineMs = 2000;
    update_service::CycleSettings daily = settings();
    daily.execDaily = true;

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(cycle.run(daily, {receiveRule(QStringLiteral("MENU"), in)}), TransferCycle::Ending::Finished);
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_EQ(platform::SettingsStore::read(QStringLiteral("Harbex"), QStringLiteral("Tolvix"), QStringLiteral("ExecDate")),
              QString());
    EXPECT_EQ(results(), QStringList{QStringLiteral("a.csv=傳送已停止")});
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!本次傳送已超過時限,其餘檔案留待下次傳送")));
    EXPECT_TRUE(QDir(in).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(trickling.log().contains("RETR b.csv"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("LOG/LOG_20240305-140509.csv"))));
}

// The cycle's list is read in spreadsheets: a received name that begins as
// a formula does is written as text there, and stays the name elsewhere.
TEST_F(Cycle, NamesThatLookLikeFormulasAreTextInTheCycleList)
{
    const char* names[] = {"=1+2.csv", "+cmd.csv", "-x.csv", "@sum.csv", "a=b.csv"};
    for (const char* name : names)
        writeServerFile(QStringLiteral("FROMHQ/") + QLatin1String(name), "x");
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    EXPECT_EQ(cycle.run(settings(), {receiveRule(QStringLiteral("FROMHQ"), in)}), TransferCycle::Ending::Finished);

    const QString list = readText(QStringLiteral("LOG/LOG_20240305-140509.csv"));
    for (const char* name : {"=1+2.csv", "+cmd.csv", "-x.csv", "@sum.csv"})
        EXPECT_TRUE(list.contains(QStringLiteral(",'") + QLatin1String(name) + u',')) << name;
    EXPECT_TRUE(list.contains(QStringLiteral(",a=b.csv,")));
    EXPECT_EQ(storeBytes(QStringLiteral("IN/=1+2.csv")), QByteArray("x"));
}

// An upload folder swapped for a link during the cycle (here, while its
// files settle) sends nothing from where the link leads and files nothing
// away there: the folder that was listed is the one the cycle works in.
TEST_F(Cycle, AnUploadFolderSwappedForALinkSendsAndMovesNothing)
{
    const QString out = makeFolder(QStringLiteral("OUT"));
    makeFolder(QStringLiteral("OTHER"));
    makeFolder(QStringLiteral("BACKUP"));
    server();
    writeBytes(QStringLiteral("OUT/a.txt"), "order");
    writeBytes(QStringLiteral("OTHER/a.txt"), "other");
    duringSettle = [&] {
        ASSERT_TRUE(QDir().rename(out, path(QStringLiteral("OUT.listed"))));
        ASSERT_TRUE(QFile::link(path(QStringLiteral("OTHER")), out));
    };
    update_service::CycleSettings s = settings();
    s.backupDir = path(QStringLiteral("BACKUP"));
    EXPECT_EQ(cycle.run(s, {uploadRule(out, QString())}), TransferCycle::Ending::Finished);

    EXPECT_EQ(results(), QStringList{QStringLiteral("a.txt=上傳目錄已被更換")});
    EXPECT_FALSE(QFileInfo::exists(server().path(QStringLiteral("a.txt"))));
    EXPECT_EQ(readBytes(QStringLiteral("OTHER/a.txt")), QByteArray("other"));
    EXPECT_EQ(readBytes(QStringLiteral("OUT.listed/a.txt")), QByteArray("order"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("BACKUP/20240305-140509"))));
}

}  // namespace

namespace {

// A listing the server refuses is the rule's failure, red in the window,
// with its row; the same server's "No files found" for an empty folder is
// no failure at all.
TEST_F(Cycle, ARefusedListingIsARedFailureAndNoFilesFoundAnEmptyFolder)
{
    const struct {
        QByteArray reply;
        QString line;
        QStringList rows;
    } cases[] = {
        {"550 Permission denied.", QStringLiteral("!無法取得檔案清單:550 Permission denied.,下載目錄:%1"),
         {QStringLiteral("=無法取得檔案清單:550 Permission denied.")}},
        {"450 No files found", QStringLiteral("沒有下載檔案..,下載目錄:%1"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.constData());
        FtpServer refusing(FtpServer::BothModes, {.listingReply = c.reply});
        ASSERT_TRUE(refusing.isRunning());
        basFTP::gConnection.controlPort = refusing.port();
        QDir(refusing.root()).mkpath(QStringLiteral("MENU"));
        const QString in = makeStoreFolder(QStringLiteral("IN"));
        gridRows.clear();
        EXPECT_EQ(cycle.run(settings(), {receiveRule(QStringLiteral("MENU"), in)}), TransferCycle::Ending::Finished);
        EXPECT_TRUE(gridRows.contains(c.line.arg(in))) << gridRows.join(u'\n').toStdString();
        EXPECT_EQ(results(), c.rows);
        platform::Clock::advance(300000);
    }
}

// A listing past 16 MB is cut, never taken in part: the rule's failure,
// red, with its row. Only the size may cut it: the test server spends
// seconds building a listing this long on a busy machine, before its first
// byte and between bytes, so the transfer's time-outs here are far beyond
// anything the listing can take.
TEST_F(Cycle, AListingCutAtItsLimitIsAFailure)
{
    basFTP::gConnection.responseTimeoutMs = 10 * 60 * 1000;
    QDir(server().root()).mkpath(QStringLiteral("MENU"));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(server().listAlso(QStringLiteral("MENU"), QByteArray::number(i).rightJustified(4, '0') +
                                                                   QByteArray(60000 - 4, 'N')));
    const QString in = makeStoreFolder(QStringLiteral("IN"));
    EXPECT_EQ(cycle.run(settings(), {receiveRule(QStringLiteral("MENU"), in)}), TransferCycle::Ending::Finished);
    EXPECT_TRUE(gridRows.contains(QStringLiteral("!無法取得檔案清單:檔案清單超過16MB,未完整接收,下載目錄:") + in))
        << gridRows.join(u'\n').toStdString();
    EXPECT_EQ(results(), QStringList{QStringLiteral("=無法取得檔案清單:檔案清單超過16MB,未完整接收")});
}

// The cycle lists stay bounded also where cycles come every few seconds:
// past 10,000 lists of the last month the oldest go.
TEST_F(Cycle, AtMostTenThousandCycleListsAreKept)
{
    server();
    makeFolder(QStringLiteral("LOG"));
    const QDateTime start = platform::Clock::now();
    for (int i = 1; i <= 10003; ++i)
        writeBytes(QStringLiteral("LOG/LOG_%1.csv").arg(start.addSecs(-i).toString(QStringLiteral("yyyyMMdd-HHmmss"))),
                   "x");
    EXPECT_EQ(cycle.run(settings(), {}), TransferCycle::Ending::Finished);
    const QStringList left = QDir(path(QStringLiteral("LOG"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left.size(), 10000);
    EXPECT_EQ(left.value(0),
              QStringLiteral("LOG_%1.csv").arg(start.addSecs(-10000).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

}  // namespace
