// The real Tolvix's uploads against what a store PC and a server really do:
// a program that keeps its journal open and appends to it, names no server
// can take back as they are, a server that keeps part of a file and answers
// 226 all the same, and a kill while a sent file is copied into a backup
// folder on another disk. What goes is whole at head office, what cannot go
// stays and is said once, and nothing half made is left behind.
#include "ProgramFixture.h"
#include "SmallDisk.h"
#include "TcpRelay.h"

#include <Cp950.h>
#include <basFTP.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

namespace {

using testsupport::contentsOf;
using testsupport::filesBeneath;
using testsupport::FtpServer;
using testsupport::RealProgram;

const QString kStrace = QStringLiteral("/usr/bin/strace");

// Every cycle list the program wrote, one after another.
QByteArray cycleLists(const QString& logFolder)
{
    QByteArray all;
    for (const QString& list : QDir(logFolder).entryList({QStringLiteral("LOG_*.csv")}, QDir::Files, QDir::Name))
        all += contentsOf(QDir(logFolder).filePath(list));
    return all;
}

// A name of raw bytes in the folder (one Qt cannot name).
bool writeRawName(const QString& folder, const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    FILE* out = std::fopen(path.constData(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size());
    return std::fclose(out) == 0 && written;
}

class ProgramUploads : public RealProgram {};

// A program keeps its journal open and appends a record every four seconds,
// longer than the three the size must stay still: the journal waits while
// it is written (said once, however many cycles see it), and goes, whole,
// once its writer closed it. Head office gets every record, and so does the
// backup copy.
TEST_F(ProgramUploads, AFileStillBeingWrittenWaitsForItsWriter)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QString journal = out + QStringLiteral("/JOURNAL.txt");
    QProcess writer;
    writer.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 3>>\"$1\"; for i in 1 2 3 4; do printf 'record %s\\r\\n' $i >&3; sleep 4; done"),
                  QStringLiteral("sh"), journal});
    ASSERT_TRUE(writer.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(journal).size() > 0; }));
    const QByteArray records = "record 1\r\nrecord 2\r\nrecord 3\r\nrecord 4\r\n";

    QProcess process;
    start(process, server.port());
    ASSERT_TRUE(writer.waitForFinished(120000));
    EXPECT_TRUE(waitFor([&] { return contentsOf(server.path(QStringLiteral("JOURNAL.txt"))) == records; }, 60000))
        << contentsOf(server.path(QStringLiteral("JOURNAL.txt"))).toStdString();
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(journal); }));
    stop(process);

    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), records);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_EQ(log.count(QStringLiteral("檔案寫入中,留待下次傳送,檔名:%1/JOURNAL.txt").arg(out)), 1) << log.toStdString();
    EXPECT_EQ(server.temporaryStores("JOURNAL.txt"), 1) << "sent once, whole";
}

// Names that cannot go: one of code page 950 bytes (the folder's names are
// UTF-8: Tolvix could not even look it up again), one of 250 bytes (its
// temporary name on the server would pass 255), and names holding a TAB, an
// ESC, a 0x01, a DEL or a C1 control. Each is named in the log once, however
// many cycles see it, with its bytes spelt out; none costs a login, none
// leaves its folder, no cycle list holds a raw control character, and the
// file beside them goes.
TEST_F(ProgramUploads, NamesThatCannotGoAreSaidOnceAndCostNoLogin)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString out = uploadOut(filePath(QStringLiteral("BACKUP")));
    const QByteArray longName = "SALE_" + QByteArray(241, 'x') + ".txt";
    ASSERT_EQ(longName.size(), 250);
    const struct {
        QByteArray name;
        QString line;
    } refused[] = {
        {"SALE_\xa4\xa4.txt", QStringLiteral("檔名不是系統編碼,無法讀取,不上傳,檔名:%1/SALE_<A4><A4>.txt")},
        {longName, QStringLiteral("檔名過長,不上傳,檔名:%1/SALE_") + QString(55, u'x') + QStringLiteral("...(長度250)")},
        {"SALE_\tA.txt", QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:%1/SALE_<09>A.txt")},
        {"SALE_\x1b" "B.txt", QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:%1/SALE_<1B>B.txt")},
        {"SALE_\x01" "C.txt", QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:%1/SALE_<01>C.txt")},
        {"SALE_\x7f" "D.txt", QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:%1/SALE_<7F>D.txt")},
        {"SALE_\xc2\x80" "E.txt", QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:%1/SALE_<80>E.txt")},
    };
    for (const auto& file : refused)
        ASSERT_TRUE(writeRawName(out, file.name, "sales"));
    write(QStringLiteral("OUT/SALE_OK.txt"), "sales");

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 3; }, 60000));
    stop(process);

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const auto& file : refused) {
        SCOPED_TRACE(file.line.toStdString());
        EXPECT_EQ(log.count(file.line.arg(out)), 1) << log.toStdString();
        EXPECT_EQ(::access((QFile::encodeName(out) + '/' + file.name).constData(), F_OK), 0) << "it stays";
    }
    EXPECT_FALSE(log.contains(QStringLiteral("無法存取檔案")));
    EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SALE_OK.txt")});
    // One login a cycle looks for update programs; the file that goes took
    // two (its size asked first, then the upload), once.
    EXPECT_LE(server.log().count("logged in."), cyclesDone() + 1 + 2);
    const QByteArray lists = cycleLists(filePath(QStringLiteral("LOG")));
    EXPECT_FALSE(lists.contains('\t'));
    EXPECT_FALSE(lists.contains('\x1b'));
    // The test's folder goes with Qt, which cannot name the code page 950
    // one to remove it.
    for (const auto& file : refused)
        ::unlink((QFile::encodeName(out) + '/' + file.name).constData());
}

// Another account drops 2,000 files whose names hold a line feed (no FTP
// command can carry them) into the upload folder, beside one sales file:
// they cost the cycle a look each and no login, so the receive rule gets
// the menu within 30 seconds of the cycle's start (its 3-second settle
// included), cycle after cycle.
TEST_F(ProgramUploads, ThousandsOfNamesThatCannotGoHoldTheReceiveRulesBackNoLonger)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    ASSERT_TRUE(server.writeRawName("MENU/menu.csv", "menu"));
    const QString out = storePath(QStringLiteral("OUT"));
    const QString in = storePath(QStringLiteral("IN"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QDir().mkpath(in));
    writeIni(QStringLiteral("BackupDir=%1\r\n").arg(storePath(QStringLiteral("BACKUP"))));
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,,\r\n接收,MENU,%2,\r\n").arg(out, in)));
    for (int i = 0; i < 2000; ++i) {
        const QByteArray name = "SALE\n" + QByteArray::number(i) + ".txt";
        ASSERT_TRUE(writeRawName(out, name, "sales"));
        ASSERT_EQ(::chown((QFile::encodeName(out) + '/' + name).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(writeRawName(out, "SALE_OK.txt", "sales"));

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 3; }, 180000));
    stop(process);

    // Each cycle's start and its menu's arrival, by the log's seconds.
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    QDateTime began;
    int cycles = 0;
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        const QDateTime at = QDateTime::fromString(line.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (line.contains(QStringLiteral("***開始傳送/接收檔案***")))
            began = at;
        if (line.contains(QStringLiteral("成功下載menu.csv")) && began.isValid()) {
            EXPECT_LE(began.secsTo(at), 30) << line.toStdString();
            ++cycles;
        }
    }
    EXPECT_GE(cycles, 3) << log.toStdString();
    EXPECT_EQ(server.temporaryStores("SALE_OK.txt"), 1) << server.log().toStdString();
    EXPECT_FALSE(server.log().contains("STOR SALE")) << "nothing else went";
    for (int i = 0; i < 2000; ++i)
        ::unlink((QFile::encodeName(out) + "/SALE\n" + QByteArray::number(i) + ".txt").constData());
}

// Servers that answer 226 without holding the file whole: one out of room
// keeps the first bytes of the sales file; one keeps nothing (SIZE of the
// name just stored answers 550 and its listing names none). Neither gets
// the file filed away as sent: it stays in its folder with the reason in
// its row and the log, and goes again at the next cycle; and no cut file
// ever lies on the server under the final name, where head office would
// take it for whole.
TEST_F(ProgramUploads, AServerThatDoesNotHoldTheFileWholeIsNoDelivery)
{
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);
    for (const auto& each : testsupport::uploadLosingServers()) {
        SCOPED_TRACE(each.label);
        FtpServer server(FtpServer::BothModes, each.behaviour);
        ASSERT_TRUE(server.isRunning());
        const int before = cyclesDone();
        QProcess process;
        start(process, server.port());
        EXPECT_TRUE(waitFor([&] { return cyclesDone() >= before + 2; }, 60000));
        stop(process);

        EXPECT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales) << "not filed: the server has not got it whole";
        EXPECT_EQ(filesBeneath(backup), QStringList());
        const QString line = each.why + QStringLiteral(",檔名:%1/SALE_0305.txt").arg(out);
        EXPECT_GE(text(QStringLiteral("Tolvix.LOG")).count(line), 2) << "each cycle tries again";
        EXPECT_TRUE(platform::Cp950::decode(cycleLists(filePath(QStringLiteral("LOG"))))
                        .contains(QStringLiteral("SALE_0305.txt,%1,").arg(sales.size()) + each.why));
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing cut is left";
        if (each.behaviour.keptUploadBytes >= 0) {
            EXPECT_FALSE(server.log().contains("RNTO SALE_0305.txt")) << "a cut copy is never renamed";
        }
    }
}

// Head office's import takes each file the moment it is closed under its
// own name (a watched folder), and the server takes uploads in each of the
// ways servers do: it renames, it refuses names beginning with "." (the
// file goes under "~<name>.<tag>.part", then renamed), it has no rename
// command (the file goes under its own name, and
// its 226 is the delivery, the server then telling no other size of the
// name), it answers the first upload with a refusal for
// now (a 451, a 425: a failed try), it renames and the connection drops
// before its 250 (asked at once, the temporary name gone: renamed; also on
// a server that takes up any RNFR and looks at RNTO), it refuses the first
// rename with a 550 (a file its virus scanner holds: renamed a moment
// later), or the three renames of a cycle, while its scanner holds each new
// file (RNFR answered 350: the cycle fails with the server's words, and
// the next renames the copy), it drops the connection right after its 350 (RNTO alone in a new
// login gets "503 Bad sequence": RNFR again), or it renames and answers
// 550 (the copy gone: renamed). Over three cycles the sales file reaches
// head office once, whole, never a part of it under its name, and is filed
// away and said uploaded once; nothing is asked of the final name after
// the rename that delivered it, no copy is left on the server, and how the
// server takes files is said once.
TEST_F(ProgramUploads, EachFileReachesAHotHeadOfficeOnceWhateverNameTheServerTakes)
{
    const QByteArray kInUse = "550 The process cannot access the file because it is being used by another process.";
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    const struct {
        const char* label;
        FtpServer::Behaviour behaviour;
        QString said;     // the log's line of the server's kind, once ("": none)
        bool ownName;     // the file goes under its own name
    } servers[] = {
        {"renames", {.hotFolder = "SALE_*"}, QString(), false},
        {"no dot names", {.hotFolder = "SALE_*", .refuseDotNames = true}, basFTP::kDotNameRefused, false},
        {"a passing 451",
         {.hotFolder = "SALE_*", .firstStorAnswer = "451 Local error in processing."},
         QStringLiteral("無法存取檔案(伺服器回應:451 Local error in processing.),檔名:"),
         false},
        {"a 425",
         {.hotFolder = "SALE_*", .firstStorAnswer = "425 Can't open data connection."},
         QStringLiteral("無法存取檔案(伺服器回應:425 Can't open data connection.),檔名:"),
         false},
        {"renames, then drops the connection before its 250", {.hotFolder = "SALE_*", .dropConnectionAt = "RNTO"},
         QString(), false},
        {"refuses the first rename, a file in use", {.hotFolder = "SALE_*", .firstRenameAnswer = kInUse}, QString(),
         false},
        {"refuses the first three renames, a file in use",
         {.hotFolder = "SALE_*", .firstRenameAnswer = kInUse, .renameAnswerTimes = 3},
         basFTP::kRenameRefusedForNow + QStringLiteral("(伺服器回應:%1),檔名:").arg(QString::fromLatin1(kInUse)), false},
        {"drops the connection after the 350", {.hotFolder = "SALE_*", .dropConnectionAt = "350"}, QString(), false},
        {"renames, and answers 550", {.hotFolder = "SALE_*", .firstRenameAnswer = kInUse, .firstRenameDone = true},
         QString(), false},
        {"takes up any RNFR, renames, then drops the connection before its 250",
         {.hotFolder = "SALE_*", .dropConnectionAt = "RNTO", .rnfrAlwaysTaken = true}, QString(), false},
        {"has no rename command", {.hotFolder = "SALE_*", .renameUnsupported = true}, basFTP::kSentUnderOwnName, true},
    };
    for (const auto& each : servers) {
        SCOPED_TRACE(each.label);
        FtpServer server(FtpServer::BothModes, each.behaviour);
        ASSERT_TRUE(server.isRunning());
        const QString backup = filePath(QStringLiteral("BACKUP"));
        QDir(backup).removeRecursively();
        QFile::remove(filePath(QStringLiteral("Tolvix.LOG")));
        const QString out = uploadOut(backup);
        write(QStringLiteral("OUT/SALE_0305.txt"), sales);
        QProcess process;
        start(process, server.port());
        EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 3; }, 90000));
        stop(process);

        const QByteArray log = server.log();
        EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)})
            << log.toStdString();
        EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing is left there";
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt"))) << "not filed away";
        const QStringList filed = filesBeneath(backup);
        ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
        EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
        EXPECT_EQ(log.contains("STOR SALE_0305.txt"), each.ownName) << log.toStdString();
        // Under its own name the server is asked the name's size once, right
        // after its 226 (head office took the file: it tells none).
        const QByteArray arrival = each.ownName ? "STOR SALE_0305.txt" : "RNTO SALE_0305.txt";
        EXPECT_EQ(log.mid(log.lastIndexOf(arrival)).count("SIZE SALE_0305.txt"), each.ownName ? 1 : 0)
            << "nothing more is asked of the final name afterwards";
        // Said uploaded once: by the cycle that sent it, or, where that
        // cycle's renames were all refused, by the next, which renamed the
        // copy it found whole on the server.
        const QString said = text(QStringLiteral("Tolvix.LOG"));
        EXPECT_EQ(said.count(QStringLiteral("成功上傳,檔名:%1/SALE_0305.txt").arg(out)) +
                      said.count(QStringLiteral("前次已成功上傳,伺服器已有此檔,不再傳送,檔名:%1/SALE_0305.txt").arg(out)),
                  1)
            << said.toStdString();
        for (const QString& kind : {basFTP::kDotNameRefused, basFTP::kSentUnderOwnName})
            EXPECT_EQ(said.count(kind), kind == each.said ? 1 : 0) << said.toStdString();
        if (!each.said.isEmpty()) {
            EXPECT_EQ(said.count(each.said), 1) << said.toStdString();
        }
    }
}

// An FTP account that may store but not rename (every RNFR answered "550
// Not enough privileges."), head office taking each file the moment it has
// its name: the first cycles keep the sales file in OUT, saying in the
// cycle's row and in Tolvix.LOG that the server refused the rename and
// what to do; the PC's clock set four minutes forward meanwhile counts for
// no refusal. Once the server has refused the copy in a run before this one
// and again now (Tolvix started again), the file goes under its own name:
// head office takes it once, whole, no copy is left on the server, and only
// then is it filed into BACKUP; the log says once that renames are refused
// and that the account's right to rename makes the upload safer.
TEST_F(ProgramUploads, AnAccountThatMayNotRenameGetsTheFileWithinMinutes)
{
    FtpServer server(FtpServer::BothModes, {.refuseRename = true, .hotFolder = "SALE_*"});
    ASSERT_TRUE(server.isRunning());
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);
    const QString refused =
        basFTP::kRenameRefused + QStringLiteral("(伺服器回應:550 Not enough privileges.),檔名:%1/SALE_0305.txt").arg(out);
    setClockOffset(0);
    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).count(refused) >= 1; }, 90000));
    setClockOffset(4 * 60);
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).count(refused) >= 3; }, 90000));
    EXPECT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales) << "it waits";
    EXPECT_EQ(filesBeneath(backup), QStringList());
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList());
    stop(process);

    start(process, server.port());
    bool filedFirst = false;
    EXPECT_TRUE(waitFor([&] {
        const bool filed = !filesBeneath(backup).isEmpty();
        filedFirst = filedFirst || (filed && server.arrivalsUnder(QStringLiteral("SALE_0305.txt")).isEmpty());
        return filed;
    }, 60000));
    stop(process);

    EXPECT_FALSE(filedFirst) << "filed into BACKUP before head office took it";
    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)})
        << server.log().toStdString();
    EXPECT_TRUE(server.log().contains("STOR SALE_0305.txt"));
    EXPECT_EQ(QDir(server.root()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no copy is left";
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")));
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_EQ(log.count(basFTP::kRenamesRefusedForGood), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("成功上傳,檔名:%1/SALE_0305.txt").arg(out)), 1) << log.toStdString();
    EXPECT_TRUE(platform::Cp950::decode(cycleLists(filePath(QStringLiteral("LOG")))).contains(basFTP::kRenameRefused))
        << "the cycle's row says it too";
}

// A server that reads each data connection at 40 KB/s (five times the
// slowest rate a store's line is given) and a sales file of 3 MB: the
// sockets on the way take most of it at once, and the server goes on
// reading it, silent, for a minute or so after the last byte went. Tolvix
// waits for its answer as long as the file's size allows: the file
// reaches head office once, whole, in one try, and is filed away.
TEST_F(ProgramUploads, ABigFileReachesASlowServerInOneTry)
{
    FtpServer server(FtpServer::BothModes, {.uploadBytesPerSecond = 40 * 1024, .hotFolder = "SALE_*"});
    ASSERT_TRUE(server.isRunning());
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    QByteArray sales;
    for (int record = 0; sales.size() < 3 * 1024 * 1024; ++record)
        sales += "0305,A" + QByteArray::number(100000 + record) + ",120.00\r\n";
    write(QStringLiteral("OUT/SALE_BIG.txt"), sales);

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/SALE_BIG.txt")); }, 300000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    stop(process);

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_BIG.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(server.temporaryStores("SALE_BIG.txt"), 1) << "one try";
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
    EXPECT_FALSE(text(QStringLiteral("Tolvix.LOG")).contains(QStringLiteral("無法存取檔案")));
}

// The link to the server cut while 131,072 of the 300,000 bytes of the
// sales file have gone: what the server got lies under the temporary name
// only, never under the final one, where head office takes each file the
// moment it is closed; once the link is back, the file goes whole, once.
TEST_F(ProgramUploads, ALinkCutMidTransferLeavesNoShortFileUnderTheFinalName)
{
    FtpServer server(FtpServer::BothModes, {.uploadBytesPerSecond = 64 * 1024, .hotFolder = "SALE_*"});
    ASSERT_TRUE(server.isRunning());
    testsupport::TcpRelay link(FtpServer::host(), quint16(server.port()));
    QString error;
    ASSERT_TRUE(link.start(testsupport::TcpRelay::Mode::Forward, &error)) << error.toStdString();
    const QString backup = filePath(QStringLiteral("BACKUP"));
    const QString out = uploadOut(backup);
    QByteArray sales;
    for (int record = 0; sales.size() < 300000; ++record)
        sales += "0305,A" + QByteArray::number(record) + ",120.00\r\n";
    sales.truncate(300000);
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);

    QProcess process;
    start(process, link.port());
    const auto partialSize = [&] {
        const QStringList partial = server.temporariesOf(QString(), QStringLiteral("SALE_0305.txt"));
        return partial.isEmpty() ? -1 : QFileInfo(server.path(partial.first())).size();
    };
    ASSERT_TRUE(waitFor([&] { return partialSize() >= 131072; }, 60000)) << server.log().toStdString();
    link.setMode(testsupport::TcpRelay::Mode::Closed);
    const QString failed = QStringLiteral("無法存取檔案,檔名:%1/SALE_0305.txt").arg(out);
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("Tolvix.LOG")).contains(failed); }, 60000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    link.setMode(testsupport::TcpRelay::Mode::Forward);
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")); }, 90000));
    const int done = cyclesDone();
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= done + 2; }, 60000));
    stop(process);

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    QStringList cut;
    for (const FtpServer::Closing& closing : server.closings())
        if (closing.event == "cut")
            cut.append(QFile::decodeName(closing.name));
    ASSERT_EQ(cut.size(), 1) << cut.join(u' ').toStdString();
    EXPECT_TRUE(cut.first().startsWith(u'.') && FtpServer::isTemporaryOf(cut.first(), QStringLiteral("SALE_0305.txt")))
        << "the cut copy lay under the temporary name: " << cut.first().toStdString();
    EXPECT_EQ(server.temporariesOf(QString(), QStringLiteral("SALE_0305.txt")), QStringList()) << "and went";
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
}

// The backup folder's disk is full: the sales file reached head office,
// which took it from the server at once, and it cannot be filed away. It
// stays in OUT, and the later cycles never send it again: they file it
// away as soon as the disk has room.
TEST_F(ProgramUploads, AFileTheBackupDiskCannotTakeIsNotSentAgain)
{
    testsupport::SmallDisk disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    FtpServer server(FtpServer::BothModes, {.hotFolder = "SALE_*"});
    ASSERT_TRUE(server.isRunning());
    const QString out = uploadOut(disk.path());
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);
    ASSERT_TRUE(disk.fill());

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 3; }, 90000));
    EXPECT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales) << "the backup folder could not take it";
    ASSERT_TRUE(disk.makeRoom());
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(out + QStringLiteral("/SALE_0305.txt")); }, 60000));
    stop(process);

    EXPECT_EQ(server.arrivalsUnder(QStringLiteral("SALE_0305.txt")), QStringList{FtpServer::wholeOf(sales)});
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
    const QStringList filed = filesBeneath(disk.path());
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(contentsOf(disk.path() + u'/' + filed.first()), sales);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_GE(log.count(QStringLiteral("前次已成功上傳,伺服器已確認收到,不再傳送,檔名:%1/SALE_0305.txt").arg(out)), 2)
        << log.toStdString();
}

// Tolvix.INI and FileSetting.csv saved by an editor in UTF-8 with a
// byte-order mark at their heads, and a line of the rules that is no rule:
// the host is read (no "未設定FTP主機IP位址"), both rules are read, the
// sales file goes, and the log says each file is in UTF-8 and which line
// was passed over.
TEST_F(ProgramUploads, SettingsAnEditorSavedInUtf8AreReadAndSaidSo)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString out = filePath(QStringLiteral("OUT"));
    QDir(programFolder).mkpath(QStringLiteral("OUT"));
    const QByteArray mark = "\xEF\xBB\xBF";
    write(QStringLiteral("Tolvix.INI"),
          mark + QStringLiteral("[PARAM]\r\nFTPHost=127.0.0.1\r\nFTPUser=kitchen\r\nFTPPwd=s3cret\r\nMinCheckTime=1\r\n"
                                "BackupDir=%1\r\n")
                     .arg(filePath(QStringLiteral("BACKUP")))
                     .toUtf8());
    write(QStringLiteral("FileSetting.csv"),
          mark + QStringLiteral("上傳,%1,,\r\n上傳到總部\r\n").arg(out).toUtf8());
    const QByteArray sales = "0305,A01,120.00\r\n";
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return contentsOf(server.path(QStringLiteral("SALE_0305.txt"))) == sales; }, 60000))
        << text(QStringLiteral("Tolvix.LOG")).toStdString();
    stop(process);
    const QString log = text(QStringLiteral("Tolvix.LOG"));
    EXPECT_FALSE(log.contains(QStringLiteral("未設定FTP主機IP位址"))) << log.toStdString();
    for (const char* name : {"Tolvix.INI", "FileSetting.csv"})
        EXPECT_TRUE(log.contains(platform::Cp950::notCp950Text(filePath(QString::fromLatin1(name))))) << name << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("FileSetting.csv第2行無法辨識(不是上傳或接收的規則),略過:上傳到總部")))
        << log.toStdString();
}

// Names a server of the other system reads otherwise, against a server that
// reads them so (a backslash separates folders, trailing spaces and dots go,
// names compare without case, device names are devices): a name that would
// climb to head office's menu, names that would replace another terminal's
// file (a trailing space, a trailing dot, the same name in other case), a
// device's name, and another file's temporary name. None is sent: each
// stays in OUT, said once however many cycles see it; nothing outside the
// rule's server folder changes, no file there holds another's bytes, and
// the files beside them go.
TEST_F(ProgramUploads, NamesAServerOfTheOtherSystemReadsOtherwiseStayWhereTheyAre)
{
    FtpServer server(FtpServer::BothModes, {.windowsNames = true});
    ASSERT_TRUE(server.isRunning());
    QDir(server.root()).mkpath(QStringLiteral("MENU"));
    QDir(server.root()).mkpath(QStringLiteral("SALES"));
    ASSERT_TRUE(server.writeRawName("MENU/menu.csv", "head office's menu"));
    QDir(programFolder).mkpath(QStringLiteral("OUT"));
    writeIni(QStringLiteral("BackupDir=%1\r\n").arg(filePath(QStringLiteral("BACKUP"))));
    const QString out = filePath(QStringLiteral("OUT"));
    write(QStringLiteral("FileSetting.csv"), platform::Cp950::encode(QStringLiteral("上傳,%1,SALES,\r\n").arg(out)));
    const QString readOtherwise = QStringLiteral("檔名在伺服器上可能被讀成另一個名稱,不上傳,檔名:%1/");
    const QString caseTwin = QStringLiteral("檔名與另一個上傳到同一目錄的檔案只差大小寫,不上傳,檔名:%1/");
    const struct {
        QByteArray name;
        QString line;
    } refused[] = {
        {"..\\MENU\\menu.csv", readOtherwise + QStringLiteral("..\\MENU\\menu.csv")},
        {"SALE_B.txt ", readOtherwise + QStringLiteral("SALE_B.txt ")},
        {"SALE_B.txt.", readOtherwise + QStringLiteral("SALE_B.txt.")},
        {"CON", readOtherwise + QStringLiteral("CON")},
        {"nul.txt", readOtherwise + QStringLiteral("nul.txt")},
        {"sale_c.txt", caseTwin + QStringLiteral("sale_c.txt")},
        {"SALE_C.TXT", caseTwin + QStringLiteral("SALE_C.TXT")},
        {".SALE_A.txt.part", QStringLiteral("檔名是上傳暫存檔的名稱,不上傳,檔名:%1/.SALE_A.txt.part")},
    };
    for (const auto& file : refused)
        ASSERT_TRUE(writeRawName(out, file.name, "not this terminal's: " + file.name));
    write(QStringLiteral("OUT/SALE_A.txt"), "terminal A");
    write(QStringLiteral("OUT/SALE_B.txt"), "terminal B");

    QProcess process;
    start(process, server.port());
    EXPECT_TRUE(waitFor([&] { return cyclesDone() >= 3; }, 60000));
    stop(process);

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const auto& file : refused) {
        SCOPED_TRACE(file.line.toStdString());
        EXPECT_EQ(log.count(file.line.arg(out)), 1) << log.toStdString();
        EXPECT_EQ(contentsOf(out + u'/' + QString::fromUtf8(file.name)), "not this terminal's: " + file.name)
            << "it stays";
    }
    EXPECT_EQ(QDir(server.root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("MENU"), QStringLiteral("SALES")}));
    EXPECT_EQ(QDir(server.path(QStringLiteral("MENU"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("menu.csv")});
    EXPECT_EQ(contentsOf(server.path(QStringLiteral("MENU/menu.csv"))), "head office's menu");
    EXPECT_EQ(QDir(server.path(QStringLiteral("SALES"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("SALE_A.txt"), QStringLiteral("SALE_B.txt")}));
    EXPECT_EQ(contentsOf(server.path(QStringLiteral("SALES/SALE_A.txt"))), "terminal A");
    EXPECT_EQ(contentsOf(server.path(QStringLiteral("SALES/SALE_B.txt"))), "terminal B");
    EXPECT_EQ(server.deviceBytes(), QByteArray()) << "nothing went to a device";
}

// Two names code page 950 cannot write whole (it lacks 门 and 闩) stay
// where they are, and the log, written in code page 950, tells them apart.
TEST_F(ProgramUploads, NamesCodePage950CannotWriteAreToldApartInTheLog)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString out = uploadOut(filePath(QStringLiteral("BACKUP")));
    write(QStringLiteral("OUT/SALE_门A.txt"), "terminal A");
    write(QStringLiteral("OUT/SALE_闩A.txt"), "terminal B");

    runCycles(server.port(), 1);

    const QString log = text(QStringLiteral("Tolvix.LOG"));
    for (const QString& shown : {QStringLiteral("SALE_<U+95E8>A.txt"), QStringLiteral("SALE_<U+95E9>A.txt")})
        EXPECT_EQ(log.count(QStringLiteral("檔名含無法傳送的字元,不上傳,檔名:%1/").arg(out) + shown), 1)
            << log.toStdString();
    EXPECT_EQ(bytes(QStringLiteral("OUT/SALE_门A.txt")), "terminal A");
    EXPECT_EQ(bytes(QStringLiteral("OUT/SALE_闩A.txt")), "terminal B");
}

// An upload rule on the program folder, where ZAN keeps its exports beside
// Tolvix's settings, and one on its LOG folder: neither sends nor files
// away anything (the settings with the FTP password, the key, the rules,
// the program, the marks, the logs all stay where they are), each is said
// once however many cycles see it, the rule beside them goes on, and
// Tolvix starts again as it did.
TEST_F(ProgramUploads, TheProgramFolderIsNoUploadFolder)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    testsupport::SigningKey key;
    ASSERT_TRUE(key.writePublicPem(filePath(QStringLiteral("hq.pem"))));
    QDir(server.root()).mkpath(QStringLiteral("SALES"));
    const QString backup = storePath(QStringLiteral("BACKUP"));
    const QString out = storePath(QStringLiteral("OUT"));
    QDir(store.path()).mkpath(QStringLiteral("OUT"));
    QDir(programFolder).mkpath(QStringLiteral("LOG"));
    writeIni(QStringLiteral("UpdatePublicKey=hq.pem\r\nBackupDir=%1\r\n").arg(backup));
    const QString log = filePath(QStringLiteral("LOG"));
    write(QStringLiteral("FileSetting.csv"),
          platform::Cp950::encode(QStringLiteral("上傳,%1,SALES,\r\n上傳,%2,SALES,\r\n上傳,%3,SALES,\r\n")
                                      .arg(programFolder, log, out)));
    write(QStringLiteral("ZANLOG240305_A01.txt"), "the day's export");
    QFile sales(out + QStringLiteral("/SALE_A.txt"));
    ASSERT_TRUE(sales.open(QIODevice::WriteOnly));
    sales.write("terminal A");
    sales.close();
    const QStringList own = {QStringLiteral("Tolvix.INI"), QStringLiteral("hq.pem"), QStringLiteral("FileSetting.csv"),
                             QStringLiteral("Tolvix"), QStringLiteral("ZANLOG240305_A01.txt")};
    QMap<QString, QByteArray> before;
    for (const QString& name : own)
        before.insert(name, bytes(name));

    runCycles(server.port(), 3);

    EXPECT_EQ(QDir(server.path(QStringLiteral("SALES"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("SALE_A.txt")});
    for (const QByteArray& line : server.log().split('\n'))
        EXPECT_TRUE(!line.contains("STOR ") || QRegularExpression(QStringLiteral("\\.SALE_A\\.txt\\.[a-z0-9]{10}\\.part"))
                                                    .match(QString::fromLatin1(line))
                                                    .hasMatch())
            << "nothing else went: " << line.data();
    for (const QString& name : own)
        EXPECT_EQ(bytes(name), before.value(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(filePath(QStringLiteral(".Tolvix.mark"))));
    EXPECT_FALSE(QDir(log).entryList({QStringLiteral("LOG_*.csv")}, QDir::Files).isEmpty());
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(filed.first()).fileName(), QStringLiteral("SALE_A.txt"));
    const QString said = text(QStringLiteral("Tolvix.LOG"));
    for (const QString& folder : {programFolder, log})
        EXPECT_EQ(said.count(QStringLiteral("上傳目錄存有本服務的設定、金鑰、程式或記錄檔,略過上傳規則:%1/=>SALES")
                                 .arg(folder)),
                  1)
            << said.toStdString();

    // It starts again, and runs its cycles as before.
    const int done = cyclesDone();
    runCycles(server.port(), done + 1);
    EXPECT_GT(cyclesDone(), done);
}

// Killed (by strace, as it sets the time of the copy) while a sent file is
// copied into a backup folder on another disk: the copy's temporary file is
// Tolvix's own, and the next run removes it, files the sales file away
// without sending it again, and leaves nothing half made.
TEST_F(ProgramUploads, ACopyIntoTheBackupFolderThatAKillCutIsCleanedUp)
{
    if (!QFileInfo(kStrace).isExecutable())
        GTEST_SKIP() << "the kill is made by strace (Debian strace), which is not installed";
    testsupport::SmallDisk disk(8 * 1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString backup = disk.path();
    uploadOut(backup);
    const QByteArray sales = "0305,A01,120.00\r\n0305,A02,80.00\r\n";
    write(QStringLiteral("OUT/SALE_0305.txt"), sales);

    QProcess killed;
    start(killed, server.port(),
          {kStrace, QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
           QStringLiteral("trace=utimensat"), QStringLiteral("-e"),
           QStringLiteral("inject=utimensat:signal=KILL:when=1")});
    ASSERT_TRUE(killed.waitForFinished(60000));
    const QStringList left = filesBeneath(backup);
    if (left.size() != 1 || QFileInfo(left.first()).fileName() == QStringLiteral("SALE_0305.txt"))
        GTEST_SKIP() << "the kill fell elsewhere than in the copy: " << left.join(u' ').toStdString();
    ASSERT_EQ(bytes(QStringLiteral("OUT/SALE_0305.txt")), sales);

    runCycles(server.port(), 1);
    const QStringList filed = filesBeneath(backup);
    ASSERT_EQ(filed.size(), 1) << filed.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(filed.first()).fileName(), QStringLiteral("SALE_0305.txt"));
    EXPECT_EQ(contentsOf(backup + u'/' + filed.first()), sales);
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("OUT/SALE_0305.txt"))));
    EXPECT_EQ(server.temporaryStores("SALE_0305.txt"), 1) << "sent once";
}

}  // namespace
